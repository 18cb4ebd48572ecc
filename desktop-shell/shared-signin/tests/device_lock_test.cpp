#include "device_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vumak::signin {
namespace {

namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using SysTime = std::chrono::system_clock::time_point;

class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "signin-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    dir_ = root_ / "shared";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  fs::path lock_file() const { return dir_ / "device.lock"; }

  // A lock file left by another holder, with the given modification time.
  void foreign_lock(SysTime mtime) const {
    fs::create_directories(dir_);
    std::ofstream(lock_file()) << "1\n";
    set_mtime(lock_file(), mtime);
  }

  static void set_mtime(const fs::path& path, SysTime t) {
    const auto ns = std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path root_;
  fs::path dir_;
};

TEST(LockStaleness, TwentySecondsAndOneNanosecond) {
  const SysTime t = SysTime(seconds(1'700'000'000)) + nanoseconds(123'456'789);
  const struct {
    nanoseconds age;
    bool stale;
  } cases[] = {
      {nanoseconds(0), false},
      {seconds(19), false},
      {seconds(20), false},
      {seconds(20) + nanoseconds(1), true},
      {seconds(21), true},
      {nanoseconds(-1), false},  // a modification time in the future
      {-seconds(3600), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lock_file_is_stale(t, t + std::chrono::duration_cast<std::chrono::system_clock::duration>(c.age)),
              c.stale)
        << c.age.count();
  }
}

TEST_F(DeviceLockTest, AcquireCreatesDirectoryAndReleaseRemovesFile) {
  dir_ = root_ / "a" / "b" / "shared";
  auto lock = device_lock_acquire(dir_, seconds(3));
  ASSERT_TRUE(lock) << lock.error().text;
  EXPECT_TRUE(lock->held());
  EXPECT_EQ(lock->path(), lock_file());
  EXPECT_TRUE(read(lock_file()).starts_with(std::to_string(::getpid()) + "\n"));
  EXPECT_EQ(fs::status(dir_).permissions(), fs::perms::owner_all);
  lock->release();
  EXPECT_FALSE(lock->held());
  EXPECT_FALSE(fs::exists(lock_file()));

  // A second release does nothing, even to the lock that the next holder took meanwhile.
  auto next = device_lock_acquire(dir_, seconds(0));
  ASSERT_TRUE(next) << next.error().text;
  const std::string theirs = read(lock_file());
  lock->release();
  EXPECT_TRUE(next->held());
  EXPECT_EQ(read(lock_file()), theirs);
  next->release();
  EXPECT_FALSE(fs::exists(lock_file()));
}

TEST_F(DeviceLockTest, ExistingDirectoryIsMadeOwnerOnly) {
  fs::create_directories(dir_);
  for (const auto mode : {0755, 0775, 0777}) {  // 0775: left so by an earlier umask of 002
    fs::permissions(dir_, fs::perms(mode));
    auto lock = device_lock_acquire(dir_, seconds(0));
    ASSERT_TRUE(lock) << std::oct << mode << " " << lock.error().text;
    EXPECT_EQ(fs::status(dir_).permissions(), fs::perms::owner_all) << std::oct << mode;
  }
}

TEST_F(DeviceLockTest, HeldLockExcludesAndEndOfScopeReleases) {
  {
    auto first = device_lock_acquire(dir_, seconds(0));
    ASSERT_TRUE(first);
    const auto second = device_lock_acquire(dir_, seconds(0));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, LockError::Kind::Busy);
    DeviceLock moved = std::move(*first);  // the moved-from value releases nothing
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first->held());
  }
  EXPECT_FALSE(fs::exists(lock_file()));
  EXPECT_TRUE(device_lock_acquire(dir_, seconds(0)));
}

TEST_F(DeviceLockTest, StaleOnlyAfterMoreThanTwentySeconds) {
  const SysTime t = SysTime(seconds(1'700'000'000)) + nanoseconds(500);
  foreign_lock(t);
  const auto exactly = device_lock_acquire(dir_, seconds(0), [&] { return t + seconds(20); });
  ASSERT_FALSE(exactly);
  EXPECT_EQ(exactly.error().kind, LockError::Kind::Busy);
  EXPECT_EQ(read(lock_file()), "1\n");

  auto older = device_lock_acquire(dir_, seconds(0), [&] { return t + seconds(20) + nanoseconds(1); });
  ASSERT_TRUE(older);
  EXPECT_NE(read(lock_file()), "1\n");
}

TEST_F(DeviceLockTest, RealClockTakesOverAnOldFileButNeverAFutureOne) {
  foreign_lock(std::chrono::system_clock::now() - seconds(30));
  auto taken = device_lock_acquire(dir_, seconds(0));
  ASSERT_TRUE(taken) << taken.error().text;
  taken->release();

  foreign_lock(std::chrono::system_clock::now() + seconds(3600));
  const auto start = std::chrono::steady_clock::now();
  const auto busy = device_lock_acquire(dir_, std::chrono::milliseconds(150));
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, LockError::Kind::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(read(lock_file()), "1\n");
}

TEST_F(DeviceLockTest, TimeoutZeroMakesOneAttempt) {
  const SysTime t = std::chrono::system_clock::now();
  foreign_lock(t);
  int looks = 0;
  const auto clock = [&] {
    ++looks;
    return t;
  };
  ASSERT_FALSE(device_lock_acquire(dir_, seconds(0), clock));
  EXPECT_EQ(looks, 1);

  looks = 0;
  ASSERT_FALSE(device_lock_acquire(dir_, std::chrono::milliseconds(100), clock));
  EXPECT_GE(looks, 2);  // polled again after a pause
}

TEST_F(DeviceLockTest, StaleFileThatCannotBeRemovedEndsBusy) {
  fs::create_directories(lock_file());  // a directory in the lock file's place
  set_mtime(lock_file(), std::chrono::system_clock::now() - seconds(60));
  const auto lock = device_lock_acquire(dir_, std::chrono::milliseconds(100));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Busy);
}

TEST_F(DeviceLockTest, DirectoryThatIsNoOwnDirectoryGivesIo) {
  std::ofstream(root_ / "file") << "x";
  fs::create_directories(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "link");
  for (const fs::path& dir : {root_ / "file", root_ / "file" / "below", root_ / "link"}) {
    const auto lock = device_lock_acquire(dir, seconds(0));
    ASSERT_FALSE(lock) << dir;
    EXPECT_EQ(lock.error().kind, LockError::Kind::Io) << dir;
    EXPECT_FALSE(lock.error().text.empty());
  }
  EXPECT_FALSE(fs::exists(root_ / "real" / "device.lock"));
}

TEST_F(DeviceLockTest, DirectoryOfAnotherUserGivesIo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  fs::create_directories(dir_);
  ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  const auto lock = device_lock_acquire(dir_, seconds(0));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Io);
  EXPECT_FALSE(fs::exists(lock_file()));
}

TEST_F(DeviceLockTest, ReleaseLeavesAFileThatIsNoLongerItsOwn) {
  auto lock = device_lock_acquire(dir_, seconds(0));
  ASSERT_TRUE(lock);
  const std::string mine = read(lock_file());
  // Another process took the lock over as stale: it removed our file and created its own.
  fs::remove(lock_file());
  const std::string theirs = std::to_string(::getpid()) + "\nsomeone-else\n";
  std::ofstream(lock_file()) << theirs;
  lock->release();
  EXPECT_FALSE(lock->held());
  EXPECT_EQ(read(lock_file()), theirs);
  fs::remove(lock_file());

  auto again = device_lock_acquire(dir_, seconds(0));
  ASSERT_TRUE(again);
  EXPECT_NE(read(lock_file()), mine);  // every holder writes a token of its own
  fs::remove(lock_file());
  again->release();  // the file is gone already: nothing to do, and nothing is left behind
  EXPECT_FALSE(again->held());
  auto after = device_lock_acquire(dir_, seconds(0));
  EXPECT_TRUE(after) << after.error().text;
}

}  // namespace
}  // namespace vumak::signin
