#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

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

  int to_null(int fd, int flags) {
    return posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

}  // namespace

std::expected<pid_t, std::string> spawn_child(const ChildSpec& spec) {
  FileActions actions;
  if (!actions.ok()) return std::unexpected(os::system_error_text(ENOMEM));
  if (spec.in == Stdio::Null) actions.to_null(STDIN_FILENO, O_RDONLY);
  if (spec.out == Stdio::Null) actions.to_null(STDOUT_FILENO, O_WRONLY);
  if (spec.err == Stdio::Null) actions.to_null(STDERR_FILENO, O_WRONLY);

  std::vector<char*> argv;
  argv.reserve(spec.args.size() + 2);
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const std::string& arg : spec.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // glibc reports a failed exec (a missing program, say) as the result of posix_spawn.
  const int rc = spec.program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, spec.program.c_str(), actions.get(), nullptr,
                                    argv.data(), environ)
                     : posix_spawn(&pid, spec.program.c_str(), actions.get(), nullptr,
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
  std::thread([pid] { wait_child_success(pid); }).detach();
}

bool run_child_success(const ChildSpec& spec) {
  auto pid = spawn_child(spec);
  return pid && wait_child_success(*pid);
}

}  // namespace vumak::app
