#include "signin_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "vumak/settings.h"

namespace vumak::signin {
namespace {

using Clock = std::chrono::steady_clock;

// Replies are a few hundred bytes; anything this large is not one.
constexpr std::size_t max_body = 1 << 20;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistFree {
  void operator()(curl_slist* p) const { curl_slist_free_all(p); }
};

}  // namespace

struct SigninClient::Impl {
  Options options;
  bool ready = false;  // the handles are made and configured
  CURL* easy = nullptr;
  CURLM* multi = nullptr;

  // The transfer in progress; a new post ends the one before, whose reply then holds an old number.
  std::uint64_t transfer = 0;
  std::unique_ptr<curl_slist, SlistFree> headers;
  bool active = false;
  bool head_done = false;
  long status = 0;
  bool done = false;
  CURLcode result = CURLE_OK;
  std::string body;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    end_transfer();
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (easy != nullptr) curl_easy_cleanup(easy);
  }

  void end_transfer() {
    if (active) curl_multi_remove_handle(multi, easy);
    active = false;
    headers.reset();
    body.clear();
    body.shrink_to_fit();
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line == "\r\n" || line == "\n") {
      long code = 0;
      curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
      // An interim 1xx head is followed by the real one.
      if (code >= 200) {
        self->status = code;
        self->head_done = true;
      }
    }
    return n;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t n = size * count;
    if (self->body.size() + n > max_body) return 0;  // ends the transfer with an error
    self->body.append(data, n);
    return n;
  }

  // The handles for `o`; false when they cannot be made or do not take it.
  bool configure(const Options& o) {
    global_init();
    if (easy == nullptr) {
      easy = curl_easy_init();
    } else {
      curl_easy_reset(easy);
    }
    if (multi == nullptr) multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr) return false;
    CURL* e = easy;
    bool ok = curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_POST, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::on_header) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HEADERDATA, this) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::on_body) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEDATA, this) == CURLE_OK;
    if (ok && o.connect_timeout) {
      ok = curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout->count())) == CURLE_OK;
    }
    if (ok && o.user_agent) ok = curl_easy_setopt(e, CURLOPT_USERAGENT, o.user_agent->c_str()) == CURLE_OK;
    if (ok && o.restrict_to_https) {
      ok = curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    }
    return ok;
  }

  // Made on the first call; the plain options stand in for ones the handles do not take.
  bool ensure_handles() {
    if (ready) return true;
    for (const Options& o : {options, SigninClient::plain_options()}) {
      if (configure(o)) {
        options = o;
        return ready = true;
      }
    }
    return false;
  }

  enum class Drive { Reached, Ended, TimedOut };

  // Runs the transfer until its head is complete (when `until_head`), it ends, or `deadline`.
  Drive drive(Clock::time_point deadline, bool until_head) {
    for (;;) {
      if (until_head && head_done) return Drive::Reached;
      if (done) return Drive::Ended;
      const auto now = Clock::now();
      if (now >= deadline) return Drive::TimedOut;
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        done = true;
        result = CURLE_FAILED_INIT;
        continue;
      }
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
          done = true;
          result = msg->data.result;
        }
      }
      if ((until_head && head_done) || done) continue;
      const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      const int wait_ms = static_cast<int>(std::clamp<long long>(remaining.count(), 1, 100));
      curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }
  }
};

SigninClient::Options SigninClient::configured_options() {
  return Options{.connect_timeout = std::chrono::seconds(4),
                 .request_timeout = std::chrono::seconds(8),
                 .user_agent = "VumakDesktop-Signin/0.1.0",
                 .restrict_to_https = true};
}

SigninClient::Options SigninClient::plain_options() {
  return Options{.connect_timeout = std::nullopt,
                 .request_timeout = std::chrono::seconds(30),
                 .user_agent = std::nullopt,
                 .restrict_to_https = false};
}

SigninClient::SigninClient(const Options& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
}

SigninClient::SigninClient(SigninClient&&) noexcept = default;
SigninClient& SigninClient::operator=(SigninClient&&) noexcept = default;
SigninClient::~SigninClient() = default;

const SigninClient::Options& SigninClient::options() const { return impl_->options; }

bool header_value_valid(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  });
}

std::expected<SigninReply, NetError> SigninClient::post(std::string_view path, std::string_view body,
                                                        std::optional<std::string_view> authorization) {
  if (authorization && !header_value_valid(*authorization)) return std::unexpected(NetError::Unavailable);
  Impl& t = *impl_;
  if (!t.ensure_handles()) return std::unexpected(NetError::Unavailable);
  t.end_transfer();
  ++t.transfer;
  t.head_done = false;
  t.status = 0;
  t.done = false;
  t.result = CURLE_OK;

  std::string url(settings::platform_origin);
  url.append(path);
  curl_slist* list = nullptr;
  auto add = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  };
  // "Expect:" keeps curl from waiting for a 100 Continue before a larger body.
  bool ok = add("Content-Type: application/json") && add("Accept: */*") && add("Expect:");
  if (ok && authorization) ok = add("Authorization: " + std::string(*authorization));
  t.headers.reset(list);
  if (!ok) return std::unexpected(NetError::Unavailable);
  if (curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str()) != CURLE_OK ||
      curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers.get()) != CURLE_OK ||
      curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) != CURLE_OK ||
      curl_easy_setopt(t.easy, CURLOPT_COPYPOSTFIELDS, body.data()) != CURLE_OK ||
      curl_multi_add_handle(t.multi, t.easy) != CURLM_OK) {
    t.end_transfer();
    return std::unexpected(NetError::Unavailable);
  }
  t.active = true;
  const auto deadline = Clock::now() + t.options.request_timeout;
  if (t.drive(deadline, true) != Impl::Drive::Reached) {
    t.end_transfer();
    return std::unexpected(NetError::Unavailable);
  }
  return SigninReply(impl_.get(), t.transfer, t.status);
}

SigninReply::SigninReply(SigninReply&& other) noexcept
    : client_(std::exchange(other.client_, nullptr)), transfer_(other.transfer_), status_(other.status_) {}

SigninReply& SigninReply::operator=(SigninReply&& other) noexcept {
  if (this != &other) {
    drop();
    client_ = std::exchange(other.client_, nullptr);
    transfer_ = other.transfer_;
    status_ = other.status_;
  }
  return *this;
}

SigninReply::~SigninReply() { drop(); }

void SigninReply::drop() {
  if (client_ != nullptr && client_->transfer == transfer_) client_->end_transfer();
  client_ = nullptr;
}

std::expected<nlohmann::json, NetError> read_json_reply(SigninReply reply) {
  if (reply.status() == 401 || reply.status() == 403) return std::unexpected(NetError::Refused);
  if (reply.status() < 200 || reply.status() > 299) return std::unexpected(NetError::Unavailable);
  if (reply.client_ == nullptr || reply.client_->transfer != reply.transfer_) return std::unexpected(NetError::BadReply);
  SigninClient::Impl& t = *reply.client_;
  const auto deadline = Clock::now() + t.options.request_timeout;
  if (t.drive(deadline, false) != SigninClient::Impl::Drive::Ended || t.result != CURLE_OK) {
    return std::unexpected(NetError::BadReply);
  }
  // The JSON reader would skip a byte-order mark, which is not white space.
  if (std::string_view(t.body).starts_with("\xEF\xBB\xBF")) return std::unexpected(NetError::BadReply);
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(t.body, nullptr, false);
  } catch (...) {
    return std::unexpected(NetError::BadReply);
  }
  if (value.is_discarded() || Clock::now() > deadline) return std::unexpected(NetError::BadReply);
  return value;
}

namespace {

// The request body: compact JSON with the members in ascending byte order of their names (the
// order of nlohmann's object map). Text that is not UTF-8 cannot be formed into one.
std::optional<std::string> request_body(const nlohmann::json& object) {
  try {
    return object.dump();
  } catch (...) {
    return std::nullopt;
  }
}

std::expected<nlohmann::json, NetError> call(SigninClient& client, std::string_view path, const nlohmann::json& body,
                                             std::optional<std::string_view> authorization = std::nullopt) {
  const auto text = request_body(body);
  if (!text) return std::unexpected(NetError::Unavailable);
  auto reply = client.post(path, *text, authorization);
  if (!reply) return std::unexpected(reply.error());
  return read_json_reply(std::move(*reply));
}

const std::string* string_field(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

std::expected<RefreshedTokens, NetError> refresh_tokens(SigninClient& client, std::string_view refresh_token) {
  const auto reply = call(client, "/api/auth/refresh", {{"refreshToken", refresh_token}});
  if (!reply) return std::unexpected(reply.error());
  const std::string* token = string_field(*reply, "token");
  const std::string* refreshed = string_field(*reply, "refreshToken");
  if (token == nullptr || refreshed == nullptr) return std::unexpected(NetError::BadReply);
  return RefreshedTokens{*token, *refreshed};
}

std::expected<std::string, NetError> mint_ticket(SigninClient& client, std::string_view access_token) {
  const std::string authorization = "Bearer " + std::string(access_token);
  const auto reply = call(client, "/api/sso/ticket", {{"panel", "xelo-desktop"}}, authorization);
  if (!reply) return std::unexpected(reply.error());
  const std::string* ticket = string_field(*reply, "ticket");
  if (ticket == nullptr || ticket->size() < 16) return std::unexpected(NetError::BadReply);
  return *ticket;
}

std::expected<ClientSession, NetError> exchange_ticket(SigninClient& client, std::string_view ticket) {
  const auto reply = call(client, "/api/sso/client-session", {{"ticket", ticket}});
  if (!reply) return std::unexpected(reply.error());
  const std::string* user_id = nullptr;
  if (reply->is_object()) {
    if (const auto user = reply->find("user"); user != reply->end()) user_id = string_field(*user, "id");
  }
  const std::string* token = string_field(*reply, "token");
  const std::string* refreshed = string_field(*reply, "refreshToken");
  if (user_id == nullptr || user_id->empty() || token == nullptr || refreshed == nullptr) {
    return std::unexpected(NetError::BadReply);
  }
  return ClientSession{*user_id, *token, *refreshed};
}

void logout_everywhere(SigninClient& client, std::string_view refresh_token) {
  const auto text = request_body({{"everywhere", true}, {"refreshToken", refresh_token}});
  if (!text) return;
  // Only the head is awaited; the reply goes away unread with this statement.
  [[maybe_unused]] const auto reply = client.post("/api/auth/logout", *text);
}

SigninClient signin_client() { return SigninClient(SigninClient::configured_options()); }

}  // namespace vumak::signin
