#pragma once
// One call from a page, as the host hands it on: a program command or a
// host-service command ("plugin:<service>|<command>").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::desktop {

// Answers the page's pending call exactly once. `ok` resolves the page's
// promise with the JSON value, otherwise it is rejected with it (always a JSON
// string then). May be called from any thread; the host delivers on its own.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void send(bool ok, std::string json) = 0;
};

struct PageCall {
  std::string name;
  // JSON text of the arguments, or the raw bytes the page sent instead.
  std::string args_json = "{}";
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string window;          // label of the calling window
  bool from_own_page = false;  // main frame of a page served from our own origin
  std::shared_ptr<Reply> reply;
};

}  // namespace corvalen::desktop
