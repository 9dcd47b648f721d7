#pragma once
// The engine's one class and what its parts share, for the files that make it
// up: capture (microphones and what they send through), peer connections
// (descriptions, candidates, senders, data channels) and playback (what is
// received, the mix and the speaker). Only the engine's own files include it.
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

namespace corvalen::desktop::platform::gst::detail {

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

inline bool init_gstreamer(std::string& error) {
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

inline bool has_element(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (!factory) return false;
  gst_object_unref(factory);
  return true;
}

inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

inline GstElement* make(const char* factory) {
  return gst_element_factory_make(factory, nullptr);
}

// Stops an element and takes it out of its bin. Its state is locked first: a
// bin regaining PLAYING (after any child's asynchronous change) sets every
// child it holds, and would start a stopped element again just before it is
// removed and freed while it runs.
inline void discard(GstElement* bin, GstElement* element) {
  gst_element_set_locked_state(element, TRUE);
  gst_element_set_state(element, GST_STATE_NULL);
  gst_bin_remove(GST_BIN(bin), element);
}

// A bin from a pipeline description with its one free pad ghosted.
inline GstElement* parse_bin(const std::string& description) {
  GError* err = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
  if (err) g_error_free(err);
  return bin;
}

inline std::string state_name(const char* property, int value) {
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
inline std::string percent_encode(std::string_view text) {
  gchar* escaped = g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE);
  std::string out = escaped ? escaped : "";
  g_free(escaped);
  return out;
}

inline std::optional<std::string> ice_url(const std::string& url, const IceServer& server) {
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

// Opus's discontinuous transmission takes any steady sound for background,
// however loud: a held note or a steady tone goes out as comfort noise about
// a second after it starts, and the far side hears a faint hiss instead. So
// the encoder may only use it once its input has been quiet (below this
// level, in dBFS) for this long; any louder buffer turns it off again before
// that buffer is encoded.
constexpr double kQuietInputDb = -50;
constexpr std::uint64_t kQuietBeforeDtxSamples = 48000 / 5;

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
  // Whether the senders' encoding asks to send nothing through silence.
  std::atomic<bool> dtx_wanted{false};
  // The encoder's discontinuous transmission as last set, and how long its
  // input has been quiet (samples); both kept by the capture's own thread.
  bool dtx_on = false;
  std::uint64_t quiet_samples = 0;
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

  ~GstMediaEngine() override;

  Result<void> start();

  // ---- peer connections ----------------------------------------------------

  Result<std::string> create_peer(const PeerConfig& config) override;

  void create_offer(std::string_view peer, Done<SessionDescription> done) override;

  void create_answer(std::string_view peer, Done<SessionDescription> done) override;

  void set_local_description(std::string_view peer, SessionDescription description,
                             Done<void> done) override;

  void set_remote_description(std::string_view peer, SessionDescription description,
                              Done<void> done) override;

  Result<void> add_ice_candidate(std::string_view peer_id, const IceCandidate& candidate) override;

  Result<std::string> add_track(std::string_view peer_id, std::string_view track_id,
                                std::string_view stream_id) override;

  Result<std::string> add_receiver(std::string_view peer_id) override;

  Result<void> remove_track(std::string_view peer_id, std::string_view sender_id) override;

  Result<void> replace_track(std::string_view peer_id, std::string_view sender_id,
                             std::string_view track_id) override;

  Result<std::string> create_data_channel(std::string_view peer_id,
                                          const DataChannelOptions& options) override;

  Result<void> send_data(std::string_view channel_id, std::string_view data, bool binary) override;

  Result<void> close_data_channel(std::string_view channel_id) override;

  void get_stats(std::string_view peer_id, Done<std::string> done) override;

  void close_peer(std::string_view peer_id) override;

  // ---- tracks and devices --------------------------------------------------

  Result<std::string> open_microphone(const CaptureOptions& options) override;

  Result<void> set_track_enabled(std::string_view track_id, bool enabled) override;

  Result<void> set_encoding(std::string_view track_id, const SendEncoding& encoding) override;

  void stop_track(std::string_view track_id) override;

  Result<void> set_volume(std::string_view track_id, double gain) override;

  Result<void> set_output_device(std::string_view device_id) override;

  std::vector<AudioDevice> devices() override;

  std::vector<TrackLevel> levels() override;

 private:
  // Moves a sender onto `track_id` (none when empty). The change lock is held.
  void feed_sender(std::string_view peer_id, std::string_view sender_id,
                   const std::string& track_id);

  // A microphone's first buffer: the senders waiting for it move over.
  void captured(const std::string& track_id);

  // Ends a microphone's track. One the pages stop while it feeds a sender
  // keeps feeding it until the sender gets its successor (`hand_over`); a
  // failed one stops at once.
  void end_track(std::string_view track_id, bool hand_over);

  bool feeds_sender_locked(const std::string& track);

  // A stopped track whose last sender has its successor stops now. The
  // change lock is held.
  void handed_over(const std::string& track);

  // Takes a stopped track's senders off it and its chain down. The change
  // lock is held, `mutex_` is not.
  void take_down_track(const std::string& track_id);

  // ---- helpers (mutex_ held where the name says _locked) --------------------

  std::string next_id_locked(std::string_view prefix);

  std::string next_id(std::string_view prefix);

  // A free probe of the playback mix for the microphone `track`, added to the
  // mix when every probe is held; its name, or empty without a mix.
  std::string hold_probe(const std::string& track);

  void release_probe(const std::string& track);

  Result<Peer*> find_peer(std::string_view id);

  // The channel with a reference of the caller's own, for use outside the lock.
  Result<GstWebRTCDataChannel*> channel_ref(std::string_view id);

  // The tee of a track whose chain still runs (an open one, or a stopped one
  // still handing over).
  GstElement* tee_of(const std::string& track);

  static Result<unsigned> mline_index(const Peer& peer, const IceCandidate& candidate);

  void emit(json::Value::Object members);

  static void add_meter(GstElement* element, LevelMeter* meter);

  // The playback mix: every remote track goes through it, and the echo
  // canceller's probe hears what it plays. Made on first use.
  void ensure_output();

  // The encoder takes a new bitrate at its next frame. In-band correction
  // only goes into packets when the encoder expects some loss.
  static void apply_encoding(LocalTrack& track, const SendEncoding& encoding);

  // Allows the encoder's discontinuous transmission only through silence
  // (see kQuietInputDb), by the level of each buffer it is given.
  static void gate_dtx(LocalTrack& track);

  static GstElement* make_output_sink(const std::string& device);

  void create_description(std::string_view peer_id, DescriptionType type,
                          Done<SessionDescription> done);

  // Our answer as the far side must read it: sections it made inactive are
  // inactive here too, whatever webrtcbin kept for them.
  std::string masked_answer(const std::string& peer_id, const std::string& sdp);

  // webrtcbin's statistics, one structure a report entry, in the standard's
  // shapes: its dashed field names in camelCase ("packets-lost" is
  // "packetsLost"), its type by the standard's name ("remote-inbound-rtp"),
  // numbers, flags and texts as they are; what has no such form is left out.
  static json::Value::Array stats_of(const GstStructure* reply);

  static std::string camel_case(std::string_view name);

  static std::optional<json::Value> stats_value(const GValue* value);

  // The text of a failed promise, or nothing when it succeeded.
  static std::optional<std::string> promise_error(GstPromise* promise, const GstStructure* reply);

  void set_description(std::string_view peer_id, SessionDescription description, bool remote,
                       Done<void> done);

  // The remote description is in place: its Opus payload type is what the
  // senders use, and the candidates that came early go in.
  void remote_applied(const std::string& peer_id, std::vector<MediaSection> sections,
                      std::vector<std::string> shown, std::vector<bool> masked);

  // A far side that learns our candidates checks them at once. Its checks
  // must not reach the ICE agent before the far side's credentials do: one
  // that answered such a check and only then got the answer never completes
  // the connection, and fails it seconds later. So the offering side keeps
  // its candidates until the answer is in; the far side still learns them
  // from the trickle, a moment later.
  void emit_candidate(Peer& peer, json::Value::Object event);

  // Moves a sender's payloader from `old_pad` (a source pad of `old_tee`, or
  // none) to `new_pad` (or none). Both pads come with a reference that this
  // takes over. The old pad is released on the engine's thread.
  void swap_source(GstElement* pay, GstPad* old_pad, GstElement* old_tee, GstPad* new_pad);

  // Takes a sender off its microphone at once; its payloader goes once no
  // packet is on its way into it. A connection holds the packet until its
  // handshake completes, which one that never connects never does, and that
  // packet holds the microphone's thread: waiting for it here, with the
  // change lock held, would keep the engine from ever closing the connection
  // that would let it go.
  void unlink_sender(const Sender& sender, GstElement* tee);

  // Runs a task on the engine's thread, never inside the caller, who may hold
  // the change lock.
  void later(std::function<void()> task);

  // Runs a task on the engine's thread once no buffer is being pushed out of
  // `pad`: at once if none is.
  void when_idle(GstPad* pad, std::function<void()> task);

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
                    const std::vector<std::pair<Sender, GstElement*>>& senders);

  Result<std::string> register_channel(std::string peer_id, GstWebRTCDataChannel* channel);

  static json::Value::Object channel_fields(GstWebRTCDataChannel* channel);

  // ---- callbacks, on GStreamer's threads -------------------------------------

  static void on_ice_candidate(GstElement*, guint mline, gchar* candidate, Peer* peer);

  // Each track a connection sends passes a clock sync of its own, which holds
  // every packet until the pipeline's clock reaches its timestamp. Ours come
  // live from the microphone and are due the moment they are made, and
  // holding one holds the microphone's thread. A capture that fell behind
  // once (a busy machine) skips ahead in the sound server's buffer, so its
  // timestamps run ahead of the clock; then every packet is held, the capture
  // falls behind again and skips again, and the voice goes out in broken
  // bursts at a fraction of its rate and never recovers.
  static void on_element_added(GstBin*, GstElement* element, gpointer);

  static void on_negotiation_needed(GstElement*, Peer* peer);

  static void on_state(GstElement* webrtc, GParamSpec* spec, Peer* peer);

  static void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, Peer* peer);

  static void on_bye(GstElement*, guint, guint ssrc, Peer* peer);

  void end_remote_tracks(const std::string& peer_id, std::optional<unsigned> ssrc);

  // A capture source's loop can stop before its first buffer without an
  // error. A sound server's source whose thread started just as the chain was
  // linked onward was seen asking for data without having agreed on a format:
  // it answers "flushing", and its loop then waits for good while the element
  // plays. The microphone looks open and sends nothing. Such a source is
  // started again; once it has captured, its loop only stops with it.
  void restart_stalled_captures();

  // Whether a playing source's streaming loop has stopped. A source made from
  // a description is a bin: its loop is on the pad behind the bin's own.
  static bool capture_stopped(GstElement* source);

  void end_silent_tracks();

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

  static void on_pad_added(GstElement* webrtc, GstPad* pad, Peer* peer);

  void receive(GstElement* webrtc, GstPad* pad, Peer* peer);

  // The "track" event of a received stream, or nothing while its source is
  // unknown. Media can come before the description that names its source (a
  // server sends on a section it has just offered again, to another sender),
  // and webrtcbin then puts the stream on the first section, whoever sent it.
  // So where the far side names its sources, the source says whose stream it
  // is; one not named yet is announced once a description names it. Without
  // named sources the section webrtcbin chose is all there is.
  std::optional<json::Value::Object> announcement_locked(const Peer& peer, const RemoteTrack& track,
                                                         const std::string& mid,
                                                         const std::string& pad_msid);

  static gboolean on_bus_message(GstBus*, GstMessage* message, GstMediaEngine* engine);

  // A failing microphone ends its track; other failures are told as they are.
  void element_failed(GstMessage* message);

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
  GstElement* output_queue_ = nullptr;    // what follows the last probe
  GstElement* output_convert_ = nullptr;  // what feeds the speaker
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

}  // namespace corvalen::desktop::platform::gst::detail
