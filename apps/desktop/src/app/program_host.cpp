#include "app/program_host.hpp"

#include <corvalen/bridge-listener/service.hpp>

#include "context/app_config.hpp"

namespace corvalen::desktop {

ProgramHost::ProgramHost(gtk::GtkHost& backend, std::filesystem::path state_dir,
                         platform::MediaEngineFactory media_factory)
    : backend_(backend),
      state_dir_(std::move(state_dir)),
      hub_([&backend](std::string_view label, std::string_view event, const std::string& payload) {
        backend.deliver(label, event, payload);
      }),
      desktop_(backend.make_desktop()),
      overlay_(
          backend.make_overlay_platform(desktop_->shortcuts()),
          [this](std::string_view event, std::string payload) { emit(event, std::move(payload)); }),
      media_factory_(std::move(media_factory)) {
  // A page that gives way to another stops listening; the new one registers
  // anew, and its calls come after this news.
  backend_.set_page_left_handler([this](std::string_view label) { hub_.forget(label); });
}

// The media engine goes first: its last events must not reach services that
// are already half gone.
ProgramHost::~ProgramHost() {
  if (media_) media_->reset();
}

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

Result<platform::MediaEngine*> ProgramHost::media_engine() {
  std::call_once(media_once_, [this] {
    if (!media_factory_) return;
    media_ =
        media_factory_([this](std::string payload) { emit("media://event", std::move(payload)); });
  });
  if (!media_) return std::unexpected(media_.error());
  return media_->get();
}

}  // namespace corvalen::desktop
