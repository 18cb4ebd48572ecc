/*
 * Captures what signin_log writes to standard error and checks its exact form, first for one line
 * and then for many threads logging at once. The capture swaps the descriptor for the whole
 * process, so output from threads started inside the body lands in the same file, provided they
 * are joined before the body returns.
 */
#include "signin_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vumak::signin {
namespace {

// Runs `body` with standard error sent to a file, and gives what was written.
template <typename Body>
std::string capture_stderr(Body body) {
  char path[] = "/tmp/signin-log-XXXXXX";
  const int file = ::mkstemp(path);
  EXPECT_GE(file, 0);
  // Anything still buffered goes to the real standard error first, so that it does not end up in
  // the capture.
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  // Opening the file by name gives a new read position at its start, whatever the writes did to
  // the old descriptor's offset.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::filesystem::remove(path);
  return s.str();
}

TEST(SigninLog, OneLine) {
  EXPECT_EQ(capture_stderr([] { signin_log("start: off"); }), "[vumak-signin] start: off\n");
}

TEST(SigninLog, ThreadsNeverInterleave) {
  constexpr int threads = 8;
  constexpr int lines = 200;
  const std::string out = capture_stderr([] {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      // t is captured by value because the loop changes it while the threads run.
      pool.emplace_back([t] {
        for (int i = 0; i < lines; ++i) signin_log("thread " + std::to_string(t) + " line " + std::to_string(i));
      });
    }
    for (auto& th : pool) th.join();
  });
  std::set<std::string> expected;
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < lines; ++i) expected.insert("[vumak-signin] thread " + std::to_string(t) + " line " + std::to_string(i));
  }
  std::istringstream in(out);
  std::set<std::string> seen;
  for (std::string line; std::getline(in, line);) {
    // Two mixed lines would form text that is not among the 8 * 200 = 1600 expected ones; the size
    // check at the end finds lines that went missing.
    EXPECT_TRUE(expected.contains(line)) << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), expected.size());
}

}  // namespace
}  // namespace vumak::signin
