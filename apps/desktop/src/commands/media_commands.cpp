#include "commands/media_commands.hpp"

#include <corvalen/protocol/base64.hpp>

namespace corvalen::desktop::commands {
namespace {

using platform::MediaEngine;

// Runs `call` on the engine, or refuses with the reason there is none.
template <class F>
auto with_engine(Host& host, F&& call) -> decltype(call(std::declval<MediaEngine&>())) {
  auto engine = host.media_engine();
  if (!engine) return std::unexpected(engine.error());
  return call(**engine);
}

void answer_description(const Responder& responder, Result<platform::SessionDescription> result) {
  if (!result) return responder.reject(result.error().message);
  responder.resolve(json::to_compact(DescriptionRecord{
      std::string(platform::description_type_name(result->type)), std::move(result->sdp)}));
}

void answer_done(const Responder& responder, Result<void> result) {
  if (!result) return responder.reject(result.error().message);
  responder.resolve("null");
}

void make_description(Host& host, const std::string& peer, Responder responder, bool offer) {
  auto engine = host.media_engine();
  if (!engine) return responder.reject(engine.error().message);
  auto done = [responder](Result<platform::SessionDescription> r) {
    answer_description(responder, std::move(r));
  };
  if (offer)
    (*engine)->create_offer(peer, std::move(done));
  else
    (*engine)->create_answer(peer, std::move(done));
}

void apply_description(Host& host, const std::string& peer, const std::string& type,
                       std::string sdp, Responder responder, bool remote) {
  auto engine = host.media_engine();
  if (!engine) return responder.reject(engine.error().message);
  auto kind = platform::read_description_type(type);
  if (!kind) return responder.reject(kind.error().message);
  auto done = [responder](Result<void> r) { answer_done(responder, std::move(r)); };
  platform::SessionDescription description{*kind, std::move(sdp)};
  if (remote)
    (*engine)->set_remote_description(peer, std::move(description), std::move(done));
  else
    (*engine)->set_local_description(peer, std::move(description), std::move(done));
}

}  // namespace

MediaStatus media_status(Host& host) {
  auto engine = host.media_engine();
  if (!engine) return {false, engine.error().message};
  return {true, ""};
}

Result<std::string> media_create_peer(Host& host, std::vector<platform::IceServer> ice_servers,
                                      std::optional<std::string> ice_transport_policy) {
  if (ice_transport_policy && *ice_transport_policy != "all" && *ice_transport_policy != "relay")
    return fail(ErrorCode::Invalid, "The ICE transport policy must be \"all\" or \"relay\".");
  return with_engine(host, [&](MediaEngine& engine) {
    return engine.create_peer({std::move(ice_servers), ice_transport_policy == "relay"});
  });
}

void media_create_offer(Host& host, std::string peer, Responder responder) {
  make_description(host, peer, std::move(responder), true);
}

void media_get_stats(Host& host, std::string peer, Responder responder) {
  auto engine = host.media_engine();
  if (!engine) return responder.reject(engine.error().message);
  (*engine)->get_stats(peer, [responder](Result<std::string> stats) {
    if (!stats) return responder.reject(stats.error().message);
    responder.resolve(*stats);
  });
}

void media_create_answer(Host& host, std::string peer, Responder responder) {
  make_description(host, peer, std::move(responder), false);
}

void media_set_local_description(Host& host, std::string peer, std::string type, std::string sdp,
                                 Responder responder) {
  apply_description(host, peer, type, std::move(sdp), std::move(responder), false);
}

void media_set_remote_description(Host& host, std::string peer, std::string type, std::string sdp,
                                  Responder responder) {
  apply_description(host, peer, type, std::move(sdp), std::move(responder), true);
}

Result<void> media_add_ice_candidate(Host& host, std::string peer, std::string candidate,
                                     std::optional<std::string> sdp_mid,
                                     std::optional<std::uint32_t> sdp_mline_index) {
  return with_engine(host, [&](MediaEngine& engine) {
    return engine.add_ice_candidate(peer,
                                    {std::move(candidate), std::move(sdp_mid), sdp_mline_index});
  });
}

Result<std::string> media_add_track(Host& host, std::string peer, std::string track,
                                    std::string stream_id) {
  return with_engine(host,
                     [&](MediaEngine& engine) { return engine.add_track(peer, track, stream_id); });
}

Result<std::string> media_add_receiver(Host& host, std::string peer) {
  return with_engine(host, [&](MediaEngine& engine) { return engine.add_receiver(peer); });
}

Result<void> media_remove_track(Host& host, std::string peer, std::string sender) {
  return with_engine(host, [&](MediaEngine& engine) { return engine.remove_track(peer, sender); });
}

Result<void> media_set_encoding(Host& host, std::string track, std::uint32_t bitrate, bool fec,
                                bool dtx) {
  if (bitrate < 6000 || bitrate > 510000)
    return fail(ErrorCode::Invalid, "The bitrate must be from 6000 to 510000 bits per second.");
  return with_engine(host, [&](MediaEngine& engine) {
    return engine.set_encoding(track, {.bitrate = bitrate, .fec = fec, .dtx = dtx});
  });
}

Result<void> media_replace_track(Host& host, std::string peer, std::string sender,
                                 std::string track) {
  return with_engine(
      host, [&](MediaEngine& engine) { return engine.replace_track(peer, sender, track); });
}

Result<std::string> media_create_data_channel(Host& host, std::string peer, std::string label,
                                              std::optional<bool> ordered,
                                              std::optional<std::uint32_t> max_retransmits,
                                              std::optional<std::uint32_t> max_packet_life_time,
                                              std::optional<std::string> protocol,
                                              std::optional<bool> negotiated,
                                              std::optional<std::uint16_t> id) {
  if (max_retransmits && max_packet_life_time)
    return fail(ErrorCode::Invalid,
                "A data channel may limit its retransmits or its packet life time, not both.");
  return with_engine(host, [&](MediaEngine& engine) {
    return engine.create_data_channel(peer, {.label = std::move(label),
                                             .ordered = ordered.value_or(true),
                                             .max_retransmits = max_retransmits,
                                             .max_packet_life_time = max_packet_life_time,
                                             .protocol = protocol.value_or(""),
                                             .negotiated = negotiated.value_or(false),
                                             .id = id});
  });
}

// Binary messages travel as Base64 between the pages and the host.
Result<void> media_send(Host& host, std::string channel, std::string data, bool binary) {
  std::string bytes;
  if (binary) {
    auto decoded = protocol::decode_base64(data);
    if (!decoded) return fail(ErrorCode::Invalid, "The binary message is not Base64.");
    bytes.assign(decoded->begin(), decoded->end());
  } else {
    bytes = std::move(data);
  }
  return with_engine(host,
                     [&](MediaEngine& engine) { return engine.send_data(channel, bytes, binary); });
}

Result<void> media_close_channel(Host& host, std::string channel) {
  return with_engine(host, [&](MediaEngine& engine) { return engine.close_data_channel(channel); });
}

Result<void> media_close_peer(Host& host, std::string peer) {
  return with_engine(host, [&](MediaEngine& engine) -> Result<void> {
    engine.close_peer(peer);
    return {};
  });
}

Result<std::string> media_open_microphone(Host& host, std::optional<std::string> device_id,
                                          std::optional<bool> echo_cancellation,
                                          std::optional<bool> noise_suppression,
                                          std::optional<bool> auto_gain_control) {
  return with_engine(host, [&](MediaEngine& engine) {
    return engine.open_microphone({.device_id = device_id.value_or(""),
                                   .echo_cancellation = echo_cancellation.value_or(true),
                                   .noise_suppression = noise_suppression.value_or(true),
                                   .auto_gain_control = auto_gain_control.value_or(true)});
  });
}

Result<void> media_set_track_enabled(Host& host, std::string track, bool enabled) {
  return with_engine(host,
                     [&](MediaEngine& engine) { return engine.set_track_enabled(track, enabled); });
}

Result<void> media_stop_track(Host& host, std::string track) {
  return with_engine(host, [&](MediaEngine& engine) -> Result<void> {
    engine.stop_track(track);
    return {};
  });
}

Result<void> media_set_volume(Host& host, std::string track, double gain) {
  return with_engine(host, [&](MediaEngine& engine) { return engine.set_volume(track, gain); });
}

Result<void> media_set_output_device(Host& host, std::string device_id) {
  return with_engine(host,
                     [&](MediaEngine& engine) { return engine.set_output_device(device_id); });
}

Result<std::vector<platform::AudioDevice>> media_devices(Host& host) {
  return with_engine(host, [&](MediaEngine& engine) -> Result<std::vector<platform::AudioDevice>> {
    return engine.devices();
  });
}

Result<std::vector<LevelRecord>> media_levels(Host& host) {
  return with_engine(host, [&](MediaEngine& engine) -> Result<std::vector<LevelRecord>> {
    std::vector<LevelRecord> out;
    for (const auto& l : engine.levels()) out.push_back({l.track, l.rms_db, l.peak_db});
    return out;
  });
}

}  // namespace corvalen::desktop::commands
