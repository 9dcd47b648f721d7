#include "platform/gst/gst_media_engine.hpp"

#include <corvalen/json/json.hpp>
#include <corvalen/protocol/base64.hpp>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/gst/level_meter.hpp"
#include "platform/gst/pad_splice.hpp"

namespace corvalen::desktop::platform::gst {
namespace {

struct Needed {
  const char* element;
  const char* package;
};

constexpr Needed kNeeded[] = {
    {"webrtcbin", "gstreamer1.0-plugins-bad"},       {"dtlssrtpenc", "gstreamer1.0-plugins-bad"},
    {"sctpenc", "gstreamer1.0-plugins-bad"},         {"webrtcdsp", "gstreamer1.0-plugins-bad"},
    {"webrtcechoprobe", "gstreamer1.0-plugins-bad"}, {"nicesrc", "gstreamer1.0-nice"},
    {"rtpbin", "gstreamer1.0-plugins-good"},         {"rtpopuspay", "gstreamer1.0-plugins-good"},
    {"rtpopusdepay", "gstreamer1.0-plugins-good"},   {"opusenc", "gstreamer1.0-plugins-base"},
    {"opusdec", "gstreamer1.0-plugins-base"},        {"audiomixer", "gstreamer1.0-plugins-base"},
    {"audioconvert", "gstreamer1.0-plugins-base"},   {"audioresample", "gstreamer1.0-plugins-base"},
};

constexpr const char* kRawCaps =
    "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";
// Opus as RFC 7587 names it: always two channels in the description.
constexpr const char* kOpusRtpCaps =
    "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=111,"
    "encoding-params=(string)2";
constexpr unsigned kDefaultOpusPayload = 111;

bool init_gstreamer(std::string& error) {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    // GStreamer's DTLS runs OpenSSL on streaming threads that GLib keeps in a
    // pool, and some of them are still ending while the process exits.
    // OpenSSL's exit handler frees every thread's state as those threads free
    // their own: a double free, or state nobody holds any more. Without the
    // handler each thread frees its own state and the system takes the rest.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    GError* err = nullptr;
    if (!gst_init_check(nullptr, nullptr, &err)) {
      failure = err ? err->message : "GStreamer did not start";
      if (err) g_error_free(err);
    }
  });
  error = failure;
  return failure.empty();
}

bool has_element(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (!factory) return false;
  gst_object_unref(factory);
  return true;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

GstElement* make(const char* factory) {
  return gst_element_factory_make(factory, nullptr);
}

// Stops an element and takes it out of its bin. Its state is locked first: a
// bin regaining PLAYING (after any child's asynchronous change) sets every
// child it holds, and would start a stopped element again just before it is
// removed and freed while it runs.
void discard(GstElement* bin, GstElement* element) {
  gst_element_set_locked_state(element, TRUE);
  gst_element_set_state(element, GST_STATE_NULL);
  gst_bin_remove(GST_BIN(bin), element);
}

// A bin from a pipeline description with its one free pad ghosted.
GstElement* parse_bin(const std::string& description) {
  GError* err = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
  if (err) g_error_free(err);
  return bin;
}

std::string state_name(const char* property, int value) {
  if (std::string_view(property) == "connection-state") {
    switch (value) {
      case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return "new";
      case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return "connecting";
      case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return "connected";
      case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return "disconnected";
      case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return "failed";
      default:
        return "closed";
    }
  }
  if (std::string_view(property) == "ice-connection-state") {
    switch (value) {
      case GST_WEBRTC_ICE_CONNECTION_STATE_NEW:
        return "new";
      case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
        return "checking";
      case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
        return "connected";
      case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
        return "completed";
      case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
        return "failed";
      case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
        return "disconnected";
      default:
        return "closed";
    }
  }
  switch (value) {
    case GST_WEBRTC_ICE_GATHERING_STATE_NEW:
      return "new";
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING:
      return "gathering";
    default:
      return "complete";
  }
}

// "stun:host:port" as webrtcbin takes it ("stun://host:port"); TURN servers
// with their credentials in the URL, percent-encoded.
std::string percent_encode(std::string_view text) {
  gchar* escaped = g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE);
  std::string out = escaped ? escaped : "";
  g_free(escaped);
  return out;
}

std::optional<std::string> ice_url(const std::string& url, const IceServer& server) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string scheme = url.substr(0, colon);
  std::string rest = url.substr(colon + 1);
  if (rest.starts_with("//")) rest = rest.substr(2);
  if (scheme == "stun" || scheme == "stuns") return scheme + "://" + rest;
  if (scheme == "turn" || scheme == "turns")
    return scheme + "://" + percent_encode(server.username) + ":" +
           percent_encode(server.credential) + "@" + rest;
  return std::nullopt;
}

class GstMediaEngine;

struct Sender {
  std::string id;
  std::string track;
  GstElement* pay = nullptr;
  GstPad* tee_pad = nullptr;
  GstPad* webrtc_pad = nullptr;
  // The track this sender moves to once that track's capture delivers.
  std::string waiting;
};

struct RemoteTrack {
  std::string id;
  std::string peer;
  unsigned ssrc = 0;
  std::vector<GstElement*> chain;
  GstElement* volume = nullptr;
  GstPad* mixer_pad = nullptr;
  LevelMeter meter;
  // When the last packet came (g_get_monotonic_time), 0 before the first.
  std::atomic<gint64> last_packet{0};
  bool ended = false;
};

// A microphone restarted in place (new settings, another device) is stopped
// before its successor opens, and a capture stream takes a moment to deliver
// its first buffer; the old one keeps its senders fed until the new one is
// handed over, for at most this long. Stopping it at once would leave a gap,
// and closing the device's last stream can make the next one start late.
constexpr guint kHandOverMillis = 2000;

// A remote track whose packets stopped this long ago has ended: its sender
// left, even when it could not say so (a closed connection, a lost network).
constexpr gint64 kSilentSenderMicros = 3'000'000;

struct LocalTrack {
  GstMediaEngine* engine = nullptr;
  std::string id;
  std::vector<GstElement*> chain;
  // Set by the first buffer out of the capture source.
  std::atomic<bool> captured{false};
  GstElement* gate = nullptr;
  GstElement* encoder = nullptr;
  GstElement* tee = nullptr;
  LevelMeter meter;
  bool ended = false;
  // Stopped, but still feeding a sender until that sender is handed the
  // track that replaces it (or the hand-over time runs out).
  bool handing_over = false;
};

// An echo canceller's view of what is played. A probe serves one canceller at
// a time, so each microphone with echo cancellation holds one of its own; the
// probes sit one after another in the playback mix and are kept for reuse.
struct EchoProbe {
  std::string name;
  GstElement* element = nullptr;
  std::string track;  // the microphone holding it; empty when free
};

struct Peer {
  GstMediaEngine* engine = nullptr;
  std::string id;
  GstElement* webrtc = nullptr;
  std::vector<Sender> senders;
  std::vector<IceCandidate> pending;
  // Our candidates, said only once the far side's description is in place.
  std::vector<json::Value::Object> held;
  bool remote_set = false;
  std::vector<MediaSection> remote_sections;
  // webrtcbin cannot change the direction of a transceiver it has
  // negotiated, and a server that stops sending a track marks its section
  // inactive, then sends another track on it. So the connection is shown the
  // direction it knows for such a section (it simply receives nothing), and
  // our answer says "inactive" there as the far side expects.
  std::vector<std::string> shown;     // each remote section's direction as webrtcbin took it
  std::vector<bool> masked;           // sections our answer must call inactive
  std::vector<std::string> answered;  // webrtcbin's own direction in its last answer
  std::size_t candidates = 0;         // taken from the far side one by one
  // Received streams whose source no description has named yet.
  struct Unnamed {
    std::string track;
    std::string mid;   // the section webrtcbin put it on
    std::string msid;  // what webrtcbin's pad says of it
  };
  std::vector<Unnamed> unnamed;
  bool closed = false;
};

// A call's far side has a handful of addresses; more candidates than this
// from one peer are a server flooding the connection with checks to run.
constexpr std::size_t kMaxRemoteCandidates = 64;

struct Channel {
  GstMediaEngine* engine = nullptr;
  std::string id;
  std::string peer;
  GstWebRTCDataChannel* channel = nullptr;
};

template <class T>
struct PromiseTask {
  GstMediaEngine* engine;
  std::string peer;
  DescriptionType type;
  MediaEngine::Done<T> done;
};

class GstMediaEngine final : public MediaEngine {
 public:
  GstMediaEngine(MediaEventSink sink, GstEngineOptions options)
      : sink_(std::move(sink)), options_(std::move(options)) {
    static std::atomic<unsigned> engines{0};
    number_ = ++engines;
  }

  ~GstMediaEngine() override {
    // Not g_main_loop_quit: asked before the thread's loop starts running,
    // that is lost, and the join below then waits for good. The flag is read
    // before every wait, and the wake-up ends the wait it may be in.
    if (thread_.joinable()) {
      stopping_ = true;
      g_main_context_wakeup(context_);
      thread_.join();
    }
    // Connections closed just before are torn down here, not raced by the
    // pipeline stopping under them.
    if (context_)
      while (g_main_context_iteration(context_, FALSE)) {
      }
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      if (bus_source_) {
        g_source_destroy(bus_source_);
        g_source_unref(bus_source_);
      }
    }
    if (context_) g_main_context_unref(context_);
    for (auto& [id, channel] : channels_) g_object_unref(channel->channel);
    for (auto& [id, peer] : peers_)
      if (peer->webrtc) gst_object_unref(peer->webrtc);
    if (pipeline_) gst_object_unref(pipeline_);
  }

  Result<void> start() {
    pipeline_ = gst_pipeline_new(("corvalen-media-" + std::to_string(number_)).c_str());
    if (!pipeline_) return fail(ErrorCode::Unavailable, "The media pipeline could not be made.");
    context_ = g_main_context_new();
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    bus_source_ = gst_bus_create_watch(bus);
    gst_object_unref(bus);
    // A bus watch calls its function with the bus and the message.
    g_source_set_callback(
        bus_source_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(+on_bus_message)),
        this, nullptr);
    g_source_attach(bus_source_, context_);
    GSource* watch = g_timeout_source_new(500);
    g_source_set_callback(
        watch,
        [](gpointer data) -> gboolean {
          auto* engine = static_cast<GstMediaEngine*>(data);
          engine->end_silent_tracks();
          engine->restart_stalled_captures();
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(watch, context_);
    g_source_unref(watch);
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      while (!stopping_) g_main_context_iteration(context_, TRUE);
      g_main_context_pop_thread_default(context_);
    });
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    return {};
  }

  // ---- peer connections ----------------------------------------------------

  Result<std::string> create_peer(const PeerConfig& config) override {
    std::lock_guard changing(change_mutex_);
    GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!webrtc) return fail(ErrorCode::Unavailable, "The peer connection could not be made.");
    gst_object_ref_sink(webrtc);
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
    // A voice call's jitter buffer: 200 ms by default, far more than speech
    // on a working network needs; what is held up is heard that much later.
    // Packets in order pass at once, so this only bounds how long a missing
    // one is waited for, and it is part of the delay every sample is played at.
    g_object_set(webrtc, "latency", guint{40}, nullptr);
    if (config.relay_only)
      gst_util_set_object_arg(G_OBJECT(webrtc), "ice-transport-policy", "relay");
    bool stun_set = false;
    for (const IceServer& server : config.ice_servers) {
      for (const std::string& url : server.urls) {
        const auto converted = ice_url(url, server);
        if (!converted) continue;
        if (converted->starts_with("stun")) {
          if (!stun_set) g_object_set(webrtc, "stun-server", converted->c_str(), nullptr);
          stun_set = true;
        } else {
          gboolean added = FALSE;
          g_signal_emit_by_name(webrtc, "add-turn-server", converted->c_str(), &added);
        }
      }
    }
    auto peer = std::make_shared<Peer>();
    peer->engine = this;
    peer->id = next_id("pc");
    peer->webrtc = webrtc;
    Peer* raw = peer.get();
    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(+on_ice_candidate), raw);
    g_signal_connect(webrtc, "on-negotiation-needed", G_CALLBACK(+on_negotiation_needed), raw);
    g_signal_connect(webrtc, "on-data-channel", G_CALLBACK(+on_data_channel), raw);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(+on_pad_added), raw);
    g_signal_connect(webrtc, "element-added", G_CALLBACK(+on_element_added), nullptr);
    for (const char* property : {"notify::connection-state", "notify::ice-connection-state",
                                 "notify::ice-gathering-state"})
      g_signal_connect(webrtc, property, G_CALLBACK(+on_state), raw);
    {
      std::lock_guard lock(mutex_);
      peers_.emplace(peer->id, peer);
    }
    gst_bin_add(GST_BIN(pipeline_), webrtc);
    gst_element_sync_state_with_parent(webrtc);
    // The RTP session inside says when a remote sender leaves (RTCP BYE).
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin")) {
      g_signal_connect(rtpbin, "on-bye-ssrc", G_CALLBACK(+on_bye), raw);
      gst_object_unref(rtpbin);
    }
    return peer->id;
  }

  void create_offer(std::string_view peer, Done<SessionDescription> done) override {
    create_description(peer, DescriptionType::offer, std::move(done));
  }

  void create_answer(std::string_view peer, Done<SessionDescription> done) override {
    create_description(peer, DescriptionType::answer, std::move(done));
  }

  void set_local_description(std::string_view peer, SessionDescription description,
                             Done<void> done) override {
    set_description(peer, std::move(description), false, std::move(done));
  }

  void set_remote_description(std::string_view peer, SessionDescription description,
                              Done<void> done) override {
    set_description(peer, std::move(description), true, std::move(done));
  }

  Result<void> add_ice_candidate(std::string_view peer_id, const IceCandidate& candidate) override {
    if (candidate.candidate.empty()) return {};  // the end of the remote side's candidates
    auto line = check_ice_candidate(candidate.candidate);
    if (!line) return std::unexpected(line.error());
    if (names_mdns_host(*line)) return {};
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return std::unexpected(peer.error());
    if (!candidate.sdp_mid && !candidate.sdp_mline_index)
      return fail(ErrorCode::Invalid,
                  "The ICE candidate names neither a media section index nor a media identifier.");
    if (++(*peer)->candidates > kMaxRemoteCandidates)
      return fail(ErrorCode::Invalid, "The peer connection takes at most " +
                                          std::to_string(kMaxRemoteCandidates) +
                                          " ICE candidates from the far side.");
    if (!(*peer)->remote_set) {
      (*peer)->pending.push_back({*line, candidate.sdp_mid, candidate.sdp_mline_index});
      return {};
    }
    auto index = mline_index(**peer, candidate);
    if (!index) return std::unexpected(index.error());
    GstElement* webrtc = (*peer)->webrtc;
    lock.unlock();
    g_signal_emit_by_name(webrtc, "add-ice-candidate", *index, line->c_str());
    return {};
  }

  Result<std::string> add_track(std::string_view peer_id, std::string_view track_id,
                                std::string_view stream_id) override {
    std::lock_guard changing(change_mutex_);
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return std::unexpected(peer.error());
    const auto track = tracks_.find(track_id);
    if (track == tracks_.end() || track->second->ended)
      return fail(ErrorCode::NotFound, "The track is not open.");
    GstElement* tee = track->second->tee;
    GstElement* webrtc = (*peer)->webrtc;
    Sender sender{.id = next_id_locked("tx"), .track = std::string(track_id)};
    lock.unlock();

    // The encoder's thread carries each packet on to the network: sending
    // never blocks, and a queue here would cost a thread's wake-up a packet.
    sender.pay = make("rtpopuspay");
    if (!sender.pay) return fail(ErrorCode::Unavailable, "Opus could not be sent.");
    g_object_set(sender.pay, "pt", kDefaultOpusPayload, nullptr);
    gst_bin_add(GST_BIN(pipeline_), sender.pay);
    sender.webrtc_pad = gst_element_request_pad_simple(webrtc, "sink_%u");
    if (!sender.webrtc_pad)
      return fail(ErrorCode::Unavailable, "The peer connection refused a track.");
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sender.webrtc_pad), "msid") &&
        !stream_id.empty())
      g_object_set(sender.webrtc_pad, "msid", std::string(stream_id).c_str(), nullptr);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(sender.webrtc_pad, "transceiver", &transceiver, nullptr);
    // The source's SSRC goes in the description with the stream's identity
    // ("a=ssrc:<n> msid:<stream> <track>"), which the other side reads.
    const guint ssrc = g_random_int();
    g_object_set(sender.pay, "ssrc", ssrc, nullptr);
    if (transceiver) {
      GstCaps* caps = gst_caps_from_string(kOpusRtpCaps);
      gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, ssrc, nullptr);
      g_object_set(transceiver, "codec-preferences", caps, nullptr);
      gst_caps_unref(caps);
      gst_object_unref(transceiver);
    }
    GstPad* pay_src = gst_element_get_static_pad(sender.pay, "src");
    gst_pad_link(pay_src, sender.webrtc_pad);
    gst_object_unref(pay_src);
    gst_element_sync_state_with_parent(sender.pay);
    sender.tee_pad = gst_element_request_pad_simple(tee, "src_%u");
    GstPad* pay_sink = gst_element_get_static_pad(sender.pay, "sink");
    gst_pad_link(sender.tee_pad, pay_sink);
    gst_object_unref(pay_sink);

    lock.lock();
    const std::string id = sender.id;
    if (auto again = find_peer(peer_id)) (*again)->senders.push_back(sender);
    return id;
  }

  Result<std::string> add_receiver(std::string_view peer_id) override {
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return std::unexpected(peer.error());
    GstElement* webrtc = (*peer)->webrtc;
    const std::string id = next_id_locked("tr");
    lock.unlock();
    GstCaps* caps = gst_caps_from_string(kOpusRtpCaps);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY,
                          caps, &transceiver);
    gst_caps_unref(caps);
    if (!transceiver)
      return fail(ErrorCode::Unavailable, "The peer connection refused a receiver.");
    gst_object_unref(transceiver);
    return id;
  }

  Result<void> remove_track(std::string_view peer_id, std::string_view sender_id) override {
    std::lock_guard changing(change_mutex_);
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return std::unexpected(peer.error());
    auto& senders = (*peer)->senders;
    const auto it = std::find_if(senders.begin(), senders.end(),
                                 [&](const Sender& s) { return s.id == sender_id; });
    if (it == senders.end())
      return fail(ErrorCode::NotFound, "The peer connection has no such sender.");
    Sender sender = *it;
    senders.erase(it);
    GstElement* tee = tee_of(sender.track);
    lock.unlock();
    unlink_sender(sender, tee);
    handed_over(sender.track);
    return {};
  }

  Result<void> replace_track(std::string_view peer_id, std::string_view sender_id,
                             std::string_view track_id) override {
    std::lock_guard changing(change_mutex_);
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return std::unexpected(peer.error());
    auto& senders = (*peer)->senders;
    const auto it = std::find_if(senders.begin(), senders.end(),
                                 [&](const Sender& s) { return s.id == sender_id; });
    if (it == senders.end())
      return fail(ErrorCode::NotFound, "The peer connection has no such sender.");
    GstElement* tee = nullptr;
    if (!track_id.empty()) {
      const auto next = tracks_.find(track_id);
      if (next == tracks_.end() || next->second->ended)
        return fail(ErrorCode::NotFound, "The track is not open.");
      tee = next->second->tee;
    }
    // A capture that has not delivered yet would leave the sender silent
    // until it does: the sender stays on what feeds it and moves over with
    // the new track's first buffer.
    it->waiting.clear();
    if (tee && !tracks_.find(track_id)->second->captured) {
      it->waiting = std::string(track_id);
      return {};
    }
    lock.unlock();
    feed_sender(peer_id, sender_id, std::string(track_id));
    return {};
  }

  Result<std::string> create_data_channel(std::string_view peer_id,
                                          const DataChannelOptions& options) override {
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return std::unexpected(peer.error());
    GstElement* webrtc = (*peer)->webrtc;
    lock.unlock();
    GstStructure* settings =
        gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, options.ordered ? TRUE : FALSE,
                          "negotiated", G_TYPE_BOOLEAN, options.negotiated ? TRUE : FALSE,
                          "protocol", G_TYPE_STRING, options.protocol.c_str(), nullptr);
    if (options.max_retransmits)
      gst_structure_set(settings, "max-retransmits", G_TYPE_INT,
                        static_cast<gint>(std::min(*options.max_retransmits, 65535u)), nullptr);
    if (options.max_packet_life_time)
      gst_structure_set(settings, "max-packet-lifetime", G_TYPE_INT,
                        static_cast<gint>(std::min(*options.max_packet_life_time, 65535u)),
                        nullptr);
    if (options.id) gst_structure_set(settings, "id", G_TYPE_INT, gint{*options.id}, nullptr);
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(webrtc, "create-data-channel", options.label.c_str(), settings, &channel);
    gst_structure_free(settings);
    if (!channel) return fail(ErrorCode::Unavailable, "The data channel could not be made.");
    return register_channel(std::string(peer_id), channel);
  }

  Result<void> send_data(std::string_view channel_id, std::string_view data, bool binary) override {
    auto found = channel_ref(channel_id);
    if (!found) return std::unexpected(found.error());
    GstWebRTCDataChannel* channel = *found;
    GstWebRTCDataChannelState state{};
    g_object_get(channel, "ready-state", &state, nullptr);
    if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
      g_object_unref(channel);
      return fail(ErrorCode::Invalid, "The data channel is not open.");
    }
    if (binary) {
      GBytes* bytes = g_bytes_new(data.data(), data.size());
      g_signal_emit_by_name(channel, "send-data", bytes);
      g_bytes_unref(bytes);
    } else {
      g_signal_emit_by_name(channel, "send-string", std::string(data).c_str());
    }
    g_object_unref(channel);
    return {};
  }

  Result<void> close_data_channel(std::string_view channel_id) override {
    auto channel = channel_ref(channel_id);
    if (!channel) return std::unexpected(channel.error());
    g_signal_emit_by_name(*channel, "close");
    g_object_unref(*channel);
    return {};
  }

  void get_stats(std::string_view peer_id, Done<std::string> done) override {
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return done(std::unexpected(peer.error()));
    GstElement* webrtc = (*peer)->webrtc;
    lock.unlock();
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          auto& finish = *static_cast<Done<std::string>*>(data);
          const GstStructure* reply = gst_promise_get_reply(p);
          if (auto error = promise_error(p, reply))
            finish(fail(ErrorCode::Unavailable, *error));
          else
            finish(json::to_compact(json::Value(stats_of(reply))));
          gst_promise_unref(p);
        },
        new Done<std::string>(std::move(done)),
        [](gpointer data) { delete static_cast<Done<std::string>*>(data); });
    g_signal_emit_by_name(webrtc, "get-stats", nullptr, promise);
  }

  void close_peer(std::string_view peer_id) override {
    std::unique_lock lock(mutex_);
    const auto it = peers_.find(peer_id);
    if (it == peers_.end() || it->second->closed) return;
    auto peer = it->second;
    peer->closed = true;
    std::vector<std::pair<Sender, GstElement*>> senders;
    for (const Sender& s : peer->senders) senders.emplace_back(s, tee_of(s.track));
    peer->senders.clear();
    lock.unlock();
    // The teardown runs on the engine's own thread, never the caller's.
    auto task = new std::function<void()>([this, peer, senders] { finish_close(peer, senders); });
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // ---- tracks and devices --------------------------------------------------

  Result<std::string> open_microphone(const CaptureOptions& options) override {
    std::lock_guard changing(change_mutex_);
    const bool processing =
        options.echo_cancellation || options.noise_suppression || options.auto_gain_control;
    if (options.echo_cancellation) ensure_output();
    std::string track_id = next_id("mic");
    std::string probe;
    if (options.echo_cancellation) probe = hold_probe(track_id);
    GstElement* source = nullptr;
    if (!options_.capture_description.empty()) {
      source = parse_bin(replace_all(options_.capture_description, "{device}", options.device_id));
    } else {
      source = make("pulsesrc");
      if (source) {
        if (!options.device_id.empty())
          g_object_set(source, "device", options.device_id.c_str(), nullptr);
        g_object_set(source, "buffer-time", gint64{60000}, "latency-time", gint64{20000}, nullptr);
      }
    }
    if (!source) return fail(ErrorCode::Unavailable, "The microphone could not be opened.");
    auto track = std::make_shared<LocalTrack>();
    GstElement* convert = make("audioconvert");
    GstElement* resample = make("audioresample");
    GstElement* filter = make("capsfilter");
    GstCaps* caps = gst_caps_from_string(kRawCaps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    track->chain = {source, convert, resample, filter};
    if (processing) {
      GstElement* dsp = make("webrtcdsp");
      g_object_set(dsp, "echo-cancel", options.echo_cancellation ? TRUE : FALSE,
                   "noise-suppression", options.noise_suppression ? TRUE : FALSE, "gain-control",
                   options.auto_gain_control ? TRUE : FALSE, nullptr);
      if (!probe.empty()) g_object_set(dsp, "probe", probe.c_str(), nullptr);
      track->chain.push_back(dsp);
    }
    track->gate = make("volume");
    GstElement* encoder = make("opusenc");
    track->encoder = encoder;
    // 20 ms frames: each packet wakes every thread on its way through both
    // engines, and 10 ms frames cost twice the wake-ups for 10 ms less delay.
    // Speech at 32 kbit/s sounds the same at a lower complexity.
    if (encoder) {
      g_object_set(encoder, "frame-size", 20, "complexity", 5, nullptr);
      apply_encoding(encoder, {});
      gst_util_set_object_arg(G_OBJECT(encoder), "audio-type", "voice");
    }
    track->tee = make("tee");
    g_object_set(track->tee, "allow-not-linked", TRUE, nullptr);
    track->chain.insert(track->chain.end(), {track->gate, encoder, track->tee});
    for (GstElement* e : track->chain)
      if (!e) {
        release_probe(track_id);
        return fail(ErrorCode::Unavailable, "The microphone chain could not be made.");
      }
    {
      std::lock_guard lock(mutex_);
      track->id = track_id;
      track->engine = this;
      tracks_.emplace(track->id, track);
    }
    add_meter(track->gate, &track->meter);
    if (GstPad* out = gst_element_get_static_pad(source, "src")) {
      gst_pad_add_probe(
          out, GST_PAD_PROBE_TYPE_BUFFER,
          [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
            auto* t = static_cast<LocalTrack*>(data);
            if (!t->captured.exchange(true))
              t->engine->later([engine = t->engine, id = t->id] { engine->captured(id); });
            return GST_PAD_PROBE_REMOVE;
          },
          track.get(), nullptr);
      gst_object_unref(out);
    }
    for (GstElement* e : track->chain) gst_bin_add(GST_BIN(pipeline_), e);
    for (std::size_t i = 0; i + 1 < track->chain.size(); ++i)
      gst_element_link(track->chain[i], track->chain[i + 1]);
    for (auto e = track->chain.rbegin(); e != track->chain.rend(); ++e)
      gst_element_sync_state_with_parent(*e);
    return track->id;
  }

  Result<void> set_track_enabled(std::string_view track_id, bool enabled) override {
    std::lock_guard lock(mutex_);
    const auto it = tracks_.find(track_id);
    if (it == tracks_.end() || it->second->ended)
      return fail(ErrorCode::NotFound, "The track is not open.");
    g_object_set(it->second->gate, "mute", enabled ? FALSE : TRUE, nullptr);
    return {};
  }

  Result<void> set_encoding(std::string_view track_id, const SendEncoding& encoding) override {
    std::lock_guard lock(mutex_);
    const auto it = tracks_.find(track_id);
    if (it == tracks_.end() || it->second->ended)
      return fail(ErrorCode::NotFound, "The track is not open.");
    apply_encoding(it->second->encoder, encoding);
    return {};
  }

  void stop_track(std::string_view track_id) override { end_track(track_id, true); }

  Result<void> set_volume(std::string_view track_id, double gain) override {
    if (!(gain >= 0 && gain <= 10))
      return fail(ErrorCode::Invalid, "The volume must be a number from 0 to 10.");
    std::lock_guard lock(mutex_);
    const auto it = remote_.find(track_id);
    if (it == remote_.end()) return fail(ErrorCode::NotFound, "The remote track does not exist.");
    g_object_set(it->second->volume, "volume", gain, nullptr);
    return {};
  }

  Result<void> set_output_device(std::string_view device_id) override {
    std::lock_guard changing(change_mutex_);
    std::unique_lock lock(mutex_);
    const std::string previous = std::exchange(output_device_, std::string(device_id));
    GstElement* sink = output_sink_;
    lock.unlock();
    if (!sink || !options_.playback_description.empty() || previous == device_id) return {};
    // The call plays on: a new sink for the new device starts beside the one
    // playing, and the mix moves over to it between two of its buffers.
    // Stopping the playing sink in place would stop the whole live mix.
    GstElement* fresh = make_output_sink(std::string(device_id));
    if (!fresh) return fail(ErrorCode::Unavailable, "The speaker could not be opened.");
    gst_bin_add(GST_BIN(pipeline_), fresh);
    if (!gst_element_sync_state_with_parent(fresh)) {
      discard(pipeline_, fresh);
      std::lock_guard again(mutex_);
      output_device_ = previous;
      return fail(ErrorCode::Unavailable, "The speaker could not be opened.");
    }
    GstElement* convert_out = nullptr;
    {
      std::lock_guard output(output_mutex_);
      convert_out = output_convert_;
    }
    struct Move {
      GstMediaEngine* engine;
      GstElement* old_sink;
      GstElement* fresh;
    };
    GstPad* out = gst_element_get_static_pad(convert_out, "src");
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad* pad, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
          auto* m = static_cast<Move*>(data);
          if (!m->fresh) return GST_PAD_PROBE_REMOVE;
          if (GstPad* peer = gst_pad_get_peer(pad)) {
            gst_pad_unlink(pad, peer);
            gst_object_unref(peer);
          }
          GstPad* in = gst_element_get_static_pad(m->fresh, "sink");
          gst_pad_link(pad, in);
          gst_object_unref(in);
          m->fresh = nullptr;
          GstElement* old_sink = std::exchange(m->old_sink, nullptr);
          GstMediaEngine* engine = m->engine;
          engine->later([engine, old_sink] {
            std::lock_guard taking_down(engine->change_mutex_);
            discard(engine->pipeline_, old_sink);
            gst_object_unref(old_sink);
            gst_bin_recalculate_latency(GST_BIN(engine->pipeline_));
          });
          return GST_PAD_PROBE_REMOVE;
        },
        new Move{this, GST_ELEMENT(gst_object_ref(sink)), fresh},
        [](gpointer data) {
          auto* m = static_cast<Move*>(data);
          if (m->old_sink) gst_object_unref(m->old_sink);
          delete m;
        });
    gst_object_unref(out);
    std::lock_guard again(mutex_);
    output_sink_ = fresh;
    return {};
  }

  std::vector<AudioDevice> devices() override {
    std::vector<AudioDevice> out;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    GList* list = gst_device_monitor_get_devices(monitor);
    for (GList* item = list; item; item = item->next) {
      GstDevice* device = GST_DEVICE(item->data);
      gchar* klass = gst_device_get_device_class(device);
      gchar* label = gst_device_get_display_name(device);
      std::string id;
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar* name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        if (name) id = name;
        g_free(name);
      }
      const bool input =
          std::string_view(klass ? klass : "").find("Source") != std::string_view::npos;
      // What a sound server records of its own speakers is no microphone.
      bool of_speakers = false;
      if (GstStructure* properties = gst_device_get_properties(device)) {
        const char* kind = gst_structure_get_string(properties, "device.class");
        of_speakers = kind && std::string_view(kind) == "monitor";
        gst_structure_free(properties);
      }
      if (!id.empty() && !(input && of_speakers))
        out.push_back({id, input ? "audioinput" : "audiooutput", label ? label : id});
      g_free(klass);
      g_free(label);
    }
    g_list_free_full(list, gst_object_unref);
    gst_object_unref(monitor);
    return out;
  }

  std::vector<TrackLevel> levels() override {
    std::lock_guard lock(mutex_);
    std::vector<TrackLevel> out;
    for (const auto& [id, track] : tracks_) {
      if (track->ended) continue;
      const auto [rms, peak] = track->meter.read();
      out.push_back({id, rms, peak});
    }
    for (const auto& [id, track] : remote_) {
      if (track->ended) continue;
      const auto [rms, peak] = track->meter.read();
      out.push_back({id, rms, peak});
    }
    return out;
  }

 private:
  // Moves a sender onto `track_id` (none when empty). The change lock is held.
  void feed_sender(std::string_view peer_id, std::string_view sender_id,
                   const std::string& track_id) {
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return;
    auto& senders = (*peer)->senders;
    const auto it = std::find_if(senders.begin(), senders.end(),
                                 [&](const Sender& s) { return s.id == sender_id; });
    if (it == senders.end()) return;
    GstElement* tee = track_id.empty() ? nullptr : tee_of(track_id);
    if (it->track == track_id && (it->tee_pad || !tee)) return;
    GstElement* old_tee = tee_of(it->track);
    const std::string old_track = it->track;
    GstPad* old_pad = std::exchange(it->tee_pad, nullptr);
    GstElement* pay = it->pay;
    it->track = tee ? track_id : std::string();
    GstPad* new_pad = tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr;
    it->tee_pad = new_pad ? GST_PAD(gst_object_ref(new_pad)) : nullptr;
    lock.unlock();
    // The payloader, and with it the connection's transceiver, payload type
    // and SSRC, stays; only what feeds it changes. The old source is let go
    // and the new one linked while no buffer passes, so the payloader never
    // sees two streams at once.
    swap_source(pay, old_pad, old_tee, new_pad);
    handed_over(old_track);
  }

  // A microphone's first buffer: the senders waiting for it move over.
  void captured(const std::string& track_id) {
    std::lock_guard changing(change_mutex_);
    std::vector<std::pair<std::string, std::string>> waiting;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, peer] : peers_)
        for (Sender& s : peer->senders)
          if (s.waiting == track_id) {
            s.waiting.clear();
            waiting.emplace_back(id, s.id);
          }
    }
    for (const auto& [peer, sender] : waiting) feed_sender(peer, sender, track_id);
  }

  // Ends a microphone's track. One the pages stop while it feeds a sender
  // keeps feeding it until the sender gets its successor (`hand_over`); a
  // failed one stops at once.
  void end_track(std::string_view track_id, bool hand_over) {
    std::lock_guard changing(change_mutex_);
    std::unique_lock lock(mutex_);
    const auto it = tracks_.find(track_id);
    if (it == tracks_.end() || it->second->ended) return;
    auto track = it->second;
    track->ended = true;
    if (hand_over && feeds_sender_locked(track->id)) {
      track->handing_over = true;
      lock.unlock();
      struct Due {
        GstMediaEngine* engine;
        std::string track;
      };
      GSource* timer = g_timeout_source_new(kHandOverMillis);
      g_source_set_callback(
          timer,
          [](gpointer data) -> gboolean {
            auto* due = static_cast<Due*>(data);
            std::lock_guard taking_down(due->engine->change_mutex_);
            due->engine->take_down_track(due->track);
            return G_SOURCE_REMOVE;
          },
          new Due{this, track->id}, [](gpointer data) { delete static_cast<Due*>(data); });
      g_source_attach(timer, context_);
      g_source_unref(timer);
      return;
    }
    track->handing_over = true;
    lock.unlock();
    take_down_track(track->id);
  }

  bool feeds_sender_locked(const std::string& track) {
    for (const auto& [id, peer] : peers_)
      for (const Sender& s : peer->senders)
        if (s.track == track && s.tee_pad) return true;
    return false;
  }

  // A stopped track whose last sender has its successor stops now. The
  // change lock is held.
  void handed_over(const std::string& track) {
    {
      std::lock_guard lock(mutex_);
      const auto it = tracks_.find(track);
      if (it == tracks_.end() || !it->second->handing_over || feeds_sender_locked(track)) return;
    }
    take_down_track(track);
  }

  // Takes a stopped track's senders off it and its chain down. The change
  // lock is held, `mutex_` is not.
  void take_down_track(const std::string& track_id) {
    std::unique_lock lock(mutex_);
    const auto it = tracks_.find(track_id);
    if (it == tracks_.end() || !it->second->handing_over) return;
    auto track = it->second;
    track->handing_over = false;
    // Senders of the track stay on their connections and send nothing until
    // another track feeds them.
    std::vector<std::pair<GstElement*, GstPad*>> fed;
    for (auto& [id, peer] : peers_)
      for (Sender& s : peer->senders)
        if (s.track == track_id) {
          s.track.clear();
          fed.emplace_back(s.pay, std::exchange(s.tee_pad, nullptr));
        }
    lock.unlock();
    for (const auto& [pay, pad] : fed) swap_source(pay, pad, track->tee, nullptr);
    // The chain stops once its thread is back from the packet it may be
    // pushing into a connection that has not finished its handshake.
    auto chain = std::exchange(track->chain, {});
    if (chain.empty()) return;
    auto take_down = [this, chain, id = track->id] {
      std::lock_guard taking_down(change_mutex_);
      for (GstElement* e : chain) discard(pipeline_, e);
      // The canceller let go of its probe when it stopped.
      release_probe(id);
    };
    if (GstPad* out = gst_element_get_static_pad(chain.front(), "src")) {
      when_idle(out, std::move(take_down));
      gst_object_unref(out);
    } else {
      later(std::move(take_down));
    }
  }

  // ---- helpers (mutex_ held where the name says _locked) --------------------

  std::string next_id_locked(std::string_view prefix) {
    return std::string(prefix) + std::to_string(++counter_);
  }

  std::string next_id(std::string_view prefix) {
    std::lock_guard lock(mutex_);
    return next_id_locked(prefix);
  }

  // A free probe of the playback mix for the microphone `track`, added to the
  // mix when every probe is held; its name, or empty without a mix.
  std::string hold_probe(const std::string& track) {
    std::lock_guard lock(output_mutex_);
    for (EchoProbe& p : probes_)
      if (p.track.empty()) {
        p.track = track;
        return p.name;
      }
    if (probes_.empty() || !output_convert_) return {};
    EchoProbe probe{
        "corvalen-echo-" + std::to_string(number_) + "-" + std::to_string(probes_.size() + 1),
        nullptr, track};
    // Made, the probe can be found by its name at once; the canceller needs
    // nothing more until sound flows through it.
    probe.element = gst_element_factory_make("webrtcechoprobe", probe.name.c_str());
    if (!probe.element) return {};
    gst_bin_add(GST_BIN(pipeline_), probe.element);
    gst_element_sync_state_with_parent(probe.element);
    // Spliced in after the last probe, between two buffers of the mix. Not
    // just before a buffer of the mix: a splice that waited for one left a
    // member deaf after a reconnect.
    splice_after(probes_.back().element, probe.element, output_convert_);
    probes_.push_back(std::move(probe));
    return probes_.back().name;
  }

  void release_probe(const std::string& track) {
    std::lock_guard lock(output_mutex_);
    for (EchoProbe& p : probes_)
      if (p.track == track) p.track.clear();
  }

  Result<Peer*> find_peer(std::string_view id) {
    const auto it = peers_.find(id);
    if (it == peers_.end() || it->second->closed)
      return fail(ErrorCode::NotFound, "The peer connection is closed or does not exist.");
    return it->second.get();
  }

  // The channel with a reference of the caller's own, for use outside the lock.
  Result<GstWebRTCDataChannel*> channel_ref(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto it = channels_.find(id);
    if (it == channels_.end()) return fail(ErrorCode::NotFound, "The data channel does not exist.");
    g_object_ref(it->second->channel);
    return it->second->channel;
  }

  // The tee of a track whose chain still runs (an open one, or a stopped one
  // still handing over).
  GstElement* tee_of(const std::string& track) {
    const auto it = tracks_.find(track);
    return it == tracks_.end() || (it->second->ended && !it->second->handing_over)
               ? nullptr
               : it->second->tee;
  }

  static Result<unsigned> mline_index(const Peer& peer, const IceCandidate& candidate) {
    if (candidate.sdp_mline_index) {
      if (*candidate.sdp_mline_index >= peer.remote_sections.size())
        return fail(
            ErrorCode::Invalid,
            "The ICE candidate names a media section the remote description does not have.");
      return static_cast<unsigned>(*candidate.sdp_mline_index);
    }
    for (std::size_t i = 0; i < peer.remote_sections.size(); ++i)
      if (peer.remote_sections[i].mid == *candidate.sdp_mid) return static_cast<unsigned>(i);
    return fail(ErrorCode::Invalid,
                "The ICE candidate names a media identifier the remote description does not have.");
  }

  void emit(json::Value::Object members) {
    sink_(json::to_compact(json::Value(std::move(members))));
  }

  static void add_meter(GstElement* element, LevelMeter* meter) {
    GstPad* pad = gst_element_get_static_pad(element, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
          GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
          GstMapInfo map;
          if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            static_cast<LevelMeter*>(data)->add(
                {reinterpret_cast<const std::int16_t*>(map.data), map.size / 2});
            gst_buffer_unmap(buffer, &map);
          }
          return GST_PAD_PROBE_OK;
        },
        meter, nullptr);
    gst_object_unref(pad);
  }

  // The playback mix: every remote track goes through it, and the echo
  // canceller's probe hears what it plays. Made on first use.
  void ensure_output() {
    std::lock_guard lock(output_mutex_);
    if (mixer_) return;
    GstElement* mixer = make("audiomixer");
    // Mixed in the packets' own 20 ms steps, not the default 10 ms.
    if (mixer) g_object_set(mixer, "output-buffer-duration", guint64{20'000'000}, nullptr);
    GstElement* convert = make("audioconvert");
    GstElement* resample = make("audioresample");
    GstElement* filter = make("capsfilter");
    GstCaps* caps = gst_caps_from_string(kRawCaps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    const std::string probe_name = "corvalen-echo-" + std::to_string(number_) + "-1";
    GstElement* probe = gst_element_factory_make("webrtcechoprobe", probe_name.c_str());
    GstElement* convert_out = make("audioconvert");
    GstElement* sink = nullptr;
    if (!options_.playback_description.empty()) {
      sink = parse_bin(options_.playback_description);
    } else {
      std::string device;
      {
        std::lock_guard state(mutex_);
        device = output_device_;
      }
      sink = make_output_sink(device);
    }
    GstElement* chain[] = {mixer, convert, resample, filter, probe, convert_out, sink};
    for (GstElement* e : chain)
      if (!e) return;
    for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline_), e);
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) gst_element_link(chain[i], chain[i + 1]);
    for (std::size_t i = std::size(chain); i-- > 0;) gst_element_sync_state_with_parent(chain[i]);
    probes_.push_back({probe_name, probe, {}});
    output_convert_ = convert_out;
    std::lock_guard state(mutex_);
    mixer_ = mixer;
    output_sink_ = sink;
  }

  // The encoder takes a new bitrate at its next frame. In-band correction
  // only goes into packets when the encoder expects some loss.
  static void apply_encoding(GstElement* encoder, const SendEncoding& encoding) {
    g_object_set(encoder, "bitrate", static_cast<gint>(encoding.bitrate), "inband-fec",
                 encoding.fec ? TRUE : FALSE, "packet-loss-percentage", encoding.fec ? 10 : 0,
                 "dtx", encoding.dtx ? TRUE : FALSE, nullptr);
  }

  static GstElement* make_output_sink(const std::string& device) {
    GstElement* sink = make("pulsesink");
    if (!sink) return nullptr;
    // Not waiting for a first buffer: the mix may start before anyone speaks,
    // and a sink holding the pipeline back would keep the microphone from
    // starting at all.
    // Three 10 ms segments in the sound server: every one more is 10 ms
    // later at the ear.
    g_object_set(sink, "buffer-time", gint64{30000}, "latency-time", gint64{10000}, "async", FALSE,
                 nullptr);
    if (!device.empty()) g_object_set(sink, "device", device.c_str(), nullptr);
    return sink;
  }

  void create_description(std::string_view peer_id, DescriptionType type,
                          Done<SessionDescription> done) {
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return done(std::unexpected(peer.error()));
    GstElement* webrtc = (*peer)->webrtc;
    lock.unlock();
    auto* task =
        new PromiseTask<SessionDescription>{this, std::string(peer_id), type, std::move(done)};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          auto* t = static_cast<PromiseTask<SessionDescription>*>(data);
          const GstStructure* reply = gst_promise_get_reply(p);
          const char* key = t->type == DescriptionType::offer ? "offer" : "answer";
          GstWebRTCSessionDescription* description = nullptr;
          if (auto error = promise_error(p, reply)) {
            t->done(fail(ErrorCode::Invalid, *error));
          } else if (reply && gst_structure_get(reply, key, GST_TYPE_WEBRTC_SESSION_DESCRIPTION,
                                                &description, nullptr)) {
            gchar* text = gst_sdp_message_as_text(description->sdp);
            std::string sdp = text;
            g_free(text);
            gst_webrtc_session_description_free(description);
            if (t->type == DescriptionType::answer) sdp = t->engine->masked_answer(t->peer, sdp);
            t->done(SessionDescription{t->type, std::move(sdp)});
          } else {
            t->done(fail(ErrorCode::Invalid, std::string("The ") + key + " could not be made."));
          }
          gst_promise_unref(p);
        },
        task, [](gpointer data) { delete static_cast<PromiseTask<SessionDescription>*>(data); });
    g_signal_emit_by_name(webrtc, type == DescriptionType::offer ? "create-offer" : "create-answer",
                          nullptr, promise);
  }

  // Our answer as the far side must read it: sections it made inactive are
  // inactive here too, whatever webrtcbin kept for them.
  std::string masked_answer(const std::string& peer_id, const std::string& sdp) {
    std::lock_guard lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return sdp;
    auto sections = read_session_description(sdp);
    if (!sections) return sdp;
    (*peer)->answered.clear();
    for (const MediaSection& section : *sections) (*peer)->answered.push_back(section.direction);
    std::vector<std::string> changed((*peer)->masked.size());
    bool any = false;
    for (std::size_t i = 0; i < changed.size(); ++i)
      if ((*peer)->masked[i]) {
        changed[i] = "inactive";
        any = true;
      }
    return any ? with_directions(sdp, changed) : sdp;
  }

  // webrtcbin's statistics, one structure a report entry, in the standard's
  // shapes: its dashed field names in camelCase ("packets-lost" is
  // "packetsLost"), its type by the standard's name ("remote-inbound-rtp"),
  // numbers, flags and texts as they are; what has no such form is left out.
  static json::Value::Array stats_of(const GstStructure* reply) {
    json::Value::Array out;
    if (!reply) return out;
    const auto n = static_cast<guint>(gst_structure_n_fields(reply));
    for (guint i = 0; i < n; ++i) {
      const GValue* entry = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
      if (!entry || !GST_VALUE_HOLDS_STRUCTURE(entry)) continue;
      const GstStructure* stat = gst_value_get_structure(entry);
      json::Value::Object fields;
      const auto m = static_cast<guint>(gst_structure_n_fields(stat));
      for (guint j = 0; j < m; ++j) {
        const char* name = gst_structure_nth_field_name(stat, j);
        if (auto value = stats_value(gst_structure_get_value(stat, name)))
          fields.emplace_back(camel_case(name), std::move(*value));
      }
      out.emplace_back(json::Value(std::move(fields)));
    }
    return out;
  }

  static std::string camel_case(std::string_view name) {
    std::string out;
    bool upper = false;
    for (const char c : name) {
      if (c == '-') {
        upper = true;
        continue;
      }
      out += upper ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : c;
      upper = false;
    }
    return out;
  }

  static std::optional<json::Value> stats_value(const GValue* value) {
    if (!value) return std::nullopt;
    switch (G_TYPE_FUNDAMENTAL(G_VALUE_TYPE(value))) {
      case G_TYPE_BOOLEAN:
        return json::Value(g_value_get_boolean(value) == TRUE);
      case G_TYPE_INT:
        return json::Value(g_value_get_int(value));
      case G_TYPE_UINT:
        return json::Value(g_value_get_uint(value));
      case G_TYPE_INT64:
        return json::Value(static_cast<std::int64_t>(g_value_get_int64(value)));
      case G_TYPE_UINT64:
        return json::Value(static_cast<std::uint64_t>(g_value_get_uint64(value)));
      case G_TYPE_DOUBLE: {
        const double d = g_value_get_double(value);
        return std::isfinite(d) ? std::optional(json::Value(d)) : std::nullopt;
      }
      case G_TYPE_STRING: {
        const char* text = g_value_get_string(value);
        return text ? std::optional(json::Value(text)) : std::nullopt;
      }
      case G_TYPE_ENUM: {
        GEnumClass* type = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(value)));
        GEnumValue* named = g_enum_get_value(type, g_value_get_enum(value));
        std::optional<json::Value> out;
        if (named) out = json::Value(named->value_nick);
        g_type_class_unref(type);
        return out;
      }
      default:
        return std::nullopt;
    }
  }

  // The text of a failed promise, or nothing when it succeeded.
  static std::optional<std::string> promise_error(GstPromise* promise, const GstStructure* reply) {
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
      return "The peer connection was closed before it answered.";
    if (reply && gst_structure_has_field(reply, "error")) {
      GError* error = nullptr;
      gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
      std::string text = error && error->message ? error->message : "the media engine refused it";
      if (error) g_error_free(error);
      if (!text.empty() && text.back() != '.') text += '.';
      return text;
    }
    return std::nullopt;
  }

  void set_description(std::string_view peer_id, SessionDescription description, bool remote,
                       Done<void> done) {
    auto sections = read_session_description(description.sdp);
    if (!sections) return done(std::unexpected(sections.error()));
    std::vector<std::string> shown;
    std::vector<bool> masked;
    std::string text = without_mdns_candidates(description.sdp);
    {
      std::lock_guard lock(mutex_);
      auto peer = find_peer(peer_id);
      if (peer && remote && description.type == DescriptionType::offer) {
        std::vector<std::string> changed(sections->size());
        bool any = false;
        for (std::size_t i = 0; i < sections->size(); ++i) {
          const std::string& now = (*sections)[i].direction;
          const std::string before = i < (*peer)->shown.size() ? (*peer)->shown[i] : "";
          // A section the connection receives on keeps that direction for it.
          const bool keep = !before.empty() && before != "inactive" && now != before;
          shown.push_back(keep ? before : now);
          masked.push_back(keep && now == "inactive");
          if (keep) changed[i] = before;
          any = any || keep;
        }
        if (any) text = with_directions(text, changed);
      } else if (peer && !remote && description.type == DescriptionType::answer) {
        std::vector<std::string> restored((*peer)->masked.size());
        bool any = false;
        for (std::size_t i = 0; i < (*peer)->masked.size(); ++i)
          if ((*peer)->masked[i] && i < (*peer)->answered.size()) {
            restored[i] = (*peer)->answered[i];
            any = true;
          }
        if (any) text = with_directions(text, restored);
      }
    }
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new(&sdp);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()),
                                     static_cast<guint>(text.size()), sdp) != GST_SDP_OK) {
      gst_sdp_message_free(sdp);
      return done(fail(ErrorCode::Invalid, "The session description is not valid."));
    }
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) {
      gst_sdp_message_free(sdp);
      return done(std::unexpected(peer.error()));
    }
    GstElement* webrtc = (*peer)->webrtc;
    lock.unlock();
    GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(
        description.type == DescriptionType::offer ? GST_WEBRTC_SDP_TYPE_OFFER
                                                   : GST_WEBRTC_SDP_TYPE_ANSWER,
        sdp);
    struct Task {
      GstMediaEngine* engine;
      std::string peer;
      bool remote;
      std::vector<MediaSection> sections;
      std::vector<std::string> shown;
      std::vector<bool> masked;
      Done<void> done;
    };
    auto* task = new Task{this,
                          std::string(peer_id),
                          remote,
                          std::move(*sections),
                          std::move(shown),
                          std::move(masked),
                          std::move(done)};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          auto* t = static_cast<Task*>(data);
          if (auto error = promise_error(p, gst_promise_get_reply(p))) {
            t->done(fail(ErrorCode::Invalid, *error));
          } else {
            if (t->remote)
              t->engine->remote_applied(t->peer, std::move(t->sections), std::move(t->shown),
                                        std::move(t->masked));
            t->done({});
          }
          gst_promise_unref(p);
        },
        task, [](gpointer data) { delete static_cast<Task*>(data); });
    g_signal_emit_by_name(webrtc, remote ? "set-remote-description" : "set-local-description", desc,
                          promise);
    gst_webrtc_session_description_free(desc);
  }

  // The remote description is in place: its Opus payload type is what the
  // senders use, and the candidates that came early go in.
  void remote_applied(const std::string& peer_id, std::vector<MediaSection> sections,
                      std::vector<std::string> shown, std::vector<bool> masked) {
    std::unique_lock lock(mutex_);
    auto peer = find_peer(peer_id);
    if (!peer) return;
    (*peer)->remote_set = true;
    if (!shown.empty()) {
      (*peer)->shown = std::move(shown);
      (*peer)->masked = std::move(masked);
    }
    (*peer)->remote_sections = std::move(sections);
    std::optional<unsigned> payload;
    for (const MediaSection& s : (*peer)->remote_sections)
      if (s.kind == "audio" && s.opus_payload && !payload) payload = *s.opus_payload;
    std::vector<GstElement*> payloaders;
    for (const Sender& s : (*peer)->senders) payloaders.push_back(s.pay);
    std::vector<std::pair<unsigned, std::string>> candidates;
    for (const IceCandidate& c : std::exchange((*peer)->pending, {})) {
      if (auto index = mline_index(**peer, c)) candidates.emplace_back(*index, c.candidate);
    }
    GstElement* webrtc = (*peer)->webrtc;
    auto held = std::exchange((*peer)->held, {});
    std::vector<json::Value::Object> announced;
    std::erase_if((*peer)->unnamed, [&](const Peer::Unnamed& u) {
      const auto track = remote_.find(u.track);
      if (track == remote_.end()) return true;
      auto event = announcement_locked(**peer, *track->second, u.mid, u.msid);
      if (event) announced.push_back(std::move(*event));
      return event.has_value();
    });
    lock.unlock();
    for (auto& event : announced) emit(std::move(event));
    if (payload)
      for (GstElement* pay : payloaders) g_object_set(pay, "pt", *payload, nullptr);
    for (const auto& [index, line] : candidates)
      g_signal_emit_by_name(webrtc, "add-ice-candidate", index, line.c_str());
    for (auto& event : held) emit(std::move(event));
  }

  // A far side that learns our candidates checks them at once. Its checks
  // must not reach the ICE agent before the far side's credentials do: one
  // that answered such a check and only then got the answer never completes
  // the connection, and fails it seconds later. So the offering side keeps
  // its candidates until the answer is in; the far side still learns them
  // from the trickle, a moment later.
  void emit_candidate(Peer& peer, json::Value::Object event) {
    {
      std::lock_guard lock(mutex_);
      if (!peer.remote_set) {
        peer.held.push_back(std::move(event));
        return;
      }
    }
    emit(std::move(event));
  }

  // Moves a sender's payloader from `old_pad` (a source pad of `old_tee`, or
  // none) to `new_pad` (or none). Both pads come with a reference that this
  // takes over. The old pad is released on the engine's thread.
  void swap_source(GstElement* pay, GstPad* old_pad, GstElement* old_tee, GstPad* new_pad) {
    GstPad* pay_sink = gst_element_get_static_pad(pay, "sink");
    if (!old_pad) {
      if (new_pad) {
        gst_pad_link(new_pad, pay_sink);
        gst_object_unref(new_pad);
      }
      gst_object_unref(pay_sink);
      return;
    }
    struct Swap {
      GstMediaEngine* engine;
      GstPad* pay_sink;
      GstPad* new_pad;
      GstElement* old_tee;
    };
    auto* swap =
        new Swap{this, pay_sink, new_pad, old_tee ? GST_ELEMENT(gst_object_ref(old_tee)) : nullptr};
    gst_pad_add_probe(
        old_pad, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad* pad, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
          auto* w = static_cast<Swap*>(data);
          if (!w->pay_sink) return GST_PAD_PROBE_REMOVE;
          gst_pad_unlink(pad, w->pay_sink);
          if (w->new_pad) gst_pad_link(w->new_pad, w->pay_sink);
          gst_object_unref(std::exchange(w->pay_sink, nullptr));
          if (w->new_pad) gst_object_unref(std::exchange(w->new_pad, nullptr));
          GstPad* released = GST_PAD(gst_object_ref(pad));
          GstElement* tee = std::exchange(w->old_tee, nullptr);
          w->engine->later([engine = w->engine, released, tee] {
            std::lock_guard taking_down(engine->change_mutex_);
            if (tee) {
              gst_element_release_request_pad(tee, released);
              gst_object_unref(tee);
            }
            gst_object_unref(released);
          });
          return GST_PAD_PROBE_REMOVE;
        },
        swap,
        [](gpointer data) {
          auto* w = static_cast<Swap*>(data);
          if (w->pay_sink) gst_object_unref(w->pay_sink);
          if (w->new_pad) gst_object_unref(w->new_pad);
          if (w->old_tee) gst_object_unref(w->old_tee);
          delete w;
        });
    gst_object_unref(old_pad);
  }

  // Takes a sender off its microphone at once; its payloader goes once no
  // packet is on its way into it. A connection holds the packet until its
  // handshake completes, which one that never connects never does, and that
  // packet holds the microphone's thread: waiting for it here, with the
  // change lock held, would keep the engine from ever closing the connection
  // that would let it go.
  void unlink_sender(const Sender& sender, GstElement* tee) {
    GstPad* pay_sink = gst_element_get_static_pad(sender.pay, "sink");
    if (sender.tee_pad) gst_pad_unlink(sender.tee_pad, pay_sink);
    gst_object_unref(pay_sink);
    auto take_down = [this, sender, tee = tee ? GST_ELEMENT(gst_object_ref(tee)) : nullptr] {
      std::lock_guard taking_down(change_mutex_);
      if (sender.tee_pad) {
        if (tee) gst_element_release_request_pad(tee, sender.tee_pad);
        gst_object_unref(sender.tee_pad);
      }
      if (tee) gst_object_unref(tee);
      // The transceiver stays; it sends nothing from now on.
      GstPad* pay_src = gst_element_get_static_pad(sender.pay, "src");
      gst_pad_unlink(pay_src, sender.webrtc_pad);
      gst_object_unref(pay_src);
      discard(pipeline_, sender.pay);
      if (sender.webrtc_pad) gst_object_unref(sender.webrtc_pad);
    };
    if (sender.tee_pad)
      when_idle(sender.tee_pad, std::move(take_down));
    else
      later(std::move(take_down));
  }

  // Runs a task on the engine's thread, never inside the caller, who may hold
  // the change lock.
  void later(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  // Runs a task on the engine's thread once no buffer is being pushed out of
  // `pad`: at once if none is.
  void when_idle(GstPad* pad, std::function<void()> task) {
    struct Pending {
      GstMediaEngine* engine;
      std::function<void()> task;
    };
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
          auto* pending = static_cast<Pending*>(data);
          if (pending->task) pending->engine->later(std::exchange(pending->task, nullptr));
          return GST_PAD_PROBE_REMOVE;
        },
        new Pending{this, std::move(task)},
        [](gpointer data) { delete static_cast<Pending*>(data); });
  }

  // Takes the entries that belong to the peer out of the map.
  template <class T>
  static std::vector<std::shared_ptr<T>> take_of_peer(
      std::map<std::string, std::shared_ptr<T>, std::less<>>& map, const std::string& peer) {
    std::vector<std::shared_ptr<T>> taken;
    std::erase_if(map, [&](const auto& entry) {
      if (entry.second->peer != peer) return false;
      taken.push_back(entry.second);
      return true;
    });
    return taken;
  }

  void finish_close(const std::shared_ptr<Peer>& peer,
                    const std::vector<std::pair<Sender, GstElement*>>& senders) {
    std::lock_guard changing(change_mutex_);
    {
      std::lock_guard lock(mutex_);
      peers_.erase(peer->id);
    }
    for (const auto& [sender, tee] : senders) unlink_sender(sender, tee);
    // The connection stops first: that waits for its streaming threads, so a
    // remote track still being set up on one of them is complete before the
    // tracks are taken down.
    discard(pipeline_, peer->webrtc);
    std::vector<std::shared_ptr<RemoteTrack>> tracks;
    std::vector<std::shared_ptr<Channel>> channels;
    {
      std::lock_guard lock(mutex_);
      tracks = take_of_peer(remote_, peer->id);
      channels = take_of_peer(channels_, peer->id);
    }
    // Each chain leaves the mix first. With the connection stopped, the mix
    // may no longer take its inputs for live ones and wait for a buffer on
    // every input; a chain's thread pushing into it then never returns, and
    // stopping that chain would wait for it for good.
    for (const auto& track : tracks) {
      if (track->mixer_pad) {
        gst_element_release_request_pad(mixer_, track->mixer_pad);
        gst_object_unref(track->mixer_pad);
      }
      for (GstElement* e : track->chain) discard(pipeline_, e);
    }
    for (const auto& channel : channels) {
      g_signal_handlers_disconnect_by_data(channel->channel, channel.get());
      g_object_unref(channel->channel);
    }
    // Stopped, the connection's threads are gone and nothing of it calls back
    // any more: its handlers go, and with the last reference its ICE agent,
    // its sockets and the agent's thread. A connection kept until the engine
    // ends would hold them through every rejoin of a long session.
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(peer->webrtc), "rtpbin")) {
      g_signal_handlers_disconnect_by_data(rtpbin, peer.get());
      gst_object_unref(rtpbin);
    }
    g_signal_handlers_disconnect_by_data(peer->webrtc, peer.get());
    gst_object_unref(std::exchange(peer->webrtc, nullptr));
  }

  Result<std::string> register_channel(std::string peer_id, GstWebRTCDataChannel* channel) {
    auto entry = std::make_shared<Channel>();
    entry->engine = this;
    entry->peer = std::move(peer_id);
    entry->channel = channel;
    {
      std::lock_guard lock(mutex_);
      entry->id = next_id_locked("dc");
      channels_.emplace(entry->id, entry);
    }
    Channel* raw = entry.get();
    g_signal_connect(channel, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, Channel* c) {
                       c->engine->emit({{"type", "datachannelopen"}, {"channel", c->id}});
                     }),
                     raw);
    g_signal_connect(channel, "on-close", G_CALLBACK(+[](GstWebRTCDataChannel*, Channel* c) {
                       c->engine->emit({{"type", "datachannelclose"}, {"channel", c->id}});
                     }),
                     raw);
    g_signal_connect(
        channel, "on-error", G_CALLBACK(+[](GstWebRTCDataChannel*, GError* error, Channel* c) {
          c->engine->emit({{"type", "datachannelerror"},
                           {"channel", c->id},
                           {"message", error ? error->message : "data channel error"}});
        }),
        raw);
    g_signal_connect(channel, "on-message-string",
                     G_CALLBACK(+[](GstWebRTCDataChannel*, const gchar* text, Channel* c) {
                       c->engine->emit({{"type", "message"},
                                        {"channel", c->id},
                                        {"data", text ? text : ""},
                                        {"binary", false}});
                     }),
                     raw);
    g_signal_connect(channel, "on-message-data",
                     G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, Channel* c) {
                       gsize size = 0;
                       const auto* data =
                           bytes ? static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size))
                                 : nullptr;
                       c->engine->emit({{"type", "message"},
                                        {"channel", c->id},
                                        {"data", protocol::encode_base64(std::span(data, size))},
                                        {"binary", true}});
                     }),
                     raw);
    return entry->id;
  }

  static json::Value::Object channel_fields(GstWebRTCDataChannel* channel) {
    gchar* label = nullptr;
    gchar* protocol = nullptr;
    gboolean ordered = TRUE;
    gboolean negotiated = FALSE;
    gint id = -1;
    g_object_get(channel, "label", &label, "protocol", &protocol, "ordered", &ordered, "negotiated",
                 &negotiated, "id", &id, nullptr);
    json::Value::Object out{{"label", label ? label : ""},
                            {"protocol", protocol ? protocol : ""},
                            {"ordered", ordered == TRUE},
                            {"negotiated", negotiated == TRUE}};
    if (id >= 0) out.emplace_back("id", id);
    g_free(label);
    g_free(protocol);
    return out;
  }

  // ---- callbacks, on GStreamer's threads -------------------------------------

  static void on_ice_candidate(GstElement*, guint mline, gchar* candidate, Peer* peer) {
    peer->engine->emit_candidate(*peer, {{"type", "icecandidate"},
                                         {"peer", peer->id},
                                         {"candidate", candidate ? candidate : ""},
                                         {"sdpMLineIndex", mline}});
  }

  // Each track a connection sends passes a clock sync of its own, which holds
  // every packet until the pipeline's clock reaches its timestamp. Ours come
  // live from the microphone and are due the moment they are made, and
  // holding one holds the microphone's thread. A capture that fell behind
  // once (a busy machine) skips ahead in the sound server's buffer, so its
  // timestamps run ahead of the clock; then every packet is held, the capture
  // falls behind again and skips again, and the voice goes out in broken
  // bursts at a fraction of its rate and never recovers.
  static void on_element_added(GstBin*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory &&
        std::string_view(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) == "clocksync")
      g_object_set(element, "sync", FALSE, nullptr);
  }

  static void on_negotiation_needed(GstElement*, Peer* peer) {
    peer->engine->emit({{"type", "negotiationneeded"}, {"peer", peer->id}});
  }

  static void on_state(GstElement* webrtc, GParamSpec* spec, Peer* peer) {
    const char* property = g_param_spec_get_name(spec);
    gint value = 0;
    g_object_get(webrtc, property, &value, nullptr);
    const std::string state = state_name(property, value);
    const std::string_view name(property);
    const char* type = name == "connection-state"       ? "connectionstatechange"
                       : name == "ice-connection-state" ? "iceconnectionstatechange"
                                                        : "icegatheringstatechange";
    peer->engine->emit({{"type", type}, {"peer", peer->id}, {"state", state}});
    if (name == "ice-gathering-state" && state == "complete")
      peer->engine->emit_candidate(
          *peer, {{"type", "icecandidate"}, {"peer", peer->id}, {"candidate", nullptr}});
    if (name == "connection-state" && (state == "failed" || state == "closed"))
      peer->engine->end_remote_tracks(peer->id, std::nullopt);
  }

  static void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, Peer* peer) {
    g_object_ref(channel);
    auto id = peer->engine->register_channel(peer->id, channel);
    if (!id) return;
    auto fields = channel_fields(channel);
    fields.emplace_back("type", "datachannel");
    fields.emplace_back("peer", peer->id);
    fields.emplace_back("channel", *id);
    peer->engine->emit(std::move(fields));
  }

  static void on_bye(GstElement*, guint, guint ssrc, Peer* peer) {
    peer->engine->end_remote_tracks(peer->id, ssrc);
  }

  void end_remote_tracks(const std::string& peer_id, std::optional<unsigned> ssrc) {
    end_remote_tracks_where([&](const RemoteTrack& track) {
      return track.peer == peer_id && (!ssrc || track.ssrc == *ssrc);
    });
  }

  // A capture source's loop can stop before its first buffer without an
  // error. A sound server's source whose thread started just as the chain was
  // linked onward was seen asking for data without having agreed on a format:
  // it answers "flushing", and its loop then waits for good while the element
  // plays. The microphone looks open and sends nothing. Such a source is
  // started again; once it has captured, its loop only stops with it.
  void restart_stalled_captures() {
    std::vector<GstElement*> stalled;
    std::lock_guard changing(change_mutex_);
    {
      std::lock_guard lock(mutex_);
      for (const auto& [id, track] : tracks_) {
        if (track->ended || track->captured || track->chain.empty()) continue;
        if (capture_stopped(track->chain.front())) stalled.push_back(track->chain.front());
      }
    }
    for (GstElement* source : stalled) {
      gst_element_set_state(source, GST_STATE_READY);
      gst_element_sync_state_with_parent(source);
    }
  }

  // Whether a playing source's streaming loop has stopped. A source made from
  // a description is a bin: its loop is on the pad behind the bin's own.
  static bool capture_stopped(GstElement* source) {
    GstState state = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(source, &state, nullptr, 0) == GST_STATE_CHANGE_FAILURE ||
        state != GST_STATE_PLAYING)
      return false;
    GstPad* pad = gst_element_get_static_pad(source, "src");
    if (!pad) return false;
    if (GST_IS_GHOST_PAD(pad)) {
      GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(pad));
      gst_object_unref(pad);
      pad = target;
      if (!pad) return false;
    }
    const bool stopped = gst_pad_get_task_state(pad) == GST_TASK_PAUSED;
    gst_object_unref(pad);
    return stopped;
  }

  void end_silent_tracks() {
    const gint64 now = g_get_monotonic_time();
    end_remote_tracks_where([&](const RemoteTrack& track) {
      const gint64 last = track.last_packet.load();
      return last != 0 && now - last >= kSilentSenderMicros;
    });
  }

  template <class Which>
  void end_remote_tracks_where(const Which& which) {
    std::vector<std::string> ended;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, track] : remote_) {
        if (track->ended || !which(*track)) continue;
        track->ended = true;
        ended.push_back(id);
      }
    }
    for (const std::string& id : ended) emit({{"type", "trackended"}, {"track", id}});
  }

  static void on_pad_added(GstElement* webrtc, GstPad* pad, Peer* peer) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    peer->engine->receive(webrtc, pad, peer);
  }

  void receive(GstElement* webrtc, GstPad* pad, Peer* peer) {
    ensure_output();
    auto track = std::make_shared<RemoteTrack>();
    track->peer = peer->id;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
      const GstStructure* s = gst_caps_get_structure(caps, 0);
      guint ssrc = 0;
      if (gst_structure_get_uint(s, "ssrc", &ssrc)) track->ssrc = ssrc;
      gst_caps_unref(caps);
    }
    std::string mid;
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver"))
      g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
      gchar* text = nullptr;
      g_object_get(transceiver, "mid", &text, nullptr);
      if (text) mid = text;
      g_free(text);
      gst_object_unref(transceiver);
    }
    GstElement* depay = make("rtpopusdepay");
    GstElement* decoder = make("opusdec");
    GstElement* convert = make("audioconvert");
    GstElement* resample = make("audioresample");
    GstElement* filter = make("capsfilter");
    GstCaps* raw = gst_caps_from_string(kRawCaps);
    g_object_set(filter, "caps", raw, nullptr);
    gst_caps_unref(raw);
    track->volume = make("volume");
    GstElement* queue = make("queue");
    track->chain = {depay, decoder, convert, resample, filter, track->volume, queue};
    for (GstElement* e : track->chain)
      if (!e) return;
    g_object_set(decoder, "plc", TRUE, nullptr);
    add_meter(track->volume, &track->meter);
    std::string pad_msid;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid")) {
      gchar* msid = nullptr;
      g_object_get(pad, "msid", &msid, nullptr);
      if (msid) pad_msid = msid;
      g_free(msid);
    }
    std::optional<json::Value::Object> announce;
    GstElement* mixer = nullptr;
    {
      std::lock_guard lock(mutex_);
      track->id = next_id_locked("rx");
      announce = announcement_locked(*peer, *track, mid, pad_msid);
      if (!announce) peer->unnamed.push_back({track->id, mid, pad_msid});
      remote_.emplace(track->id, track);
      mixer = mixer_;
    }
    for (GstElement* e : track->chain) gst_bin_add(GST_BIN(pipeline_), e);
    for (std::size_t i = 0; i + 1 < track->chain.size(); ++i)
      gst_element_link(track->chain[i], track->chain[i + 1]);
    if (mixer) {
      track->mixer_pad = gst_element_request_pad_simple(mixer, "sink_%u");
      GstPad* out = gst_element_get_static_pad(queue, "src");
      gst_pad_link(out, track->mixer_pad);
      gst_object_unref(out);
      // The playback's latency is asked for whenever a chain comes or goes,
      // but a track's chain answers only once its packets flow: asked
      // earlier, a call left with no other track plays with no latency at
      // all, and the sound server's short buffer then takes every mixed
      // buffer for late and plays silence for good. Asked again once the
      // first buffer reaches the mix, the answer holds this track's delay.
      gst_pad_add_probe(
          track->mixer_pad, GST_PAD_PROBE_TYPE_BUFFER,
          [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
            auto* engine = static_cast<GstMediaEngine*>(data);
            engine->later([engine] { gst_bin_recalculate_latency(GST_BIN(engine->pipeline_)); });
            return GST_PAD_PROBE_REMOVE;
          },
          this, nullptr);
    }
    for (auto e = track->chain.rbegin(); e != track->chain.rend(); ++e)
      gst_element_sync_state_with_parent(*e);
    GstPad* in = gst_element_get_static_pad(depay, "sink");
    gst_pad_add_probe(
        in, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
          static_cast<RemoteTrack*>(data)->last_packet = g_get_monotonic_time();
          return GST_PAD_PROBE_OK;
        },
        track.get(), nullptr);
    gst_pad_link(pad, in);
    gst_object_unref(in);
    (void)webrtc;
    if (announce) emit(std::move(*announce));
  }

  // The "track" event of a received stream, or nothing while its source is
  // unknown. Media can come before the description that names its source (a
  // server sends on a section it has just offered again, to another sender),
  // and webrtcbin then puts the stream on the first section, whoever sent it.
  // So where the far side names its sources, the source says whose stream it
  // is; one not named yet is announced once a description names it. Without
  // named sources the section webrtcbin chose is all there is.
  std::optional<json::Value::Object> announcement_locked(const Peer& peer, const RemoteTrack& track,
                                                         const std::string& mid,
                                                         const std::string& pad_msid) {
    const MediaSection* section = nullptr;
    bool named = false;
    for (const MediaSection& s : peer.remote_sections) {
      named = named || !s.ssrcs.empty();
      if (track.ssrc && std::find(s.ssrcs.begin(), s.ssrcs.end(), track.ssrc) != s.ssrcs.end())
        section = &s;
    }
    if (!section && named && track.ssrc) return std::nullopt;
    if (!section)
      for (const MediaSection& s : peer.remote_sections)
        if (s.mid == mid) section = &s;
    const std::string stream_id =
        section && !section->stream_id.empty() ? section->stream_id : pad_msid;
    return json::Value::Object{
        {"type", "track"},       {"peer", peer.id},
        {"track", track.id},     {"mid", section ? section->mid : mid},
        {"streamId", stream_id}, {"trackId", section ? section->track_id : std::string()}};
  }

  static gboolean on_bus_message(GstBus*, GstMessage* message, GstMediaEngine* engine) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) engine->element_failed(message);
    // Chains come and go while the pipeline plays: its latency is worked out
    // again whenever one of them asks.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_LATENCY)
      gst_bin_recalculate_latency(GST_BIN(engine->pipeline_));
    return G_SOURCE_CONTINUE;
  }

  // A failing microphone ends its track; other failures are told as they are.
  void element_failed(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const std::string text = error && error->message ? error->message : "media error";
    if (error) g_error_free(error);
    std::string ended;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, track] : tracks_) {
        if (track->ended) continue;
        for (GstElement* e : track->chain) {
          if (GST_MESSAGE_SRC(message) == GST_OBJECT(e) ||
              gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(e)))
            ended = id;
        }
      }
    }
    if (!ended.empty()) {
      end_track(ended, false);
      emit({{"type", "trackended"}, {"track", ended}, {"message", text}});
    } else {
      emit({{"type", "error"}, {"message", text}});
    }
  }

  MediaEventSink sink_;
  GstEngineOptions options_;
  unsigned number_ = 0;
  GstElement* pipeline_ = nullptr;
  GMainContext* context_ = nullptr;
  std::atomic<bool> stopping_{false};
  GSource* bus_source_ = nullptr;
  std::thread thread_;

  // Changes to the pipeline's elements, one at a time: the commands that make
  // them come from several threads at once (a join opens two connections and
  // the microphone together).
  std::mutex change_mutex_;
  std::mutex output_mutex_;  // making the playback mix, once, and its probes
  std::vector<EchoProbe> probes_;
  GstElement* output_convert_ = nullptr;  // what follows the last probe
  std::mutex mutex_;                      // everything below
  std::uint64_t counter_ = 0;
  std::map<std::string, std::shared_ptr<Peer>, std::less<>> peers_;
  std::map<std::string, std::shared_ptr<LocalTrack>, std::less<>> tracks_;
  std::map<std::string, std::shared_ptr<RemoteTrack>, std::less<>> remote_;
  std::map<std::string, std::shared_ptr<Channel>, std::less<>> channels_;
  std::string output_device_;
  GstElement* mixer_ = nullptr;
  GstElement* output_sink_ = nullptr;
};

}  // namespace

std::vector<std::string> missing_media_packages(const GstEngineOptions& options) {
  std::set<std::string> missing;
  std::string error;
  if (!init_gstreamer(error)) return {"libgstreamer1.0-0"};
  for (const Needed& n : kNeeded)
    if (!has_element(n.element)) missing.insert(n.package);
  if (options.capture_description.empty() && !has_element("pulsesrc"))
    missing.insert("gstreamer1.0-pulseaudio");
  if (options.playback_description.empty() && !has_element("pulsesink"))
    missing.insert("gstreamer1.0-pulseaudio");
  return {missing.begin(), missing.end()};
}

Result<std::unique_ptr<MediaEngine>> make_gst_media_engine(MediaEventSink sink,
                                                           GstEngineOptions options) {
  std::string error;
  if (!init_gstreamer(error))
    return fail(ErrorCode::Unavailable, "Voice needs GStreamer, which did not start: " + error);
  const auto missing = missing_media_packages(options);
  if (!missing.empty()) {
    std::string list;
    for (const auto& p : missing) list += (list.empty() ? "" : ", ") + p;
    return fail(ErrorCode::Unavailable,
                "Voice needs GStreamer parts this system lacks; install: " + list + ".");
  }
  auto engine = std::make_unique<GstMediaEngine>(std::move(sink), std::move(options));
  if (auto started = engine->start(); !started) return std::unexpected(started.error());
  return engine;
}

}  // namespace corvalen::desktop::platform::gst
