#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "vumak/os/error_text.h"

extern char** environ;

namespace vumak::app {
namespace {

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // An error number, or 0.
  int to_null(int fd, int flags) {
    return posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// The child starts with every signal at its default action and none blocked, whatever this
// process ignores (GLib ignores SIGPIPE) or the spawning thread blocks.
class CleanSignals {
 public:
  CleanSignals() {
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    error_ = posix_spawnattr_init(&attr_);
    if (error_ != 0) return;
    ok_ = true;
    if (int e = posix_spawnattr_setsigdefault(&attr_, &all); e != 0) error_ = e;
    if (int e = posix_spawnattr_setsigmask(&attr_, &none); e != 0) error_ = e;
    const short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (int e = posix_spawnattr_setflags(&attr_, flags); e != 0) error_ = e;
  }
  ~CleanSignals() {
    if (ok_) posix_spawnattr_destroy(&attr_);
  }
  CleanSignals(const CleanSignals&) = delete;
  CleanSignals& operator=(const CleanSignals&) = delete;

  // An error number, or 0.
  int error() const { return error_; }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
  int error_ = 0;
};

// Children whose reaper thread could not be made; the next detach reaps those that have ended.
std::mutex unreaped_mutex;
std::vector<pid_t> unreaped;

void reap_ended_children() {
  const std::lock_guard lock(unreaped_mutex);
  std::erase_if(unreaped, [](pid_t pid) {
    pid_t r;
    do {
      r = waitpid(pid, nullptr, WNOHANG);
    } while (r == -1 && errno == EINTR);
    return r != 0;
  });
}

}  // namespace

std::expected<pid_t, std::string> spawn_child(const ChildSpec& spec) {
  FileActions actions;
  if (!actions.ok()) return std::unexpected(os::system_error_text(ENOMEM));
  const struct {
    Stdio stdio;
    int fd;
    int flags;
  } streams[] = {
      {spec.in, STDIN_FILENO, O_RDONLY},
      {spec.out, STDOUT_FILENO, O_WRONLY},
      {spec.err, STDERR_FILENO, O_WRONLY},
  };
  for (const auto& stream : streams) {
    if (stream.stdio != Stdio::Null) continue;
    if (const int e = actions.to_null(stream.fd, stream.flags); e != 0)
      return std::unexpected(os::system_error_text(e));
  }
  const CleanSignals signals;
  if (signals.error() != 0) return std::unexpected(os::system_error_text(signals.error()));

  std::vector<char*> argv;
  argv.reserve(spec.args.size() + 2);
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const std::string& arg : spec.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // glibc reports a failed exec (a missing program, say) and a failed redirection as the
  // result of posix_spawn.
  const int rc = spec.program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, spec.program.c_str(), actions.get(), signals.get(),
                                    argv.data(), environ)
                     : posix_spawn(&pid, spec.program.c_str(), actions.get(), signals.get(),
                                   argv.data(), environ);
  if (rc != 0) return std::unexpected(os::system_error_text(rc));
  return pid;
}

bool wait_child_success(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r == -1 && errno == EINTR);
  return r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void detach_child(pid_t pid) {
  reap_ended_children();
  try {
    std::thread([pid] { wait_child_success(pid); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until a later detach finds it ended.
    const std::lock_guard lock(unreaped_mutex);
    unreaped.push_back(pid);
  }
}

bool run_child_success(const ChildSpec& spec) {
  auto pid = spawn_child(spec);
  return pid && wait_child_success(*pid);
}

}  // namespace vumak::app
