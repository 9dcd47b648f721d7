#include "platform/gtk/page_calls.hpp"

#include <atomic>

namespace corvalen::desktop::gtk {
namespace {

class GtkReply final : public Reply {
 public:
  GtkReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~GtkReply() override {
    if (!sent_.exchange(true)) release(reply_, context_, std::nullopt);
  }

  void send(bool ok, std::string json) override {
    if (sent_.exchange(true)) return;
    release(reply_, context_, (ok ? "1" : "0") + json);
  }

 private:
  // WebKit's objects are touched on the main thread only.
  static void release(WebKitScriptMessageReply* reply, JSCContext* context,
                      std::optional<std::string> text) {
    invoke_on_main([reply, context, text = std::move(text)] {
      if (text) {
        JSCValue* value = jsc_value_new_string(context, text->c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, "The host dropped the call.");
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> sent_{false};
};

}  // namespace

void invoke_on_main(std::function<void()> task) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  JSCValue* property = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (property && jsc_value_is_string(property)) {
    gchar* text = jsc_value_to_string(property);
    out = text;
    g_free(text);
  }
  if (property) g_object_unref(property);
  return out;
}

std::shared_ptr<Reply> make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::make_shared<GtkReply>(reply, context);
}

}  // namespace corvalen::desktop::gtk
