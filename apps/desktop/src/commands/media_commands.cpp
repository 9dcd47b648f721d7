/*
 * Turns the pages' requests about voice connections, tracks, data channels and audio devices into
 * calls on the host's media engine. Commands that return a Result give the outcome straight back,
 * while those that take an Answering hand the engine a callback which resolves or rejects it.
 * Creating an offer or an answer goes through one shared helper, and setting a local or remote
 * description through another. Checks made here come before the engine call, so a refused argument
 * leaves the engine untouched. Nothing is remembered between calls: peers, tracks, senders and
 * channels are named by strings passed in each time.
 */
#include "commands/media_commands.hpp"

#include <corvalen/protocol/base64.hpp>

namespace corvalen::desktop::commands {
namespace {

// Ends a create-offer or create-answer request exactly once: a failure returns early with its
// message, so resolve is reached only with a description in hand. The SDP text is moved out, which
// is fine because the result was passed by value.
void answer_description(const Answering<DescriptionRecord>& responder,
                        Result<platform::SessionDescription> result) {
  if (!result) return responder.reject(result.error().message);
  // The type goes back to the pages as text, copied into a string the record owns.
  responder.resolve(DescriptionRecord{std::string(platform::description_type_name(result->type)),
                                      std::move(result->sdp)});
}

// The counterpart for operations that produce no value: the page learns only that the step
// succeeded, or the message saying why it did not.
void answer_done(const Answering<void>& responder, Result<void> result) {
  if (!result) return responder.reject(result.error().message);
  responder.resolve();
}

// Picks the engine operation by the flag, true for an offer and false for an answer; both report
// through the same callback, so the two commands cannot drift apart in how they answer.
void make_description(MediaEngine& engine, const std::string& peer,
                      Answering<DescriptionRecord> responder, bool offer) {
  // The responder is captured by value, since the callback may run after this function and its
  // parameters are gone.
  auto done = [responder](Result<platform::SessionDescription> r) {
    answer_description(responder, std::move(r));
  };
  if (offer)
    engine.create_offer(peer, std::move(done));
  else
    engine.create_answer(peer, std::move(done));
}

// Parses the type, then hands the description to the remote or local side of the connection. The
// type is read first, so text that read_description_type refuses rejects the request and no engine
// call is made.
void apply_description(MediaEngine& engine, const std::string& peer, const std::string& type,
                       std::string sdp, Answering<void> responder, bool remote) {
  auto kind = platform::read_description_type(type);
  if (!kind) return responder.reject(kind.error().message);
  auto done = [responder](Result<void> r) { answer_done(responder, std::move(r)); };
  // The SDP is moved in only after the type has been accepted; from here on the description owns
  // the text.
  platform::SessionDescription description{*kind, std::move(sdp)};
  if (remote)
    engine.set_remote_description(peer, std::move(description), std::move(done));
  else
    engine.set_local_description(peer, std::move(description), std::move(done));
}

}  // namespace

// Takes the host rather than a MediaEngine reference, because a command that takes the engine is
// refused when there is none. Here a missing engine is an ordinary answer: available is false and
// the message says why.
MediaStatus media_status(HostState& host) {
  auto engine = host.media_engine();
  if (!engine) return {false, engine.error().message};
  return {true, ""};
}

Result<std::string> media_create_peer(std::vector<platform::IceServer> ice_servers,
                                      std::optional<std::string> ice_transport_policy,
                                      MediaEngine& engine) {
  // An absent policy passes this check; a given one must match exactly, so "Relay" or an empty
  // string is refused.
  if (ice_transport_policy && *ice_transport_policy != "all" && *ice_transport_policy != "relay")
    return fail(ErrorCode::Invalid, "The ICE transport policy must be \"all\" or \"relay\".");
  // Comparing an empty optional with "relay" gives false, so leaving the policy out has the same
  // effect as "all", and only "relay" sets the flag.
  return engine.create_peer({std::move(ice_servers), ice_transport_policy == "relay"});
}

void media_create_offer(std::string peer, MediaEngine& engine,
                        Answering<DescriptionRecord> responder) {
  make_description(engine, peer, std::move(responder), true);
}

void media_get_stats(std::string peer, MediaEngine& engine, Answering<json::Value> responder) {
  // The engine delivers the report as text already written as JSON, so it goes out through
  // resolve_written instead of being built into a json::Value first.
  engine.get_stats(peer, [responder](Result<std::string> stats) {
    if (!stats) return responder.reject(stats.error().message);
    responder.resolve_written(std::move(*stats));
  });
}

void media_create_answer(std::string peer, MediaEngine& engine,
                         Answering<DescriptionRecord> responder) {
  make_description(engine, peer, std::move(responder), false);
}

void media_set_local_description(std::string peer, std::string type, std::string sdp,
                                 MediaEngine& engine, Answering<void> responder) {
  apply_description(engine, peer, type, std::move(sdp), std::move(responder), false);
}

void media_set_remote_description(std::string peer, std::string type, std::string sdp,
                                  MediaEngine& engine, Answering<void> responder) {
  apply_description(engine, peer, type, std::move(sdp), std::move(responder), true);
}

Result<void> media_add_ice_candidate(std::string peer, std::string candidate,
                                     std::optional<std::string> sdp_mid,
                                     std::optional<std::uint32_t> sdp_mline_index,
                                     MediaEngine& engine) {
  // The two optional fields are passed on as they came, so an absent line index stays absent and
  // is not confused with index 0.
  return engine.add_ice_candidate(peer,
                                  {std::move(candidate), std::move(sdp_mid), sdp_mline_index});
}

Result<std::string> media_add_track(std::string peer, std::string track, std::string stream_id,
                                    MediaEngine& engine) {
  return engine.add_track(peer, track, stream_id);
}

Result<std::string> media_add_receiver(std::string peer, MediaEngine& engine) {
  return engine.add_receiver(peer);
}

Result<void> media_remove_track(std::string peer, std::string sender, MediaEngine& engine) {
  return engine.remove_track(peer, sender);
}

Result<void> media_set_encoding(std::string track, std::uint32_t bitrate, bool fec, bool dtx,
                                MediaEngine& engine) {
  // Both ends are allowed: 6000 and 510000 pass, 5999 and 510001 are refused before the track's
  // settings are touched.
  if (bitrate < 6000 || bitrate > 510000)
    return fail(ErrorCode::Invalid, "The bitrate must be from 6000 to 510000 bits per second.");
  return engine.set_encoding(track, {.bitrate = bitrate, .fec = fec, .dtx = dtx});
}

Result<void> media_replace_track(std::string peer, std::string sender, std::string track,
                                 MediaEngine& engine) {
  return engine.replace_track(peer, sender, track);
}

Result<std::string> media_create_data_channel(
    std::string peer, std::string label, std::optional<bool> ordered,
    std::optional<std::uint32_t> max_retransmits, std::optional<std::uint32_t> max_packet_life_time,
    std::optional<std::string> protocol, std::optional<bool> negotiated,
    std::optional<std::uint16_t> id, MediaEngine& engine) {
  // Tests whether the limits are present, not their values: a retransmit limit of 0 together with
  // a life time of 100 is still refused, because 0 counts as given.
  if (max_retransmits && max_packet_life_time)
    return fail(ErrorCode::Invalid,
                "A data channel may limit its retransmits or its packet life time, not both.");
  return engine.create_data_channel(peer, {.label = std::move(label),
                                           .ordered = ordered.value_or(true),
                                           .max_retransmits = max_retransmits,
                                           .max_packet_life_time = max_packet_life_time,
                                           .protocol = protocol.value_or(""),
                                           .negotiated = negotiated.value_or(false),
                                           .id = id});
}

// Binary messages travel as Base64 between the pages and the host.
Result<void> media_send(std::string channel, std::string data, bool binary, MediaEngine& engine) {
  std::string bytes;
  if (binary) {
    // Decoding comes before the send, so malformed Base64 sends nothing, not even the part before
    // the error. "AQI=" becomes the two bytes 1 and 2.
    auto decoded = protocol::decode_base64(data);
    if (!decoded) return fail(ErrorCode::Invalid, "The binary message is not Base64.");
    // The string serves as a byte buffer; copying by range keeps zero bytes, which a C-string copy
    // would cut at.
    bytes.assign(decoded->begin(), decoded->end());
  } else {
    bytes = std::move(data);
  }
  // The flag goes along with the bytes, since by now text and decoded binary data look alike.
  return engine.send_data(channel, bytes, binary);
}

Result<void> media_close_channel(std::string channel, MediaEngine& engine) {
  return engine.close_data_channel(channel);
}

Result<void> media_close_peer(std::string peer, MediaEngine& engine) {
  // Success is reported once this call returns; the command has no failure of its own to pass on.
  engine.close_peer(peer);
  return {};
}

Result<std::string> media_open_microphone(std::optional<std::string> device_id,
                                          std::optional<bool> echo_cancellation,
                                          std::optional<bool> noise_suppression,
                                          std::optional<bool> auto_gain_control,
                                          MediaEngine& engine) {
  // Each processing step is on unless the page says otherwise; an explicit false is kept, because
  // value_or replaces only an absent value. No device is passed as the empty id.
  return engine.open_microphone({.device_id = device_id.value_or(""),
                                 .echo_cancellation = echo_cancellation.value_or(true),
                                 .noise_suppression = noise_suppression.value_or(true),
                                 .auto_gain_control = auto_gain_control.value_or(true)});
}

Result<void> media_set_track_enabled(std::string track, bool enabled, MediaEngine& engine) {
  return engine.set_track_enabled(track, enabled);
}

Result<void> media_stop_track(std::string track, MediaEngine& engine) {
  engine.stop_track(track);
  return {};
}

Result<void> media_set_volume(std::string track, double gain, MediaEngine& engine) {
  return engine.set_volume(track, gain);
}

Result<void> media_set_output_device(std::string device_id, MediaEngine& engine) {
  return engine.set_output_device(device_id);
}

Result<std::vector<platform::AudioDevice>> media_devices(MediaEngine& engine) {
  return engine.devices();
}

Result<std::vector<LevelRecord>> media_levels(MediaEngine& engine) {
  std::vector<LevelRecord> out;
  // The record is filled by position: rms_db lands in level and peak_db in peak, so reordering
  // LevelRecord's two doubles would swap them without a compile error. With no levels the answer
  // is an empty list.
  for (const auto& l : engine.levels()) out.push_back({l.track, l.rms_db, l.peak_db});
  return out;
}

}  // namespace corvalen::desktop::commands
