#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vumak::signin {

// Why a call of the platform's sign-in API failed.
enum class NetError : std::uint8_t {
  Refused = 0,      // the server answered 401 or 403
  Unavailable = 1,  // no answer, a request that cannot be formed, or another status outside 2xx
  BadReply = 2,     // a 2xx answer that cannot be read in time, is not JSON or lacks a field
};

constexpr std::string_view code_word(NetError e) {
  switch (e) {
    case NetError::Refused: return "refused";
    case NetError::Unavailable: return "unavailable";
    case NetError::BadReply: return "bad-reply";
  }
  return "unavailable";
}

// The reply of the client-session endpoint. `token` is an access token: never stored.
struct ClientSession {
  std::string user_id;
  std::string token;
  std::string refresh_token;
};

// The reply of the refresh endpoint.
struct RefreshedTokens {
  std::string token;
  std::string refresh_token;
};

class SigninReply;

// A blocking HTTPS client of the sign-in API. Calls run on the caller's thread; one thread uses a
// client at a time, one call at a time.
class SigninClient {
 public:
  struct Options {
    std::optional<std::chrono::milliseconds> connect_timeout;
    // Allowed until the reply head, and again for reading the body.
    std::chrono::milliseconds request_timeout;
    std::optional<std::string> user_agent;
    bool restrict_to_https = false;
  };

  // The configured client: connect 4 s, request 8 s, our User-Agent.
  static Options configured_options();
  // The fallback: request 30 s and nothing else of its own.
  static Options plain_options();

  // A client with `options`. Its transfer handles, and with them the TLS library, are set up on
  // its first call, so that a context that calls nothing (no stored record, say) costs neither;
  // when they do not take `options`, the plain options are tried before the call fails as
  // Unavailable.
  explicit SigninClient(const Options& options);

  SigninClient(SigninClient&&) noexcept;
  SigninClient& operator=(SigninClient&&) noexcept;
  ~SigninClient();

  // The options in effect.
  const Options& options() const;

  // POSTs `body` (JSON) to the platform origin + `path` and waits for the reply head. An
  // `authorization` value with a control character other than tab is refused unsent.
  std::expected<SigninReply, NetError> post(std::string_view path, std::string_view body,
                                            std::optional<std::string_view> authorization = std::nullopt);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A reply whose head has arrived; its body is still on the wire. Dropping it drops the body.
class SigninReply {
 public:
  SigninReply(SigninReply&& other) noexcept;
  SigninReply& operator=(SigninReply&& other) noexcept;
  SigninReply(const SigninReply&) = delete;
  SigninReply& operator=(const SigninReply&) = delete;
  ~SigninReply();

  long status() const { return status_; }

 private:
  friend class SigninClient;
  friend std::expected<nlohmann::json, NetError> read_json_reply(SigninReply reply);
  SigninReply(SigninClient::Impl* client, std::uint64_t transfer, long status)
      : client_(client), transfer_(transfer), status_(status) {}
  void drop();

  SigninClient::Impl* client_;
  std::uint64_t transfer_;  // which of the client's transfers this reply belongs to
  long status_;
};

// A new client with the configured options.
SigninClient signin_client();

// Whether `value` may stand in an HTTP header: no control character other than tab.
bool header_value_valid(std::string_view value);

// The reply's JSON value: Refused on 401/403, Unavailable on another status outside 2xx (the
// body unread), BadReply when the body cannot be read within the request time-out or is not
// exactly one JSON value.
std::expected<nlohmann::json, NetError> read_json_reply(SigninReply reply);

std::expected<RefreshedTokens, NetError> refresh_tokens(SigninClient& client, std::string_view refresh_token);
std::expected<std::string, NetError> mint_ticket(SigninClient& client, std::string_view access_token);
std::expected<ClientSession, NetError> exchange_ticket(SigninClient& client, std::string_view ticket);
// Waits for the reply head, then drops the reply; every failure is ignored.
void logout_everywhere(SigninClient& client, std::string_view refresh_token);

}  // namespace vumak::signin
