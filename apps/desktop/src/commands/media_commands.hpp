#pragma once
// The voice media engine's commands: each checks its arguments (the
// dispatcher) and calls one operation of the host's engine, which a body
// takes as `MediaEngine&` after its JSON parameters; a refusal's sentence,
// and the host's sentence when there is no engine, is the page's rejection
// text. Calls that wait for the engine run
// on the async runtime and answer when it has done, never on the window's
// thread; what happens later reaches the pages as "media://event".
#include <corvalen/json/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.hpp"
#include "platform/media_engine.hpp"

namespace corvalen::desktop::commands {

using platform::MediaEngine;

// The host's engine, handed to a body that takes it; a call is refused with
// the host's sentence when there is none. Put it after the JSON parameters,
// so that a call with bad arguments makes no engine.
template <>
inline constexpr bool kHostSupplied<MediaEngine> = true;

template <class P>
requires std::same_as<Plain<P>, MediaEngine> && std::is_lvalue_reference_v<P>
struct Argument<P> {
  using Held = MediaEngine*;
  static Held decode(ArgumentState& state, std::string_view) {
    if (state.failure) return nullptr;
    auto engine = state.host.media_engine();
    if (!engine) {
      state.failure = std::move(engine.error().message);
      return nullptr;
    }
    return *engine;
  }
  static MediaEngine& pass(Held& held) { return *held; }
};

// Whether voice can run here, and the sentence saying why not.
struct MediaStatus {
  bool available = false;
  std::string message;
};

// A session description as the pages hand it over and receive it.
struct DescriptionRecord {
  std::string type;
  std::string sdp;
};

struct LevelRecord {
  std::string track;
  double level = 0;  // dBFS over the last 20 ms
  double peak = 0;
};

MediaStatus media_status(HostState& host);
Result<std::string> media_create_peer(std::vector<platform::IceServer> ice_servers,
                                      std::optional<std::string> ice_transport_policy,
                                      MediaEngine& engine);
void media_create_offer(std::string peer, MediaEngine& engine,
                        Answering<DescriptionRecord> responder);
// The connection's statistics report: a JSON array of objects.
void media_get_stats(std::string peer, MediaEngine& engine, Answering<json::Value> responder);
void media_create_answer(std::string peer, MediaEngine& engine,
                         Answering<DescriptionRecord> responder);
void media_set_local_description(std::string peer, std::string type, std::string sdp,
                                 MediaEngine& engine, Answering<void> responder);
void media_set_remote_description(std::string peer, std::string type, std::string sdp,
                                  MediaEngine& engine, Answering<void> responder);
Result<void> media_add_ice_candidate(std::string peer, std::string candidate,
                                     std::optional<std::string> sdp_mid,
                                     std::optional<std::uint32_t> sdp_mline_index,
                                     MediaEngine& engine);
Result<std::string> media_add_track(std::string peer, std::string track, std::string stream_id,
                                    MediaEngine& engine);
Result<std::string> media_add_receiver(std::string peer, MediaEngine& engine);
Result<void> media_remove_track(std::string peer, std::string sender, MediaEngine& engine);
Result<void> media_replace_track(std::string peer, std::string sender, std::string track,
                                 MediaEngine& engine);
Result<std::string> media_create_data_channel(std::string peer, std::string label,
                                              std::optional<bool> ordered,
                                              std::optional<std::uint32_t> max_retransmits,
                                              std::optional<std::uint32_t> max_packet_life_time,
                                              std::optional<std::string> protocol,
                                              std::optional<bool> negotiated,
                                              std::optional<std::uint16_t> id, MediaEngine& engine);
Result<void> media_send(std::string channel, std::string data, bool binary, MediaEngine& engine);
Result<void> media_close_channel(std::string channel, MediaEngine& engine);
Result<void> media_close_peer(std::string peer, MediaEngine& engine);
Result<std::string> media_open_microphone(std::optional<std::string> device_id,
                                          std::optional<bool> echo_cancellation,
                                          std::optional<bool> noise_suppression,
                                          std::optional<bool> auto_gain_control,
                                          MediaEngine& engine);
Result<void> media_set_track_enabled(std::string track, bool enabled, MediaEngine& engine);
Result<void> media_stop_track(std::string track, MediaEngine& engine);
Result<void> media_set_volume(std::string track, double gain, MediaEngine& engine);
Result<void> media_set_output_device(std::string device_id, MediaEngine& engine);
Result<void> media_set_encoding(std::string track, std::uint32_t bitrate, bool fec, bool dtx,
                                MediaEngine& engine);
Result<std::vector<platform::AudioDevice>> media_devices(MediaEngine& engine);
Result<std::vector<LevelRecord>> media_levels(MediaEngine& engine);

}  // namespace corvalen::desktop::commands

template <>
struct corvalen::json::Record<corvalen::desktop::platform::IceServer> {
  using T = corvalen::desktop::platform::IceServer;
  static constexpr std::string_view name = "IceServer";
  static constexpr auto fields = std::tuple{
      required("urls", &T::urls),
      defaulted("username", &T::username),
      defaulted("credential", &T::credential),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::platform::AudioDevice> {
  using T = corvalen::desktop::platform::AudioDevice;
  static constexpr std::string_view name = "AudioDevice";
  static constexpr auto fields = std::tuple{
      required("deviceId", &T::device_id),
      required("kind", &T::kind),
      required("label", &T::label),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::commands::MediaStatus> {
  using T = corvalen::desktop::commands::MediaStatus;
  static constexpr std::string_view name = "MediaStatus";
  static constexpr auto fields = std::tuple{
      required("available", &T::available),
      required("message", &T::message),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::commands::DescriptionRecord> {
  using T = corvalen::desktop::commands::DescriptionRecord;
  static constexpr std::string_view name = "SessionDescription";
  static constexpr auto fields = std::tuple{
      required("type", &T::type),
      required("sdp", &T::sdp),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::commands::LevelRecord> {
  using T = corvalen::desktop::commands::LevelRecord;
  static constexpr std::string_view name = "TrackLevel";
  static constexpr auto fields = std::tuple{
      required("track", &T::track),
      required("level", &T::level),
      required("peak", &T::peak),
  };
};
