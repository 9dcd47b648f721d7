#pragma once
// One call from a page, as the host hands it on: a program command or a
// host-service command ("plugin:<service>|<command>").
#include <corvalen/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvalen::desktop {

// Answers the page's pending call exactly once. `ok` resolves the page's
// promise with the JSON text, otherwise it is rejected with it (always a JSON
// string then). May be called from any thread; the host delivers on its own.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void send(bool ok, std::string json) = 0;
};

using Bytes = std::vector<std::uint8_t>;

struct CommandCall {
  std::string name;
  // The JSON value the page sent (normally an object keyed by argument), or
  // the raw bytes it sent instead.
  std::variant<json::Value, Bytes> args = json::Value::object({});
  std::string window;          // label of the calling window
  bool from_own_page = false;  // main frame of a page served from our own origin
  std::shared_ptr<Reply> reply;
  // Set when the page's argument text is not JSON the reader takes (an
  // unpaired surrogate, nesting past the limit): the reader's message, without
  // its position. Every argument of the call then fails with it.
  std::optional<std::string> unreadable_args;

  void resolve(std::string json) const { reply->send(true, std::move(json)); }
  void reject(std::string_view text) const;  // as a JSON string
};

// Fills the call's arguments from the JSON text the page sent: the parsed
// value, or `unreadable_args` when the text does not read.
void read_call_args(std::string_view text, CommandCall& call);

}  // namespace corvalen::desktop
