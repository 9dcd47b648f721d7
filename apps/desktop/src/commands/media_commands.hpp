#pragma once
// The voice media engine's commands: each checks its arguments (the
// dispatcher) and calls one operation of the host's engine; a refusal's
// sentence is the page's rejection text. Calls that wait for the engine run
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

MediaStatus media_status(Host& host);
Result<std::string> media_create_peer(Host& host, std::vector<platform::IceServer> ice_servers,
                                      std::optional<std::string> ice_transport_policy);
// Answers: DescriptionRecord
void media_create_offer(Host& host, std::string peer, Responder responder);
// The connection's statistics report: a JSON array of objects.
// Answers: json::Value
void media_get_stats(Host& host, std::string peer, Responder responder);
// Answers: DescriptionRecord
void media_create_answer(Host& host, std::string peer, Responder responder);
// Answers: void
void media_set_local_description(Host& host, std::string peer, std::string type, std::string sdp,
                                 Responder responder);
// Answers: void
void media_set_remote_description(Host& host, std::string peer, std::string type, std::string sdp,
                                  Responder responder);
Result<void> media_add_ice_candidate(Host& host, std::string peer, std::string candidate,
                                     std::optional<std::string> sdp_mid,
                                     std::optional<std::uint32_t> sdp_mline_index);
Result<std::string> media_add_track(Host& host, std::string peer, std::string track,
                                    std::string stream_id);
Result<std::string> media_add_receiver(Host& host, std::string peer);
Result<void> media_remove_track(Host& host, std::string peer, std::string sender);
Result<void> media_replace_track(Host& host, std::string peer, std::string sender,
                                 std::string track);
Result<std::string> media_create_data_channel(Host& host, std::string peer, std::string label,
                                              std::optional<bool> ordered,
                                              std::optional<std::uint32_t> max_retransmits,
                                              std::optional<std::uint32_t> max_packet_life_time,
                                              std::optional<std::string> protocol,
                                              std::optional<bool> negotiated,
                                              std::optional<std::uint16_t> id);
Result<void> media_send(Host& host, std::string channel, std::string data, bool binary);
Result<void> media_close_channel(Host& host, std::string channel);
Result<void> media_close_peer(Host& host, std::string peer);
Result<std::string> media_open_microphone(Host& host, std::optional<std::string> device_id,
                                          std::optional<bool> echo_cancellation,
                                          std::optional<bool> noise_suppression,
                                          std::optional<bool> auto_gain_control);
Result<void> media_set_track_enabled(Host& host, std::string track, bool enabled);
Result<void> media_stop_track(Host& host, std::string track);
Result<void> media_set_volume(Host& host, std::string track, double gain);
Result<void> media_set_output_device(Host& host, std::string device_id);
Result<void> media_set_encoding(Host& host, std::string track, std::uint32_t bitrate, bool fec,
                                bool dtx);
Result<std::vector<platform::AudioDevice>> media_devices(Host& host);
Result<std::vector<LevelRecord>> media_levels(Host& host);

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
