#include "platform/gtk/page_calls.hpp"

#include <corvalen/base/utf8.hpp>

#include <atomic>
#include <string_view>

namespace corvalen::desktop::gtk {
namespace {

// The reply travels as the text of a refusal: that way of answering needs
// only a C string, so nothing of the page's script engine is held while the
// command runs. A late reply that drops the last hold on a script context
// tears its engine down under WebKit, and an engine of our own breaks
// WebKit's allocator when a page reloads. The page bridge knows the mark and
// turns the text back into the call's value or its error.
constexpr char kReplyMark = '\x1e';

// What WebKit reads whole: well-formed UTF-8 without a NUL byte, as
// g_utf8_validate judges, but checked eight ASCII bytes at a time, since a
// reply can run to megabytes and is checked on the main thread.
bool takes_as_is(std::string_view text) {
  return text.find('\0') == std::string_view::npos && base::is_valid_utf8(text);
}

class GtkReply final : public Reply {
 public:
  explicit GtkReply(WebKitScriptMessageReply* reply)
      : reply_(webkit_script_message_reply_ref(reply)) {}

  ~GtkReply() override {
    if (!sent_.exchange(true)) release(reply_, std::nullopt);
  }

  void send(bool ok, std::string json) override {
    if (sent_.exchange(true)) return;
    // The mark goes in front in place: a delete's list of every message left
    // runs to megabytes, and a second string would hold it all again.
    const char mark[] = {kReplyMark, ok ? '1' : '0'};
    json.insert(0, mark, sizeof mark);
    release(reply_, std::move(json));
  }

 private:
  // WebKit's objects are touched on the main thread only. A reply to a page
  // that has gone reaches no promise; WebKit lets it fall.
  static void release(WebKitScriptMessageReply* reply, std::optional<std::string> text) {
    invoke_on_main([reply, text = std::move(text)] {
      if (!text) {
        webkit_script_message_reply_return_error_message(reply, "The host dropped the call.");
      } else if (takes_as_is(*text)) {
        webkit_script_message_reply_return_error_message(reply, text->c_str());
      } else {
        // WebKit reads the text as UTF-8 and would lose it whole otherwise.
        gchar* valid = g_utf8_make_valid(text->data(), static_cast<gssize>(text->size()));
        webkit_script_message_reply_return_error_message(reply, valid);
        g_free(valid);
      }
      webkit_script_message_reply_unref(reply);
    });
  }

  WebKitScriptMessageReply* reply_;
  std::atomic<bool> sent_{false};
};

}  // namespace

void invoke_on_main(std::function<void()> task, int priority) {
  g_main_context_invoke_full(
      nullptr, priority,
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

std::shared_ptr<Reply> make_page_reply(WebKitScriptMessageReply* reply) {
  return std::make_shared<GtkReply>(reply);
}

}  // namespace corvalen::desktop::gtk
