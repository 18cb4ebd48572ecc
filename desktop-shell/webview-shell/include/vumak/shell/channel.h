// The invoke channel: a page's command call as the shell hands it on (name, payload, calling
// window, resolver), and the resolver that answers the page exactly once on the main thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vumak/shell/admission.h"
#include "vumak/shell/window.h"

namespace vumak::shell {

using Json = nlohmann::json;

// What a page sent with its command: a JSON value (normally an object of named arguments) or
// raw bytes. A page's message stays a JavaScript value until it is read, and a member read by
// name converts only that member, on the main thread; materialize() converts it all, so that
// the payload may go to another thread.
class Payload {
 public:
  Payload() = default;  // an empty argument object
  static Payload from_json(Json value) { return Payload(std::move(value)); }
  static Payload from_bytes(std::string bytes) { return Payload(Bytes{std::move(bytes)}); }
  // A page's invoke message, whose "payload" holds the arguments, or "bytes" the raw bytes
  // as a string of code points 0-255 (main thread). Inside the arguments, an object whose one
  // member is named `bytes_marker` stands for bytes, that member holding them as such a string.
  static Payload from_message(JSCValue* message, std::string_view bytes_marker = {});

  bool is_bytes() const { return bytes() != nullptr; }
  const std::string* bytes() const;
  // The whole value; an error for bytes, or for a page's value that cannot be read (it nests
  // too deeply, or it is read off the main thread before materialize()).
  std::expected<const Json*, std::string> value() const;
  // The same, null for the errors.
  const Json* json() const {
    auto whole = value();
    return whole ? *whole : nullptr;
  }
  // One member of an object payload; nothing when absent, undefined or the payload is no object.
  std::expected<std::optional<Json>, std::string> member(std::string_view key) const;
  // Converts a page's message in full (main thread); afterwards any thread may read it.
  std::expected<void, std::string> materialize();

 private:
  struct Bytes {
    std::string data;
  };
  struct Page;  // a page's message, released on the main thread
  explicit Payload(Json value) : value_(std::move(value)) {}
  explicit Payload(Bytes bytes) : value_(std::move(bytes)) {}
  // Reads a page's message far enough to know its kind; the page's arguments, or null once the
  // payload is JSON or bytes. Main thread only.
  std::expected<Page*, std::string> page() const;

  // A page's message turns into JSON or bytes as it is read.
  mutable std::variant<Json, Bytes, std::shared_ptr<Page>> value_ = Json::object();
};

// A command's answer: a JSON value, or one error string.
using Answer = std::expected<Json, std::string>;

// Where an answer goes. deliver() is called once, on the main thread.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void deliver(Answer answer) = 0;
};

// Answers one call, once; moving it hands the duty on. An answer given on another thread is
// posted to the main thread. A resolver dropped unanswered rejects its call, so that a page
// never waits for an answer that cannot come.
class Resolver {
 public:
  Resolver() = default;  // answers nowhere
  Resolver(std::shared_ptr<ReplySink> sink, std::string command)
      : sink_(std::move(sink)), command_(std::move(command)) {}
  Resolver(Resolver&&) noexcept = default;
  Resolver& operator=(Resolver&& other) noexcept;
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
  ~Resolver();

  void resolve(Json value) { respond(std::move(value)); }
  void reject(std::string error) { respond(std::unexpected(std::move(error))); }
  void respond(Answer answer);

  // True until an answer has been given (or the duty moved away).
  bool pending() const { return sink_ != nullptr; }

 private:
  std::shared_ptr<ReplySink> sink_;
  std::string command_;
};

class App;

// One admitted call. The dispatcher takes it over when it handles the name.
struct Invoke {
  std::string command;
  Payload payload;
  // The window whose webview made the call.
  std::optional<Window> window;
  std::string webview_label;
  // The document in the window's top frame that made the call, as it was when the call was
  // admitted; the same for the life of the call, whatever the window loads meanwhile.
  std::shared_ptr<const PageDocument> document;
  App* app = nullptr;
  Resolver resolver;
};

// The command dispatcher: true when it handles the name (it then answers, now or from a task,
// and may move out of `call`); false leaves `call` untouched and the shell answers
// "Command <name> not found". Called on the main thread, one call at a time.
using InvokeHandler = std::function<bool(Invoke& call)>;

// The document in the top frame of one of the shell's webviews, once it has announced itself;
// null before that and for any other webview. Main thread only.
std::shared_ptr<const PageDocument> top_document(WebKitWebView* webview);

// The answers the shell itself gives.
std::string not_allowed_text(std::string_view command);  // "Command X not allowed by ACL"
std::string not_found_text(std::string_view command);    // "Command X not found"

// Text for JSON that may hold invalid UTF-8 (replaced, never an exception).
std::string json_text(const Json& value);

}  // namespace vumak::shell
