#pragma once

#include <chrono>
#include <filesystem>

#include "signin_client.h"
#include "vault.h"

namespace vumak::signin {

// The context that every sign-in action builds for itself and drops at its end.
struct SharedSignin {
  VaultTarget target;
  std::filesystem::path dir;
  std::chrono::milliseconds lock_timeout{std::chrono::seconds(3)};
  SigninClient client;
};

// A context on `dir` with the keyring target, the 3 s lock time-out and a new client.
SharedSignin make_shared_signin(std::filesystem::path dir);

}  // namespace vumak::signin
