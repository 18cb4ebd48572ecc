// The invoke channel: the page side's message handler, admission in its fixed order, and the
// answers.
#include "vumak/shell/channel.h"

#include <cstdio>

#include "app_impl.h"
#include "js_value.h"
#include "vumak/shell/main_thread.h"
#include "vumak/shell/stock.h"

namespace vumak::shell {
namespace generated {
extern const char channel_js[];
extern const std::size_t channel_js_size;
}  // namespace generated

namespace {

// js/channel.js: a function of the key and the bounds.
std::string_view channel_script() {
  return std::string_view(generated::channel_js, generated::channel_js_size);
}

// The script message handler that the channel script posts to.
constexpr const char* handler_name = "invoke";

// A shell webview's window, for top_document().
constexpr const char* core_key = "vumak-window-core";

// Answers one WebKit reply with values made in the message's own context; made and released
// on the main thread only.
class WebKitReplySink final : public ReplySink {
 public:
  WebKitReplySink(App::Impl& app, WebKitScriptMessageReply* reply, JSCContext* context)
      : alive_(app.alive),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~WebKitReplySink() override { webkit_script_message_reply_unref(reply_); }
  WebKitReplySink(const WebKitReplySink&) = delete;
  WebKitReplySink& operator=(const WebKitReplySink&) = delete;

  void deliver(Answer answer) override {
    if (!answer) {
      webkit_script_message_reply_return_error_message(reply_, answer.error().c_str());
      return;
    }
    if (!*alive_) {
      webkit_script_message_reply_return_error_message(reply_, "the application has ended");
      return;
    }
    auto value = adopt(js_from_json(context_.get(), *answer));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  std::shared_ptr<bool> alive_;
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

// A JavaScript string literal.
std::string js_string(std::string_view text) { return json_text(Json(std::string(text))); }

GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  return adopt(jsc_value_object_get_property(object, name));
}

// A message field that is a string, NUL characters included, so that a name is compared as
// sent; nothing for any other value (a call field that is no string is no call: it is never
// made into one).
std::optional<std::string> string_field(JSCValue* message, const char* name) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  auto value = property(message, name);
  if (take_exception(message) || !jsc_value_is_string(value.get())) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
  if (bytes == nullptr) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

std::string text_of(JSCValue* message, const char* name) {
  return string_field(message, name).value_or(std::string());
}

// A call without the key gets no answer: its reply is held until the document goes (releasing
// it would answer the page). A document that sends many costs a bounded number of held
// replies (past them the reply is released, which WebKit answers without a value) and at most
// a line a second on standard error.
void drop_keyless_call(WindowCore& core, WebKitScriptMessageReply* reply) {
  KeylessCalls& keyless = core.keyless;
  const gint64 now = g_get_monotonic_time();
  if (keyless.count == 0 || now - keyless.line_at >= G_USEC_PER_SEC) {
    std::fputs("invoke channel: dropped a call that lacks this run's invoke key\n", stderr);
    keyless.line_at = now;
  }
  ++keyless.count;
  if (keyless.held.size() < max_held_replies) keyless.held.emplace_back(reply);
}

void reply_error(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

// What a document's channel script posts at the document's start, before any page script runs,
// and again whenever the document is shown from the back-forward cache: the key alone, the
// document's own random token, its address and its origin. Calls never carry an address.
bool is_announcement(JSCValue* message, std::string_view call, std::string_view key) {
  return call.size() == key.size() && jsc_value_is_string(property(message, "href").get());
}

// The committed document's first announcement names it; any later one (its own again, from the
// cache) changes nothing.
void announce(WindowCore& core, JSCValue* message) {
  if (core.document) return;
  std::string token = text_of(message, "document");
  if (token.empty()) return;
  core.document_token = std::move(token);
  core.document = std::make_shared<const PageDocument>(
      page_document(text_of(message, "href"), text_of(message, "origin")));
}

// The committed document when the call carries its token; null for a call of any other
// document, such as one that ran in the top frame before the latest load committed.
const PageDocument* calling_document(const WindowCore& core, JSCValue* message) {
  if (!core.document || text_of(message, "document") != core.document_token) return nullptr;
  return core.document.get();
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto& core = *static_cast<WindowCore*>(data);
  App::Impl& app = *core.app;

  // Admission decides by the call field, the calling document and the window.
  const std::string& key = app.config.invoke_key;
  std::optional<std::string> sent = string_field(message, "call");
  if (!sent || !carries_key(*sent, key)) {  // a message without the key is read no further
    drop_keyless_call(core, reply);
    return TRUE;
  }
  std::string command = std::move(*sent);
  if (is_announcement(message, command, key)) {
    announce(core, message);
    return TRUE;  // answered with undefined when the reply goes
  }
  const Admission verdict = admit_call(CallToAdmit{.call = command,
                                                   .document = calling_document(core, message),
                                                   .window_label = core.label,
                                                   .webview_label = core.label},
                                       key, app.config.admission, app.admission_mutex);
  if (verdict == Admission::Dropped) {
    drop_keyless_call(core, reply);
    return TRUE;
  }
  command.erase(0, key.size());
  if (verdict == Admission::Refused) {
    reply_error(reply, not_allowed_text(command));
    return TRUE;
  }

  // Admitted: a stock area, or the dispatcher.
  Resolver resolver(std::make_shared<WebKitReplySink>(app, reply, jsc_value_get_context(message)),
                    command);
  Invoke call{
      .command = std::move(command),
      .payload = Payload::from_message(message, key),
      .window = Window(core.shared_from_this()),
      .webview_label = core.label,
      .document = core.document,
      .app = app.owner,
      .resolver = std::move(resolver),
  };
  if (std::string_view(call.command).starts_with(stock_command_prefix)) {
    std::string_view rest = std::string_view(call.command).substr(stock_command_prefix.size());
    const auto bar = rest.find('|');
    const std::string_view area = rest.substr(0, bar);
    const std::string_view name = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
    run_stock_command(area, name, call);
    return TRUE;
  }
  if (!app.invoke_handler || !app.invoke_handler(call))
    call.resolver.reject(not_found_text(call.command));
  return TRUE;
}

// A new document in the top frame: it is known once it announces itself, and the old one's
// handlers, held replies and resources went with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& core = *static_cast<WindowCore*>(data);
  core.document.reset();
  core.document_token.clear();
  core.listeners.clear();
  core.keyless = {};
  core.resources.clear();
}

}  // namespace

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Payload::Page {
  Page(JSCValue* m, std::string_view marker)
      : message(JSC_VALUE(g_object_ref(m))), bytes_marker(marker) {}
  ~Page() {
    if (on_main_thread()) {
      release(message, args);
    } else {
      // JavaScript values are let go where they were made.
      post_to_main([m = message, a = args] { release(m, a); });
    }
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  static void release(JSCValue* m, JSCValue* a) {
    if (a != nullptr) g_object_unref(a);
    g_object_unref(m);
  }

  std::expected<Json, std::string> convert(JSCValue* value) {
    return json_from_js(value, budget, bytes_marker);
  }

  JSCValue* message;
  JSCValue* args = nullptr;       // the "payload" member, once read
  std::optional<Json> converted;  // all of it, once read whole
  // Shared by every read of the call's arguments.
  ValueBudget budget;
  std::string bytes_marker;
};

Payload Payload::from_message(JSCValue* message, std::string_view bytes_marker) {
  Payload payload;
  payload.value_ = std::make_shared<Page>(message, bytes_marker);
  return payload;
}

std::expected<Payload::Page*, std::string> Payload::page() const {
  auto* held = std::get_if<std::shared_ptr<Page>>(&value_);
  if (held == nullptr) return nullptr;
  if (!on_main_thread()) return std::unexpected(std::string("arguments read off the main thread"));
  Page& page = **held;
  if (page.args != nullptr) return &page;
  auto args = property(page.message, "payload");
  if (auto exception = take_exception(page.message)) return std::unexpected(*exception);
  if (!jsc_value_is_undefined(args.get())) {
    page.args = args.release();
    return &page;
  }
  auto sent = property(page.message, "bytes");
  if (auto exception = take_exception(page.message)) return std::unexpected(*exception);
  if (!jsc_value_is_string(sent.get())) {
    value_ = Json::object();  // a call without arguments
    return nullptr;
  }
  auto data = bytes_from_latin1(sent.get());
  if (!data) return std::unexpected(data.error());
  if (data->size() > page.budget.bytes) return std::unexpected(too_many_bytes_text());
  value_ = Bytes{std::move(*data)};
  return nullptr;
}

const std::string* Payload::bytes() const {
  if (!page()) return nullptr;
  const Bytes* b = std::get_if<Bytes>(&value_);
  return b != nullptr ? &b->data : nullptr;
}

std::expected<const Json*, std::string> Payload::value() const {
  auto held = page();
  if (!held) return std::unexpected(held.error());
  if (Page* page = *held) {
    if (!page->converted) {
      auto json = page->convert(page->args);
      if (!json) return std::unexpected(json.error());
      page->converted = std::move(*json);
    }
    return &*page->converted;
  }
  if (const Json* json = std::get_if<Json>(&value_)) return json;
  return std::unexpected(std::string("the call carries bytes, not a value"));
}

std::expected<std::optional<Json>, std::string> Payload::member(std::string_view key) const {
  auto held = page();
  if (!held) return std::unexpected(held.error());
  Page* page = *held;
  if (page == nullptr || page->converted) {
    auto whole = value();
    if (!whole) return std::unexpected(whole.error());
    const Json& json = **whole;
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end()) return std::nullopt;
    return *it;
  }
  // Only the member asked for is converted: an argument that nobody reads costs nothing.
  JSCValue* object = page->args;
  if (!jsc_value_is_object(object) || jsc_value_is_array(object) || jsc_value_is_function(object))
    return std::nullopt;
  const std::string name(key);
  auto member = adopt(jsc_value_object_get_property(object, name.c_str()));
  if (auto exception = take_exception(object)) return std::unexpected(*exception);
  if (jsc_value_is_undefined(member.get())) return std::nullopt;
  auto json = page->convert(member.get());
  if (!json) return std::unexpected(json.error());
  return std::move(*json);
}

std::expected<void, std::string> Payload::materialize() {
  auto held = page();
  if (!held) return std::unexpected(held.error());
  if (*held == nullptr) return {};
  auto whole = value();
  if (!whole) return std::unexpected(whole.error());
  Json json = std::move(*(*held)->converted);
  value_ = std::move(json);
  return {};
}

Resolver& Resolver::operator=(Resolver&& other) noexcept {
  if (this != &other) {
    if (pending()) reject("Command " + command_ + " gave no answer");
    sink_ = std::move(other.sink_);
    command_ = std::move(other.command_);
  }
  return *this;
}

Resolver::~Resolver() {
  if (pending()) reject("Command " + command_ + " gave no answer");
}

void Resolver::respond(Answer answer) {
  if (!sink_) return;
  auto sink = std::move(sink_);
  sink_.reset();
  if (on_main_thread()) {
    sink->deliver(std::move(answer));
    return;
  }
  // Released on the main thread too, after its answer.
  post_to_main([sink = std::move(sink), answer = std::move(answer)]() mutable {
    sink->deliver(std::move(answer));
    sink.reset();
  });
}

std::vector<InitScript> internal_scripts(const AppConfig& config) {
  if (config.invoke_key.empty()) return {};
  const Json bounds = {
      {"handler", handler_name},
      {"values", max_payload_values},
      {"bytes", max_payload_bytes},
      {"depth", max_payload_depth},
      {"tooDeep", too_deep_text()},
      {"tooManyValues", too_many_values_text()},
      {"tooManyBytes", too_many_bytes_text()},
      {"threw", threw_text},
      {"notPosted", "the command channel could not post the call: "},
  };
  std::string source(channel_script());
  source += "(" + js_string(config.invoke_key) + ", " + json_text(bounds) + ");\n";
  return {InitScript{std::move(source), true}};
}

std::shared_ptr<const PageDocument> top_document(WebKitWebView* webview) {
  const auto* core = static_cast<const WindowCore*>(g_object_get_data(G_OBJECT(webview), core_key));
  return core != nullptr ? core->document : nullptr;
}

void connect_channel(WindowCore& core) {
  WebKitUserContentManager* content = core.content.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  core.on_invoke = SignalConnection(
      content, g_signal_connect(content, signal.c_str(), G_CALLBACK(on_invoke), &core));
  WebKitWebView* view = core.webview.get();
  g_object_set_data(G_OBJECT(view), core_key, &core);
  core.on_load = SignalConnection(
      view, g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &core));
}

void disconnect_channel(WindowCore& core) {
  core.on_invoke.disconnect();
  core.on_load.disconnect();
  if (core.webview) g_object_set_data(G_OBJECT(core.webview.get()), core_key, nullptr);
}

}  // namespace vumak::shell
