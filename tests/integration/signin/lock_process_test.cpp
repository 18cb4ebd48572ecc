// The device lock between processes: this binary runs itself as the other holders.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_lock.h"

namespace vumak::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the child processes ----

// Takes the lock, says "held" on stdout, and releases it when a line arrives on stdin.
int child_hold(const fs::path& dir) {
  // The lock is held until this variable goes out of scope, so returning from the function is what
  // releases it. Exit code 3 means the lock was not obtained, and 4 that stdin closed before a
  // line came.
  auto lock = device_lock_acquire(dir, 5s);
  if (!lock) return 3;
  std::fputs("held\n", stdout);
  // Stdout is a pipe here and so fully buffered; without the flush the parent would wait in
  // read_line while this process waits for its answer.
  std::fflush(stdout);
  char line[16];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 4;
  return 0;
}

// Takes the lock `rounds` times around a read-increment-write of the counter file, and checks
// that no other holder is inside at the same time.
int child_count(const fs::path& dir, const fs::path& counter, int rounds) {
  // A second check that does not depend on the lock: O_EXCL makes the open fail when the marker
  // exists, so two holders at once show up as exit code 5 even if no increment is lost.
  const fs::path inside = dir / "inside";
  for (int i = 0; i < rounds; ++i) {
    auto lock = device_lock_acquire(dir, 60s);
    if (!lock) return 3;
    const int mark = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (mark < 0) return 5;  // another holder is inside
    ::close(mark);
    long value = 0;
    {
      std::ifstream in(counter);
      in >> value;
    }
    {
      std::ofstream out(counter, std::ios::trunc);
      out << value + 1 << "\n";
      if (!out) return 6;
    }
    // The marker must go while the lock is still held, since the lock ends with this loop pass.
    // Otherwise the next holder could find it and report a clash that never happened.
    if (::unlink(inside.c_str()) != 0) return 7;
  }
  return 0;
}

// ---- the parent's view ----

struct Child {
  // One spawned process and the parent's ends of its two pipes; -1 marks an end or process already
  // given up.
  pid_t pid = -1;
  int to = -1;    // the child's stdin
  int from = -1;  // the child's stdout

  static Child spawn(const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    // Close-on-exec keeps these descriptors out of children spawned later. A sibling that
    // inherited a write end would keep a pipe open after the parent closed it, and the reader
    // would never see its end. dup2 clears the flag on the copies that become stdin and stdout.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    // The child runs this same binary again, and args become argv[1] onward, from which main picks
    // the role. If exec fails it leaves with 127 through _exit, without running the parent's exit
    // handlers.
    if (pid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      std::vector<char*> argv;
      static char self[] = "signin_lock_integration";
      argv.push_back(self);
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv("/proc/self/exe", argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    return Child{pid, in[1], out[0]};
  }

  // Reads byte by byte so that nothing after the line feed is consumed. End of file also ends the
  // line, so a child that dies early gives an empty string and not a hang.
  std::string read_line() const {
    std::string line;
    char c;
    while (::read(from, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

  // The pipes are closed before waitpid: a holder still waiting for its line then sees end of file
  // and exits with 4, where the reverse order would block both sides. Death by a signal is
  // reported as 128 plus its number, so SIGKILL gives 137.
  int wait() {
    int status = 0;
    if (to >= 0) ::close(std::exchange(to, -1));
    if (from >= 0) ::close(std::exchange(from, -1));
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // SIGKILL cannot be caught, so the holder's lock object is never destroyed and its file stays
  // behind.
  void kill_hard() {
    ::kill(pid, SIGKILL);
    wait();
  }
};

class LockAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "signin-locks-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    // Named but not created, so the tests that start with a holder also need the lock code to
    // create the directory.
    dir_ = root_ / "shared";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path lock_file() const { return dir_ / "device.lock"; }

  // A lock file left behind by a holder that was killed.
  void abandoned_lock() {
    Child holder = Child::spawn({"hold", dir_.string()});
    ASSERT_EQ(holder.read_line(), "held");
    holder.kill_hard();
    ASSERT_TRUE(fs::exists(lock_file()));
  }

  void set_mtime(std::chrono::system_clock::time_point t) const {
    // utimensat wants whole seconds and a remainder: 1.5 s after the epoch is 1500000000 ns and
    // becomes 1 and 500000000. Access and modification time get the same value.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock_file().c_str(), times, 0), 0);
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(LockAcrossProcesses, FreshForeignLockGivesBusyAfterTheTimeout) {
  Child holder = Child::spawn({"hold", dir_.string()});
  ASSERT_EQ(holder.read_line(), "held");
  const auto start = std::chrono::steady_clock::now();
  const auto busy = device_lock_acquire(dir_, 300ms);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, LockError::Kind::Busy);
  // Busy may not come before the full timeout has passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  ASSERT_EQ(::write(holder.to, "go\n", 3), 3);
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_FALSE(fs::exists(lock_file()));  // the holder released it
  EXPECT_TRUE(device_lock_acquire(dir_, 0s));
}

TEST_F(LockAcrossProcesses, StaleLockOfADeadHolderIsTakenOver) {
  abandoned_lock();
  const auto fresh = device_lock_acquire(dir_, 0s);
  ASSERT_FALSE(fresh);  // while it is fresh, a dead holder's file is waited on too
  EXPECT_EQ(fresh.error().kind, LockError::Kind::Busy);

  // The same file as above, now 21 s old, counts as stale; only its age has changed.
  set_mtime(std::chrono::system_clock::now() - 21s);
  auto taken = device_lock_acquire(dir_, 0s);  // at once, without waiting
  ASSERT_TRUE(taken) << taken.error().text;
  taken->release();
  EXPECT_FALSE(fs::exists(lock_file()));
}

TEST_F(LockAcrossProcesses, FutureModificationTimeIsNeverTakenOver) {
  abandoned_lock();
  // An hour ahead makes the file's age negative, about -3600 s, and that must not count as stale.
  set_mtime(std::chrono::system_clock::now() + 3600s);
  const auto busy = device_lock_acquire(dir_, 300ms);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, LockError::Kind::Busy);
  EXPECT_TRUE(fs::exists(lock_file()));
}

TEST_F(LockAcrossProcesses, SixteenProcessesLoseNoIncrement) {
  constexpr int processes = 16;
  constexpr int rounds = 200;
  fs::create_directories(dir_);
  const fs::path counter = root_ / "counter";
  std::ofstream(counter) << "0\n";
  std::vector<Child> children;
  for (int i = 0; i < processes; ++i) {
    children.push_back(Child::spawn({"count", dir_.string(), counter.string(), std::to_string(rounds)}));
  }
  for (auto& child : children) EXPECT_EQ(child.wait(), 0);  // 5 would mean two holders at once
  long value = 0;
  std::ifstream(counter) >> value;
  // 16 processes with 200 rounds make 3200. Two overlapping read-and-write steps would store the
  // same number twice and leave the total short.
  EXPECT_EQ(value, processes * rounds);
  EXPECT_FALSE(fs::exists(lock_file()));
}

}  // namespace
}  // namespace vumak::signin

int main(int argc, char** argv) {
  using vumak::signin::child_count;
  using vumak::signin::child_hold;
  // The child roles are handled before GoogleTest starts, and their return value is the exit code
  // that Child::wait hands to the parent. The counts include the program name: hold with its
  // directory makes 3.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 3) return child_hold(argv[2]);
  if (mode == "count" && argc == 5) return child_count(argv[2], argv[3], std::atoi(argv[4]));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
