#include "app/program_host.hpp"

#include <corvalen/bridge-listener/service.hpp>

#include "context/app_config.hpp"

namespace corvalen::desktop {

ProgramHost::ProgramHost(gtk::GtkHost& backend, std::filesystem::path state_dir)
    : backend_(backend),
      state_dir_(std::move(state_dir)),
      hub_([&backend](std::string_view label, std::string_view event, const std::string& payload) {
        backend.deliver(label, event, payload);
      }),
      desktop_(backend.make_desktop()),
      overlay_(backend.make_overlay_platform(desktop_->shortcuts()),
               [this](std::string_view event, std::string payload) {
                 emit(event, std::move(payload));
               }) {
  // A page that gives way to another stops listening; the new one registers
  // anew, and its calls come after this news.
  backend_.set_page_left_handler([this](std::string_view label) { hub_.forget(label); });
}

ProgramHost::~ProgramHost() = default;

void ProgramHost::emit(std::string_view event, std::string payload_json) {
  gtk::post_to_main([this, event = std::string(event), payload = std::move(payload_json)] {
    hub_.emit(event, payload);
  });
}

bridge::BridgeService& ProgramHost::bridge() {
  std::call_once(bridge_once_, [this] {
    bridge::BridgeOptions options;
    options.state_dir = state_dir_;
    // WebKit sends the pages' own origin, the custom scheme's, with their
    // WebSocket handshakes.
    options.allowed_origins = {std::string(kPagesOrigin)};
    // emit() hands the event to the main loop, which delivers it to the pages.
    options.emit = [this](std::string_view event, std::string payload) {
      emit(event, std::move(payload));
      return true;
    };
    bridge_ = std::make_unique<bridge::BridgeService>(std::move(options));
  });
  return *bridge_;
}

std::shared_ptr<report::CaptureBackend> ProgramHost::report_capture() {
  std::call_once(capture_once_, [this] { capture_ = backend_.make_report_capture(); });
  return capture_;
}

}  // namespace corvalen::desktop
