#include "signin_context.h"

#include <utility>

namespace vumak::signin {

SharedSignin make_shared_signin(std::filesystem::path dir) {
  return SharedSignin{.target = vault_target(),
                      .dir = std::move(dir),
                      .lock_timeout = std::chrono::seconds(3),
                      .client = signin_client()};
}

}  // namespace vumak::signin
