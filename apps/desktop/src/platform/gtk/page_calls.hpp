#pragma once
// The page side of a command call: reading the message a page posted and
// answering its promise, from whichever thread the command finished on.
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/command_call.hpp"

namespace corvalen::desktop::gtk {

// Runs `task` on the GTK main loop, whichever thread asks; a higher priority
// (a lower number) runs it ahead of the loop's ordinary work.
void invoke_on_main(std::function<void()> task, int priority = G_PRIORITY_DEFAULT);

// A text property of a message object, if it has one.
std::optional<std::string> string_property(JSCValue* object, const char* name);

// The reply to one page call. The page's promise is refused with a text
// marked for the page bridge: "1" or "0" followed by the JSON text, which
// the bridge turns into the call's value or error. A reply dropped unsent
// rejects the promise without the mark.
std::shared_ptr<Reply> make_page_reply(WebKitScriptMessageReply* reply);

}  // namespace corvalen::desktop::gtk
