// The invoke channel: the page side's message handler, admission in its fixed order, and the
// answers.
#include "vumak/shell/channel.h"

#include <cstdio>

#include "app_impl.h"
#include "js_value.h"
#include "vumak/shell/local_scheme.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

// The script message handler that the channel script posts to.
constexpr const char* handler_name = "invoke";

constexpr std::string_view stock_prefix = "plugin:";

// Answers one WebKit reply; made and released on the main thread only.
class WebKitReplySink final : public ReplySink {
 public:
  WebKitReplySink(App::Impl& app, WebKitScriptMessageReply* reply)
      : app_(app), alive_(app.alive), reply_(webkit_script_message_reply_ref(reply)) {}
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
    auto value = adopt(js_from_json(app_.answer_context(), *answer));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  App::Impl& app_;
  std::shared_ptr<bool> alive_;
  WebKitScriptMessageReply* reply_;
};

// A JavaScript string literal.
std::string js_string(std::string_view text) { return json_text(Json(std::string(text))); }

GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  return adopt(jsc_value_object_get_property(object, name));
}

bool same_key(JSCValue* message, const std::string& key) {
  if (key.empty() || !jsc_value_is_object(message)) return false;
  auto sent = property(message, "key");
  if (!jsc_value_is_string(sent.get())) return false;
  char* text = jsc_value_to_string(sent.get());
  const std::string_view given(text != nullptr ? text : "");
  // Compared in full whatever the first difference, so timing tells nothing of the key.
  unsigned char diff = given.size() == key.size() ? 0 : 1;
  for (std::size_t i = 0; i < given.size() && i < key.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  g_free(text);
  return diff == 0;
}

std::expected<Payload, std::string> read_payload(JSCValue* message) {
  auto bytes = property(message, "bytes");
  if (jsc_value_is_string(bytes.get())) {
    auto data = bytes_from_latin1(bytes.get());
    if (!data) return std::unexpected(data.error());
    return Payload::from_bytes(std::move(*data));
  }
  auto args = property(message, "payload");
  if (jsc_value_is_undefined(args.get())) return Payload();
  auto json = json_from_js(args.get());
  if (!json) return std::unexpected(json.error());
  return Payload::from_json(std::move(*json));
}

void reply_error(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message,
                   WebKitScriptMessageReply* reply, gpointer data) {
  auto& core = *static_cast<WindowCore*>(data);
  App::Impl& app = *core.app;

  // 1. The call's origin: the document that runs in the top frame.
  const bool local = core.page_local;
  const url::Url* page = local || !core.page_url ? nullptr : &*core.page_url;

  // 2. This run's key, or no answer at all.
  if (!same_key(message, app.config.invoke_key)) {
    std::fputs("invoke channel: dropped a call that lacks this run's invoke key\n", stderr);
    core.held_replies.emplace_back(reply);
    return TRUE;
  }
  auto name_value = property(message, "cmd");
  if (!jsc_value_is_string(name_value.get())) {
    reply_error(reply, "invalid invoke message: no command name");
    return TRUE;
  }
  char* name_text = jsc_value_to_string(name_value.get());
  std::string command(name_text != nullptr ? name_text : "");
  g_free(name_text);

  // 3-5. The program's grants, under the admission lock.
  bool admitted = false;
  {
    std::lock_guard lock(app.admission_mutex);
    if (app.config.admission) {
      admitted = app.config.admission(AdmissionRequest{
          .command = command,
          .window_label = core.label,
          .webview_label = core.label,
          .local = local,
          .page = page,
      });
    }
  }
  if (!admitted) {
    reply_error(reply, not_allowed_text(command));
    return TRUE;
  }

  // 6. A stock area, or the dispatcher.
  auto payload = read_payload(message);
  if (!payload) {
    reply_error(reply, payload.error());
    return TRUE;
  }
  Invoke call{
      .command = command,
      .payload = std::move(*payload),
      .window = Window(core.shared_from_this()),
      .webview_label = core.label,
      .app = app.owner,
      .resolver = Resolver(std::make_shared<WebKitReplySink>(app, reply), command),
  };
  if (std::string_view(command).starts_with(stock_prefix)) {
    std::string_view rest = std::string_view(command).substr(stock_prefix.size());
    const auto bar = rest.find('|');
    const std::string_view area = rest.substr(0, bar);
    const std::string_view name = bar == std::string_view::npos ? "" : rest.substr(bar + 1);
    run_stock_command(app, core, area, name, call);
    return TRUE;
  }
  if (!app.invoke_handler || !app.invoke_handler(call)) call.resolver.reject(not_found_text(command));
  return TRUE;
}

// The top frame's document: committed loads and the document's own address changes (history
// and fragment navigation, which happen while nothing loads).
void set_page_address(WindowCore& core, const char* uri) {
  core.page_address = uri != nullptr ? uri : "";
  auto parsed = url::parse(core.page_address);
  core.page_local = parsed && parsed->scheme == local_scheme && parsed->host == local_host;
  core.page_url = parsed ? std::optional<url::Url>(std::move(*parsed)) : std::nullopt;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& core = *static_cast<WindowCore*>(data);
  set_page_address(core, webkit_web_view_get_uri(view));
  // A new document: the old one's handlers and held replies went with it.
  core.listeners.clear();
  core.held_replies.clear();
}

void on_uri_changed(GObject* view, GParamSpec*, gpointer data) {
  // While a load is under way the address is the provisional one, not the running page's.
  if (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view))) return;
  auto& core = *static_cast<WindowCore*>(data);
  set_page_address(core, webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)));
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

JSCContext* App::Impl::answer_context() {
  if (!reply_context) reply_context = adopt(jsc_context_new());
  return reply_context.get();
}

std::vector<InitScript> internal_scripts(const AppConfig& config) {
  if (config.invoke_key.empty()) return {};
  // The key stays inside this closure; the page gets only the function that sends with it.
  std::string source = R"js((function (key) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[)js";
  source += js_string(handler_name);
  source += R"js(];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const isView = ArrayBuffer.isView;
  const fromCharCode = String.fromCharCode;
  const apply = Reflect.apply;
  function latin1(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += apply(fromCharCode, null, bytes.subarray(i, i + 0x8000));
    return text;
  }
  function reason(error) {
    return error instanceof Error ? error.message : String(error);
  }
  function send(cmd, args) {
    let message;
    if (args instanceof ArrayBuffer) {
      message = {cmd, key, bytes: latin1(new Uint8Array(args))};
    } else if (isView(args)) {
      message = {cmd, key, bytes: latin1(new Uint8Array(args.buffer, args.byteOffset, args.byteLength))};
    } else {
      message = {cmd, key, payload: args};
    }
    let sent;
    try {
      sent = post(message);
    } catch (error) {
      return Promise.reject(reason(error));
    }
    return sent.then(undefined, (error) => { throw reason(error); });
  }
  Object.defineProperty(window, '__VK_IPC__', {value: send, configurable: true});
})()js";
  source += js_string(config.invoke_key);
  source += ");\n";
  return {InitScript{std::move(source), true}};
}

void connect_channel(WindowCore& core) {
  WebKitUserContentManager* content = core.content.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  core.on_invoke = SignalConnection(
      content, g_signal_connect(content, signal.c_str(), G_CALLBACK(on_invoke), &core));
  WebKitWebView* view = core.webview.get();
  core.on_load = SignalConnection(
      view, g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &core));
  core.on_uri =
      SignalConnection(view, g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri_changed), &core));
}

}  // namespace vumak::shell
