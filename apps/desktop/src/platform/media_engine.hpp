#pragma once
// The voice media engine in place of the web view's own WebRTC: peer
// connections (offer and answer, trickled ICE candidates, data channels), Opus
// audio sent from a microphone track and received into playback, the audio
// devices, and the levels of every track. Plain C++: the GStreamer engine
// implements it; commands reach it through the host.
//
// Objects are named by identifiers the engine hands out ("pc1", "mic2",
// "rx3", "dc4"). Calls may come from any thread and never wait for the
// network; what happens later arrives as events through the sink the engine
// was made with, in the order it happened for each object.
#include <corvalen/base/error.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session_description.hpp"

namespace corvalen::desktop::platform {

struct IceServer {
  std::vector<std::string> urls;  // "stun:host:port", "turn:host:port?transport=udp"
  std::string username;
  std::string credential;
};

struct PeerConfig {
  std::vector<IceServer> ice_servers;
  bool relay_only = false;  // iceTransportPolicy "relay"
};

// How a microphone is opened; the three flags map to the voice processing of
// the capture path.
struct CaptureOptions {
  std::string device_id;  // empty: the system's default input
  bool echo_cancellation = true;
  bool noise_suppression = true;
  bool auto_gain_control = true;
};

// How a microphone's sound is encoded for every connection it is sent on.
struct SendEncoding {
  unsigned bitrate = 32000;  // bits per second, 6000 to 510000
  bool fec = true;           // Opus in-band forward error correction
  bool dtx = false;          // nothing sent through silence
};

struct DataChannelOptions {
  std::string label;
  bool ordered = true;
  std::optional<std::uint32_t> max_retransmits;
  std::optional<std::uint32_t> max_packet_life_time;
  std::string protocol;
  bool negotiated = false;
  std::optional<std::uint16_t> id;
};

struct AudioDevice {
  std::string device_id;
  std::string kind;  // "audioinput" or "audiooutput"
  std::string label;
};

// The loudness of a track over its last 20 ms, in dBFS (-127 is silence).
struct TrackLevel {
  std::string track;
  double rms_db = -127;
  double peak_db = -127;
};

// An event as the pages receive it: the JSON object's text, always with
// "type" and the identifier of the object it concerns.
using MediaEventSink = std::function<void(std::string payload_json)>;

class MediaEngine {
 public:
  template <class T>
  using Done = std::function<void(Result<T>)>;

  virtual ~MediaEngine() = default;

  // ---- peer connections ----
  virtual Result<std::string> create_peer(const PeerConfig& config) = 0;
  virtual void create_offer(std::string_view peer, Done<SessionDescription> done) = 0;
  virtual void create_answer(std::string_view peer, Done<SessionDescription> done) = 0;
  virtual void set_local_description(std::string_view peer, SessionDescription description,
                                     Done<void> done) = 0;
  // The description is read (read_session_description) before it is used.
  virtual void set_remote_description(std::string_view peer, SessionDescription description,
                                      Done<void> done) = 0;
  // Candidates that come before the remote description wait for it.
  virtual Result<void> add_ice_candidate(std::string_view peer, const IceCandidate& candidate) = 0;
  // Sends a local track on the peer; returns the transceiver's identifier.
  virtual Result<std::string> add_track(std::string_view peer, std::string_view track,
                                        std::string_view stream_id) = 0;
  // A transceiver that only receives audio (the browser's addTransceiver("audio")).
  virtual Result<std::string> add_receiver(std::string_view peer) = 0;
  // Stops sending on the transceiver add_track returned (the track stays open).
  virtual Result<void> remove_track(std::string_view peer, std::string_view sender) = 0;
  // Feeds the sender from another open track (an empty one: from none, so it
  // sends nothing) with no renegotiation: what the far side receives keeps
  // its transceiver, payload and SSRC.
  virtual Result<void> replace_track(std::string_view peer, std::string_view sender,
                                     std::string_view track) = 0;
  virtual Result<std::string> create_data_channel(std::string_view peer,
                                                  const DataChannelOptions& options) = 0;
  virtual Result<void> send_data(std::string_view channel, std::string_view data, bool binary) = 0;
  virtual Result<void> close_data_channel(std::string_view channel) = 0;
  // The connection's statistics as a JSON array of objects in the shapes of
  // the standard's statistics report ("inbound-rtp", "outbound-rtp",
  // "remote-inbound-rtp", "codec", "candidate-pair", ...), camelCase keys.
  virtual void get_stats(std::string_view peer, Done<std::string> done) = 0;
  // Ends the connection: the remote side's tracks end; unknown peers are ignored.
  virtual void close_peer(std::string_view peer) = 0;

  // ---- tracks and devices ----
  // Opens the microphone; it is closed again when the track stops.
  virtual Result<std::string> open_microphone(const CaptureOptions& options) = 0;
  // A disabled track sends silence; the microphone stays open.
  virtual Result<void> set_track_enabled(std::string_view track, bool enabled) = 0;
  // Changes the microphone's encoder while it plays.
  virtual Result<void> set_encoding(std::string_view track, const SendEncoding& encoding) = 0;
  virtual void stop_track(std::string_view track) = 0;
  // The playback gain of a remote track, 0 to 10 (1 is as received).
  virtual Result<void> set_volume(std::string_view track, double gain) = 0;
  // Where remote tracks play; empty for the system's default output.
  virtual Result<void> set_output_device(std::string_view device_id) = 0;
  virtual std::vector<AudioDevice> devices() = 0;
  virtual std::vector<TrackLevel> levels() = 0;
};

using MediaEngineFactory = std::function<Result<std::unique_ptr<MediaEngine>>(MediaEventSink)>;

}  // namespace corvalen::desktop::platform
