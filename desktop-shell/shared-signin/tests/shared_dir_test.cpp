#include "shared_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "vumak/os/scratch_dir.h"

namespace vumak::signin {
namespace {

// Sets the directory's environment variables for one case and puts the old values back.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      set(name, value);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) set(name, value);
  }

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SharedDir, HashWorkedExamples) {
  EXPECT_EQ(shared_dir_hash("/home/user"), 0x09ba673du);
  EXPECT_EQ(shared_dir_hash(""), 0x84222325u);
  EXPECT_EQ(shared_dir_hash("a"), 0x8601ec8cu);
}

TEST(SharedDir, FromEnvironment) {
  using V = std::optional<std::string>;
  const V unset;
  const struct {
    V own, runtime, tmpdir, home;
    std::string expected;
  } cases[] = {
      {unset, "/run/user/1000", unset, "/home/user", "/run/user/1000/vumak-signin-09ba673d"},
      {"", "/run/user/1000", unset, "/home/user", "/run/user/1000/vumak-signin-09ba673d"},
      {"/some/dir", "/run/user/1000", "/t", "/home/user", "/some/dir"},
      {"/some/dir/", unset, unset, unset, "/some/dir/"},
      {unset, "/run/user/1000/", unset, "/home/user", "/run/user/1000/vumak-signin-09ba673d"},
      {unset, "", "/var/tmp", "/home/user", "/var/tmp/vumak-signin-09ba673d"},
      {unset, unset, "/var/tmp", "a", "/var/tmp/vumak-signin-8601ec8c"},
      {unset, "", unset, "/home/user", "/tmp/vumak-signin-09ba673d"},
      {unset, unset, "", "/home/user", "vumak-signin-09ba673d"},  // an empty TMPDIR is taken as it is
      {unset, "/run/user/1000", unset, unset, "/run/user/1000/vumak-signin-84222325"},
      {unset, "/run/user/1000", unset, "", "/run/user/1000/vumak-signin-84222325"},
      {unset, "/run/user/1000", unset, "/home/\xFF", "/run/user/1000/vumak-signin-84222325"},
  };
  for (const auto& c : cases) {
    const ScopedEnv env({{"VUMAK_SIGNIN_DIR", c.own}, {"XDG_RUNTIME_DIR", c.runtime}, {"TMPDIR", c.tmpdir}, {"HOME", c.home}});
    EXPECT_EQ(shared_dir().string(), c.expected);
  }
}

class OpenSharedDir : public testing::Test {
 protected:
  os::ScratchDir scratch_{"shared-dir-test"};
  const std::filesystem::path& root_ = scratch_.path();
};

TEST_F(OpenSharedDir, RefusalsReadAsTheirCause) {
  namespace fs = std::filesystem;
  fs::create_directory(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "link");
  std::ofstream(root_ / "file") << "x";
  const std::pair<fs::path, std::string_view> cases[] = {
      {root_ / "link", "the shared directory is not a directory"},
      {root_ / "file", "the shared directory is not a directory"},
      {root_ / "missing", "No such file or directory (os error 2)"},
  };
  for (const auto& [dir, text] : cases) {
    const auto opened = open_shared_dir(dir, os::DirMode::Keep);
    ASSERT_FALSE(opened.has_value()) << dir;
    EXPECT_EQ(opened.error(), text) << dir;
  }
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  ASSERT_EQ(::chown((root_ / "real").c_str(), 65534, 65534), 0);
  const auto foreign = open_shared_dir(root_ / "real", os::DirMode::OwnerOnly);
  ASSERT_FALSE(foreign.has_value());
  EXPECT_EQ(foreign.error(), "the shared directory belongs to another user");
}

TEST_F(OpenSharedDir, AnOwnDirectoryOpenToTheGroupKeepsItsModeOnlyWhenAsked) {
  const auto dir = root_ / "shared";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0775), 0);
  ASSERT_TRUE(open_shared_dir(dir, os::DirMode::Keep).has_value());
  EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms(0775));
  ASSERT_TRUE(open_shared_dir(dir, os::DirMode::OwnerOnly).has_value());
  EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms(0700));
}

}  // namespace
}  // namespace vumak::signin
