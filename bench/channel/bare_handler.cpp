// The baseline of the channel benchmark: a bare WebKitGTK webview whose page posts each call to
// a script message handler with reply ("bare"), which takes the command name out of the message
// (as any handler must, to know what to do) and answers at once. With --read-args it also
// takes the `data` argument's text out, as a handler that uses its argument does.
// Usage: bare_handler [--read-args] URL
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool read_args = false;

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCValue* cmd = jsc_value_object_get_property(message, "cmd");
  char* name = jsc_value_to_string(cmd);
  if (read_args) {
    JSCValue* payload = jsc_value_object_get_property(message, "payload");
    if (jsc_value_is_object(payload)) {
      JSCValue* data = jsc_value_object_get_property(payload, "data");
      if (jsc_value_is_string(data)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(data);
        std::string copy(static_cast<const char*>(g_bytes_get_data(bytes, nullptr)),
                         g_bytes_get_size(bytes));
        g_bytes_unref(bytes);
      }
      g_object_unref(data);
    }
    g_object_unref(payload);
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), "1.0.0");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(name);
  g_object_unref(cmd);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc == 3 && std::strcmp(argv[1], "--read-args") == 0) {
    read_args = true;
    first = 2;
  }
  if (argc != first + 1) {
    std::fprintf(stderr, "usage: %s [--read-args] URL\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[first]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
