// Child processes started from argument vectors, never through a shell.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace vumak::app {

enum class Stdio { Inherit, Null };

struct ChildSpec {
  std::string program;             // searched on PATH when it holds no "/"
  std::vector<std::string> args = {};  // without argv[0], which is `program`
  Stdio in = Stdio::Inherit;
  Stdio out = Stdio::Inherit;
  Stdio err = Stdio::Inherit;
};

// Starts the child with every signal at its default action and an empty signal mask. An error
// (the program cannot be run, a stream cannot be redirected) is the system error's display text.
std::expected<pid_t, std::string> spawn_child(const ChildSpec& spec);

// Waits for the child; true when it exited normally with code 0.
bool wait_child_success(pid_t pid);

// Leaves the child running; a background thread reaps it when it ends, so no zombie stays.
// When no thread can be made the program goes on, and a later call reaps the child.
void detach_child(pid_t pid);

// Starts and waits; true when the child started and exited normally with code 0.
bool run_child_success(const ChildSpec& spec);

}  // namespace vumak::app
