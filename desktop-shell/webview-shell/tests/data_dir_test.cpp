/*
 * Checks where the web view's data directory is placed and how it is created. The first tests pass
 * the environment in as plain values, so they neither read nor change the process's own. The later
 * ones work on the real file system, below a fresh temporary directory that is removed after each
 * test.
 */
#include "vumak/shell/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vumak::shell {
namespace {

namespace fs = std::filesystem;

struct LocalDirCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // In order: the XDG data path, the home variable, and the home from the user database.
  DataDirEnv env;
  // Empty when no directory can be found.
  std::optional<std::string> expected;
};

class LocalDataDir : public testing::TestWithParam<LocalDirCase> {};

TEST_P(LocalDataDir, FollowsTheEnvironmentRules) {
  const auto& c = GetParam();
  auto dir = local_data_dir(c.env);
  if (!c.expected) {
    EXPECT_FALSE(dir.has_value());
  } else {
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->string(), *c.expected);
  }
}

// An XDG path counts only when absolute and is then used as it is. Otherwise .local/share is added
// to the home, or to the user database's entry when the home is unset or empty. An empty entry
// there counts as none.
INSTANTIATE_TEST_SUITE_P(
    Rules, LocalDataDir,
    testing::Values(
        LocalDirCase{"absolute_xdg", {"/x/data", "/home/u", "/db"}, "/x/data"},
        LocalDirCase{
            "relative_xdg_ignored", {"rel/data", "/home/u", "/db"}, "/home/u/.local/share"},
        LocalDirCase{"empty_xdg_ignored", {"", "/home/u", "/db"}, "/home/u/.local/share"},
        LocalDirCase{"unset_xdg", {std::nullopt, "/home/u", "/db"}, "/home/u/.local/share"},
        LocalDirCase{"empty_home_uses_user_db", {std::nullopt, "", "/db/u"}, "/db/u/.local/share"},
        LocalDirCase{
            "unset_home_uses_user_db", {std::nullopt, std::nullopt, "/db/u"}, "/db/u/.local/share"},
        LocalDirCase{"no_home_at_all", {std::nullopt, "", ""}, std::nullopt},
        LocalDirCase{"nothing_set", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebviewDataDir, JoinsTheIdentifier) {
  auto dir = webview_data_dir("example.app.desktop", {"/x/data", std::nullopt, std::nullopt});
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->string(), "/x/data/example.app.desktop");
  EXPECT_FALSE(webview_data_dir("id", {std::nullopt, std::nullopt, std::nullopt}).has_value());
}

class EnsureDataDir : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/datadir-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // Keeps the permission bits and drops the file type that st_mode also carries.
    return st.st_mode & 07777;
  }
  fs::path root_;
};

TEST_F(EnsureDataDir, CreatesMissingParentsAndAPrivateDirectory) {
  const auto dir = root_ / "a/b/app.id";
  // The umask belongs to the whole process, so it is put back before an ASSERT could leave the
  // test early.
  const mode_t old = ::umask(0);  // even with no umask the data directory stays private
  auto made = ensure_data_dir(dir);
  ::umask(old);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(mode_of(dir), 0700u);
  // Only the last directory is made private; its parents get the ordinary mode, here 0777 because
  // nothing is masked.
  EXPECT_EQ(mode_of(root_ / "a/b"), 0777u);
}

TEST_F(EnsureDataDir, LeavesAnExistingDirectoryAlone) {
  const auto dir = root_ / "app.id";
  // The mode is set by chmod afterwards, since the umask would affect the one given at creation.
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  ASSERT_TRUE(ensure_data_dir(dir).has_value());
  EXPECT_EQ(mode_of(dir), 0755u);
}

TEST_F(EnsureDataDir, FailsWhereAFileIsInTheWay) {
  std::ofstream(root_ / "file") << "x";
  auto made = ensure_data_dir(root_ / "file/app.id");
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().kind, ErrorKind::DataDirectory);
  EXPECT_NE(made.error().message.find("file/app.id"), std::string::npos);
  // Here the file is the target itself, not a parent: a path that exists is accepted only if it is
  // a directory.
  EXPECT_FALSE(ensure_data_dir(root_ / "file").has_value());
}

}  // namespace
}  // namespace vumak::shell
