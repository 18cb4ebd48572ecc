#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vumak::app {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

// Points one of this process's standard streams at a file until the end of the scope.
class StreamOnFile {
 public:
  StreamOnFile(int fd, const std::string& path, int flags) : fd_(fd), saved_(::dup(fd)) {
    const int file = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    ::dup2(file, fd_);
    ::close(file);
  }
  ~StreamOnFile() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  StreamOnFile(const StreamOnFile&) = delete;
  StreamOnFile& operator=(const StreamOnFile&) = delete;

 private:
  int fd_;
  int saved_;
};

// Runs `body` in a forked child and gives its exit status; the child's own checks decide.
template <class F>
int in_child_process(F body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(ChildProcess, ArgumentsReachTheChildUnchangedWithoutAShell) {
  const std::string out = testing::TempDir() + "child_args.txt";
  // Each argument on a line of its own; shell metacharacters must arrive literally.
  ASSERT_TRUE(run_child_success(
      {.program = "sh",
       .args = {"-c", "printf '%s\\n' \"$@\" > \"$0\"", out, "a b", "$(id)", "", ";|&"}}));
  EXPECT_EQ(read_file(out), "a b\n$(id)\n\n;|&\n");
}

TEST(ChildProcess, ExitStatusAndStartFailure) {
  EXPECT_TRUE(run_child_success({.program = "true"}));
  EXPECT_FALSE(run_child_success({.program = "false"}));
  auto missing = spawn_child({.program = "no-such-program-vumak-test"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  auto no_dir = spawn_child({.program = "/nonexistent/dir/prog"});
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error(), "No such file or directory (os error 2)");
}

TEST(ChildProcess, NullStreamsGoToTheNullDeviceAndTheOthersAreInherited) {
  // This process reads "data" and writes to two files while the child runs; the child echoes
  // what it reads and writes to both of its outputs.
  const std::string in = testing::TempDir() + "child_in.txt";
  const std::string out = testing::TempDir() + "child_out.txt";
  const std::string err = testing::TempDir() + "child_err.txt";
  write_file(in, "data\n");
  const struct {
    Stdio in, out, err;
    std::string wrote_out, wrote_err;
  } cases[] = {
      {Stdio::Inherit, Stdio::Inherit, Stdio::Inherit, "in=data\nout\n", "err\n"},
      {Stdio::Null, Stdio::Inherit, Stdio::Inherit, "in=\nout\n", "err\n"},
      {Stdio::Inherit, Stdio::Null, Stdio::Inherit, "", "err\n"},
      {Stdio::Inherit, Stdio::Inherit, Stdio::Null, "in=data\nout\n", ""},
      {Stdio::Null, Stdio::Null, Stdio::Null, "", ""},
  };
  for (const auto& c : cases) {
    bool ran = false;
    {
      const StreamOnFile stdin_file(STDIN_FILENO, in, O_RDONLY);
      const StreamOnFile stdout_file(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
      const StreamOnFile stderr_file(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC);
      ran = run_child_success(
          {.program = "sh",
           .args = {"-c", "read line; printf 'in=%s\\n' \"$line\"; echo out; echo err >&2"},
           .in = c.in,
           .out = c.out,
           .err = c.err});
    }
    const int row = static_cast<int>(&c - cases);
    EXPECT_TRUE(ran) << row;
    EXPECT_EQ(read_file(out), c.wrote_out) << row;
    EXPECT_EQ(read_file(err), c.wrote_err) << row;
  }
}

// The "Sig..:" masks of a status file, as numbers.
std::uint64_t status_mask(const std::string& status, const std::string& name) {
  const auto at = status.find(name + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

TEST(ChildProcess, ChildStartsWithDefaultSignalsAndAnEmptyMask) {
  // As in the program, where GLib ignores SIGPIPE; and a blocked signal in the spawning thread.
  const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
  const auto old_hup = std::signal(SIGHUP, SIG_IGN);
  sigset_t blocked;
  sigset_t old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
  const std::string out = testing::TempDir() + "child_signals.txt";
  bool ran = false;
  {
    // What the child was given survives its exec: an ignored signal stays ignored, a mask stays.
    const StreamOnFile stdout_file(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    ran = run_child_success({.program = "cat", .args = {"/proc/self/status"}});
  }
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  std::signal(SIGPIPE, old_pipe);
  std::signal(SIGHUP, old_hup);
  ASSERT_TRUE(ran);
  const std::string status = read_file(out);
  // Signals 1-31; glibc leaves its own two real-time signals (32, 33) to every program it starts.
  EXPECT_EQ(status_mask(status, "SigIgn") & 0x7fffffff, 0u) << status;
  EXPECT_EQ(status_mask(status, "SigBlk"), 0u) << status;
}

TEST(ChildProcess, AFailedRedirectionFailsTheLaunchWithItsError) {
  // A private mount namespace whose /dev has no null device.
  const int status = in_child_process([] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
      return 3;
    const auto child = spawn_child({.program = "true", .out = Stdio::Null});
    if (child) return 4;
    return child.error() == "No such file or directory (os error 2)" ? 0 : 5;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "needs root for a private mount namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Tasks (processes and threads) whose real user is `uid`.
int tasks_of(uid_t uid) {
  int count = 0;
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    const std::string name = process.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // self, ...
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", error)) {
      const std::string status = read_file(task.path() / "status");
      const auto at = status.find("\nUid:\t");
      if (at != std::string::npos && std::stoul(status.substr(at + 6)) == uid) ++count;
    }
  }
  return count;
}

bool is_zombie(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto end = stat.rfind(')');
  return end != std::string::npos && stat.compare(end + 1, 3, " Z ") == 0;
}

TEST(ChildProcess, NoThreadForTheReaperLeavesTheProgramRunning) {
  const int status = in_child_process([] {
    // As an unprivileged user, room for one more task: the child, not its reaper thread.
    constexpr uid_t nobody = 65534;
    if (::setresuid(nobody, nobody, nobody) != 0) return 77;
    rlimit tasks{};
    ::getrlimit(RLIMIT_NPROC, &tasks);
    const rlim_t hard = tasks.rlim_max;
    tasks.rlim_cur = static_cast<rlim_t>(tasks_of(nobody) + 1);
    if (::setrlimit(RLIMIT_NPROC, &tasks) != 0) return 3;
    const auto first = spawn_child({.program = "true"});
    if (!first) return 4;
    detach_child(*first);
    tasks.rlim_cur = hard;
    ::setrlimit(RLIMIT_NPROC, &tasks);

    // The child ended unreaped; the next detach reaps it.
    for (int i = 0; i < 500 && !is_zombie(*first); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!is_zombie(*first)) return 5;
    const auto second = spawn_child({.program = "true"});
    if (!second) return 6;
    detach_child(*second);
    if (::waitpid(*first, nullptr, WNOHANG) != -1 || errno != ECHILD) return 7;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "the child process ended with signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "needs root to become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vumak::app
