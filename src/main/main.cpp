/*
 * Starts the desktop program and runs it to its exit code. main gathers the start address, the
 * window title and the invoke key, builds the application context on a separate thread, and hands
 * all of it to the shell builder, whose application then runs. The order matters: the sign-in
 * modes come first because they may end the process, and the environment is changed before the
 * context thread is created. A failure of the key, the context, the build or the run ends in
 * fatal, which does not return.
 */
#include <pthread.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admission_policy.h"
#include "dispatcher.h"
#include "fatal.h"
#include "invoke_key.h"
#include "setup.h"
#include "signin_modes.h"
#include "start_address.h"
#include "vumak/context/app_context.h"
#include "vumak/settings.h"
#include "vumak/shell/app.h"
#include "window_title.h"

namespace {

using vumak::app::fatal;
namespace context = vumak::context;
namespace shell = vumak::shell;

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

// Before any thread exists, so nothing reads the environment meanwhile.
void set_env_switch(const char* name) {
  if (::setenv(name, "1", 1) != 0) fatal(std::string("cannot set ") + name);
}

void set_webkit_switches() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    // A variable that is already set, even to an empty text, keeps its value.
    if (std::getenv(name) == nullptr) set_env_switch(name);
  }
}

// Shared by two threads: the caller fills in `assets`, and the new thread stores `result`, which
// is empty until then.
struct ContextJob {
  context::EmbeddedAssets assets;
  std::optional<std::expected<context::AppContext, std::string>> result;
};

void* build_context(void* data) {
  auto& job = *static_cast<ContextJob*>(data);
  job.result = context::create_generated_context(job.assets);
  return nullptr;
}

// The context is built on a thread with a large stack, joined at once.
context::AppContext context_on_big_stack(context::EmbeddedAssets assets) {
  ContextJob job{assets, std::nullopt};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstacksize(&attributes, context_stack_size) != 0 ||
      pthread_create(&thread, &attributes, build_context, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  // The join has to come before `result` is read, and it keeps `job`, a local of this function,
  // alive while the thread uses it.
  pthread_join(thread, nullptr);
  // The outer optional is empty when the thread stored nothing; the inner expected holds the error
  // when creation failed.
  if (!job.result || !*job.result)
    fatal(job.result ? job.result->error() : "no application context");
  return std::move(**job.result);
}

shell::AppConfig shell_config(std::shared_ptr<const context::AppContext> ctx,
                              std::string invoke_key) {
  shell::AppConfig config;
  config.identifier = ctx->identity.identifier;
  config.use_application_id = ctx->gtk_application_id;
  if (ctx->default_window_icon) {
    const auto& icon = *ctx->default_window_icon;
    config.default_window_icon =
        shell::RgbaImage{icon.rgba, static_cast<int>(icon.width), static_cast<int>(icon.height)};
  }
  if (ctx->page_api_scripts) {
    for (auto script : *ctx->page_api_scripts) config.page_api_scripts.emplace_back(script);
  }
  // The shell owns the context through its lookup for the rest of the process.
  config.assets = [ctx](std::string_view key) { return ctx->assets.get(key); };
  config.invoke_key = std::move(invoke_key);
  config.product_name = ctx->identity.product_name;
  config.version = ctx->identity.parsed_version.to_string();
  // This pointer aims at `access` but shares ownership of the whole context, so the tables stay
  // alive for as long as the pointer is held.
  config.admission =
      vumak::app::admission_policy(std::shared_ptr<const context::AccessTables>(ctx, &ctx->access));
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);

  // The command-line sign-in modes run first, and may end the process here.
  vumak::signin::run_signin_modes(args);

  set_webkit_switches();
  std::string start_address = vumak::app::choose_start_address(args, vumak::settings::panel_url);
  std::string title(vumak::app::window_title(vumak::app::locale_env_from_process()));
  auto invoke_key = vumak::app::make_invoke_key();
  if (!invoke_key) fatal(invoke_key.error());
  vumak::app::SetupCapture capture{std::move(title), std::move(start_address)};

  auto ctx =
      std::make_shared<const context::AppContext>(context_on_big_stack(context::program_assets()));

  auto app = shell::AppBuilder(shell_config(std::move(ctx), std::move(*invoke_key)))
                 .invoke_handler(vumak::app::invoke_handler)
                 .setup([capture = std::move(capture)](shell::App& app) {
                   return vumak::app::setup_app(capture, app);
                 })
                 .build();
  const std::string failure(vumak::app::run_failure);
  if (!app) fatal(failure + ": " + app.error().message);
  auto code = (*app)->run();
  if (!code) fatal(failure + ": " + code.error().message);
  // std::exit does not unwind main, so `app` and the other locals are not destroyed.
  std::exit(*code);
}
