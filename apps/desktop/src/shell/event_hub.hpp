#pragma once
// The event service's bookkeeping: which window's page listens to which event,
// and delivery to exactly those pages. Events reach each page in the order
// they were emitted. Used on the event loop's thread only.
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::desktop {

class EventHub {
 public:
  // Hands one event to one window's page; the payload is compact JSON text.
  using Deliver = std::function<void(std::string_view window, std::string_view event,
                                     const std::string& payload_json)>;

  explicit EventHub(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Each registration has its own id; a window listens to an event while it
  // holds at least one.
  std::uint64_t listen(std::string_view window, std::string_view event);
  // Unknown ids, and ids of another window or event, change nothing.
  void unlisten(std::string_view window, std::string_view event, std::uint64_t id);
  // A window whose page goes away (reload, navigation) loses its registrations.
  void forget(std::string_view window);
  bool listens(std::string_view window, std::string_view event) const;

  // To every window that listens, the emitting one included.
  void emit(std::string_view event, const std::string& payload_json);
  // To `window` only, when it listens.
  void emit_to(std::string_view window, std::string_view event, const std::string& payload_json);

 private:
  Deliver deliver_;
  std::uint64_t next_id_ = 1;
  // event -> window -> registration ids
  std::map<std::string, std::map<std::string, std::set<std::uint64_t>, std::less<>>, std::less<>>
      listeners_;
};

}  // namespace corvalen::desktop
