#include "child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vumak::app {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ChildProcess, ArgumentsReachTheChildUnchangedWithoutAShell) {
  const std::string out = testing::TempDir() + "child_args.txt";
  // Each argument on a line of its own; shell metacharacters must arrive literally.
  ASSERT_TRUE(run_child_success({.program = "sh",
                                 .args = {"-c", "printf '%s\\n' \"$@\" > \"$0\"", out, "a b",
                                          "$(id)", "", ";|&"}}));
  EXPECT_EQ(read_file(out), "a b\n$(id)\n\n;|&\n");
}

TEST(ChildProcess, ExitStatusAndStartFailure) {
  EXPECT_TRUE(run_child_success({.program = "true"}));
  EXPECT_FALSE(run_child_success({.program = "false"}));
  auto missing = spawn_child({.program = "no-such-program-vumak-test"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(spawn_child({.program = "/nonexistent/dir/prog"}));
}

TEST(ChildProcess, NullStreams) {
  // With its output on the null device the child's writes go nowhere and it still succeeds.
  EXPECT_TRUE(run_child_success(
      {.program = "sh", .args = {"-c", "echo out; echo err >&2"}, .out = Stdio::Null,
       .err = Stdio::Null}));
  // Standard input from the null device reads end-of-file at once.
  EXPECT_TRUE(run_child_success(
      {.program = "sh", .args = {"-c", "read x; test -z \"$x\""}, .in = Stdio::Null}));
}

}  // namespace
}  // namespace vumak::app
