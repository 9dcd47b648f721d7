/*
 * Keeps a map from event to window to registration ids and uses it to decide which pages get an
 * event. Listening adds an id; unlistening and forgetting a window remove ids and drop the levels
 * left empty, so finding a window under an event means it holds at least one registration. Both
 * ways of emitting rely on that and hand the payload to the deliver function given at
 * construction.
 */
#include "shell/event_hub.hpp"

namespace corvalen::desktop {

std::uint64_t EventHub::listen(std::string_view window, std::string_view event) {
  // One counter serves all windows and events, so an id is not given out again after it is
  // removed.
  const std::uint64_t id = next_id_++;
  auto entry = listeners_.find(event);
  if (entry == listeners_.end()) entry = listeners_.try_emplace(std::string(event)).first;
  auto windows = entry->second.find(window);
  if (windows == entry->second.end()) {
    windows = entry->second.try_emplace(std::string(window)).first;
  }
  windows->second.insert(id);
  return id;
}

void EventHub::unlisten(std::string_view window, std::string_view event, std::uint64_t id) {
  const auto entry = listeners_.find(event);
  if (entry == listeners_.end()) return;
  const auto windows = entry->second.find(window);
  if (windows == entry->second.end()) return;
  windows->second.erase(id);
  // The inner level goes first, because `windows` points into the map that the next line may
  // destroy.
  if (windows->second.empty()) entry->second.erase(windows);
  if (entry->second.empty()) listeners_.erase(entry);
}

void EventHub::forget(std::string_view window) {
  for (auto entry = listeners_.begin(); entry != listeners_.end();) {
    if (const auto found = entry->second.find(window); found != entry->second.end()) {
      entry->second.erase(found);
    }
    // erase returns the following entry; stepping on from an erased one would be undefined.
    entry = entry->second.empty() ? listeners_.erase(entry) : std::next(entry);
  }
}

bool EventHub::listens(std::string_view window, std::string_view event) const {
  const auto entry = listeners_.find(event);
  return entry != listeners_.end() && entry->second.contains(window);
}

void EventHub::emit(std::string_view event, const std::string& payload_json) {
  const auto entry = listeners_.find(event);
  if (entry == listeners_.end()) return;
  // Copy the labels first: a delivery may run a page's code that listens or
  // unlistens and so changes the map.
  std::vector<std::string> windows;
  for (const auto& [window, ids] : entry->second) windows.push_back(window);
  // A window that stops listening during an earlier delivery still gets this event, as its label
  // was already copied.
  for (const auto& window : windows) deliver_(window, event, payload_json);
}

void EventHub::emit_to(std::string_view window, std::string_view event,
                       const std::string& payload_json) {
  if (listens(window, event)) deliver_(window, event, payload_json);
}

}  // namespace corvalen::desktop
