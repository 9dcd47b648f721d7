#pragma once
// What the command layer and the window-event handler may ask of the host that
// shows the pages, one interface per concern. Plain C++: the composition root
// (app/) implements them over the GTK backend, tests with a recorder.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <corvalen/base/error.hpp>

#include "shell/chosen_files.hpp"

namespace corvalen::bridge {
class BridgeService;
}
namespace corvalen::report {
class CaptureBackend;
}

namespace corvalen::desktop {

class EventHub;
class Managed;
namespace platform {
class Desktop;
class MediaEngine;
}  // namespace platform

// The threads work runs on.
class HostThreads {
 public:
  virtual ~HostThreads() = default;

  // Runs `task` on the event loop's thread.
  virtual void post_to_main(std::function<void()> task) = 0;

  // Runs `task` on the async runtime, created on the first call.
  virtual void spawn(std::function<void()> task) = 0;

  // Runs `task` on the one command thread, after every task posted there
  // before it: commands that touch the disk or the database keep their order
  // and never hold up a window.
  virtual void run_on_command_thread(std::function<void()> task) = 0;

  // Ends the event loop; the process exits with `code`.
  virtual void exit(int code) = 0;
};

// What the host keeps for the whole run.
class HostState {
 public:
  virtual ~HostState() = default;

  // The state directory the program was started with; the error's message is
  // the text a command is refused with. May be called from any thread.
  virtual Result<std::filesystem::path> state_dir() = 0;

  // The application-wide managed-connection table.
  virtual Managed& managed() = 0;

  // The files the user picked in the open chooser this run. May be called
  // from any thread.
  virtual ChosenFiles& chosen_files() = 0;

  // The process's device bridge: its slot stays empty until the pages start
  // it. Actions it hands to the pages arrive through emit().
  virtual bridge::BridgeService& bridge() = 0;

  // Pictures of the program's own windows for reports; none where the host
  // cannot take them. May be called from any thread.
  virtual std::shared_ptr<report::CaptureBackend> report_capture() { return nullptr; }

  // The voice media engine, made on first use; its events go to the pages as
  // "media://event". The error is the sentence saying why voice cannot run
  // here. May be called from any thread.
  virtual Result<platform::MediaEngine*> media_engine() {
    return fail(ErrorCode::Unavailable, "Voice is not available in this program.");
  }
};

// Events to the pages.
class HostEvents {
 public:
  virtual ~HostEvents() = default;

  // Sends an event to every page that listens to it; the payload is compact
  // JSON text. Events to one page arrive in the order they were emitted. May
  // be called from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // Which pages listen to which events; emit() delivers through it. Used on
  // the event loop's thread.
  virtual EventHub& event_hub() = 0;
};

// The desktop's windows, file chooser, notifications, global shortcuts and the
// default programs that open files. Used on the event loop's thread, except
// the opener, which any thread may use.
class HostDesktop {
 public:
  virtual ~HostDesktop() = default;
  virtual platform::Desktop& desktop() = 0;
};

// The whole host, as the dispatcher and the page router hold it; a command body
// takes only the concern or service it uses (see commands/arguments.hpp).
class Host : public HostThreads, public HostState, public HostEvents, public HostDesktop {};

// The calling window, as the host supplies it to commands that ask for it.
struct CallingWindow {
  std::string label;
};

}  // namespace corvalen::desktop
