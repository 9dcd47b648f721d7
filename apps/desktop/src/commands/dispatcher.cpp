/*
 * Finds the table entry for a page call and runs it where the entry asks: on the host's command
 * thread, on the async runtime, or at once on the caller's thread. Decoding, running the body and
 * answering all happen inside the entry's own run function.
 */
#include "commands/dispatcher.hpp"

namespace corvalen::desktop::commands {

bool Dispatcher::dispatch(CommandCall call) {
  // The search is linear and compares whole names exactly; the first match wins.
  const auto entry = std::find_if(table_.begin(), table_.end(),
                                  [&](const CommandEntry& e) { return e.name == call.name; });
  // An unknown name is left unanswered: the call is neither resolved nor rejected here, so the
  // caller must act on false.
  if (entry == table_.end()) return false;
  // This flag is tested first, so it would win if an entry had both set; the table's maker
  // functions set at most one.
  if (entry->on_command_thread) {
    // The task copies the services and the run pointer and takes over the call, so it does not
    // depend on this dispatcher or on the caller's data. The host is held by reference and must
    // outlive the task.
    host_.run_on_command_thread([&host = host_, services = services_, run = entry->run,
                                 call = std::move(call)] { run(host, services, call); });
  } else if (entry->asynchronous) {
    // Captures as above, but spawned tasks are given no order among themselves here, so one call
    // must not rely on an earlier one having finished.
    host_.spawn([&host = host_, services = services_, run = entry->run, call = std::move(call)] {
      run(host, services, call);
    });
  } else {
    // Runs before dispatch returns, so a slow body in this branch holds up the calling thread.
    entry->run(host_, services_, call);
  }
  // True means that the name was known, not that the command succeeded: a failure reaches the page
  // as a rejection, and a task handed over may not have started yet.
  return true;
}

}  // namespace corvalen::desktop::commands
