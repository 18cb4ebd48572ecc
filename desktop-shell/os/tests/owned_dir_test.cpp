/*
 * Exercises both halves of the owned-folder code on a real file system: making nested folders,
 * then opening them under each DirMode. Every case that is refused has its errno or refusal kind
 * checked, and where a mode change could have slipped through, the folder's bits are read again
 * afterwards. The case of another owner runs only as root.
 */
#include "vumak/os/owned_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "vumak/os/scratch_dir.h"

namespace vumak::os {
namespace {

namespace fs = std::filesystem;
using Kind = OwnedDirRefusal::Kind;

class OwnedDir : public testing::Test {
 protected:
  static mode_t mode_of(const fs::path& path) {
    struct stat st {};
    // lstat reports on the path itself, so a symbolic link would not be mistaken for its target.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // A real folder with exactly `mode`, whatever the umask.
  fs::path folder(mode_t mode) const {
    const fs::path dir = root_ / "dir";
    EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0);
    EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    return dir;
  }

  ScratchDir scratch_{"owned-dir-test"};
  // Refers into scratch_, which therefore has to be declared first.
  const fs::path& root_ = scratch_.path();
};

TEST_F(OwnedDir, MakesTheFolderWithItsModeAndTheParentsWithTheUsualOne) {
  // The umask belongs to the whole process. Fixing it at 022 turns the parents' 0777 into 0755,
  // and it is restored before the first ASSERT could leave the test.
  const mode_t old = ::umask(022);
  const fs::path dir = root_ / "a" / "b" / "dir";
  const auto made = make_directories(dir, 0700);
  // The second call meets EEXIST from mkdir and succeeds because a directory is there.
  const auto again = make_directories(dir, 0700);
  ::umask(old);
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_TRUE(again.has_value());
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(root_ / "a"), 0755u);
  EXPECT_EQ(mode_of(root_ / "a" / "b"), 0755u);
}

TEST_F(OwnedDir, MakingFailsWhereAFileStands) {
  std::ofstream(root_ / "file") << "x";
  // mkdir gives EEXIST and the directory check fails, so the first errno is what comes back.
  const auto in_place = make_directories(root_ / "file", 0700);
  ASSERT_FALSE(in_place.has_value());
  EXPECT_EQ(in_place.error(), EEXIST);
  // With a file as parent mkdir gives ENOTDIR, not ENOENT, so no attempt is made to create the
  // parent.
  const auto below = make_directories(root_ / "file" / "dir", 0700);
  ASSERT_FALSE(below.has_value());
  EXPECT_EQ(below.error(), ENOTDIR);
}

TEST_F(OwnedDir, AnOwnFolderIsOpenedWithTheModeAskedFor) {
  struct Case {
    mode_t before;
    DirMode mode;
    mode_t after;
  };
  const Case cases[] = {
      {0775, DirMode::OwnerOnly, 0700},  // left so by an earlier umask of 002
      {0777, DirMode::OwnerOnly, 0700}, {0702, DirMode::OwnerOnly, 0700},
      {0755, DirMode::OwnerOnly, 0700}, {0700, DirMode::OwnerOnly, 0700},
      {0775, DirMode::Keep, 0775},      {0755, DirMode::Keep, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.before << " " << static_cast<int>(c.mode));
    const fs::path dir = folder(c.before);
    const auto opened = open_owned_dir(dir, c.mode);
    ASSERT_TRUE(opened.has_value()) << static_cast<int>(opened.error().kind);
    EXPECT_EQ(mode_of(dir), c.after);
    // The descriptor is of the folder itself.
    struct stat by_fd {
    }, by_path{};
    ASSERT_EQ(::fstat(opened->get(), &by_fd), 0);
    ASSERT_EQ(::stat(dir.c_str(), &by_path), 0);
    // The same inode by descriptor and by path shows that the folder was opened and not something
    // in its place.
    EXPECT_EQ(by_fd.st_ino, by_path.st_ino);
    // folder() uses the same path each time and its mkdir would fail if the last one were still
    // there.
    fs::remove(dir);
  }
}

TEST_F(OwnedDir, WhatIsNoRealDirectoryIsRefusedAndLeftAsItIs) {
  const fs::path target = root_ / "target";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  // Group write is set on purpose: OwnerOnly would turn 0775 into 0700 if the link were followed,
  // and the last check would see it.
  ASSERT_EQ(::chmod(target.c_str(), 0775), 0);
  fs::create_directory_symlink(target, root_ / "link");
  fs::create_directory_symlink(root_ / "missing", root_ / "dangling");
  std::ofstream(root_ / "file") << "x";
  struct Case {
    fs::path dir;
    OwnedDirRefusal refusal;
  };
  // Both links give the same refusal, whether their target exists or not, as they are not
  // followed. Only a path with nothing at it is a System refusal.
  const Case cases[] = {
      {root_ / "link", {Kind::NotADirectory}},
      {root_ / "dangling", {Kind::NotADirectory}},
      {root_ / "file", {Kind::NotADirectory}},
      {root_ / "file" / "below", {Kind::NotADirectory}},
      {root_ / "missing", {Kind::System, ENOENT}},
  };
  for (const Case& c : cases) {
    const auto opened = open_owned_dir(c.dir, DirMode::OwnerOnly);
    ASSERT_FALSE(opened.has_value()) << c.dir;
    EXPECT_EQ(opened.error(), c.refusal) << c.dir;
  }
  EXPECT_EQ(mode_of(target), 0775u);  // never changed through the link
}

TEST_F(OwnedDir, AnotherUsersFolderIsRefusedAndLeftAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  const fs::path dir = folder(0777);
  // The test runs as user 0 here, so any other id makes the folder a stranger's.
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  const auto opened = open_owned_dir(dir, DirMode::OwnerOnly);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), OwnedDirRefusal{Kind::OtherOwner});
  // Root could have changed these bits, so finding 0777 shows that the owner is checked before the
  // mode is touched.
  EXPECT_EQ(mode_of(dir), 0777u);
}

}  // namespace
}  // namespace vumak::os
