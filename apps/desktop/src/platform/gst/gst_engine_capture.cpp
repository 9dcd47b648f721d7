// The engine's microphones: capture, processing, encoding and the hand-over
// of a sender from one microphone to its successor.
#include "platform/gst/gst_engine.hpp"

namespace corvalen::desktop::platform::gst::detail {

Result<std::string> GstMediaEngine::open_microphone(const CaptureOptions& options) {
  std::lock_guard changing(change_mutex_);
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
      // Read in 20 ms segments, which is the delay; the 200 ms behind them
      // only hold what a busy machine could not take in time, where 60 ms
      // overran and dropped speech.
      g_object_set(source, "buffer-time", gint64{200000}, "latency-time", gint64{20000}, nullptr);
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
  // Echo cancellation and noise suppression in one processor, gain control in
  // a second one after it. Run in the same processor as the canceller, gain
  // control undid the cancellation: with a speaker leaking into the
  // microphone 38 dB down, the echo came back as loud as with no processing
  // at all, and louder once the gain had risen. After the canceller it only
  // lifts what the canceller left. The canceller's short filter, not the
  // extended one, removed more of that echo.
  const bool cleaning = options.echo_cancellation || options.noise_suppression;
  if (cleaning) {
    GstElement* dsp = make("webrtcdsp");
    g_object_set(dsp, "echo-cancel", options.echo_cancellation ? TRUE : FALSE, "noise-suppression",
                 options.noise_suppression ? TRUE : FALSE, "gain-control", FALSE, "extended-filter",
                 FALSE, nullptr);
    if (!probe.empty()) g_object_set(dsp, "probe", probe.c_str(), nullptr);
    track->chain.push_back(dsp);
  }
  if (options.auto_gain_control) {
    GstElement* gain = make("webrtcdsp");
    g_object_set(gain, "echo-cancel", FALSE, "noise-suppression", FALSE, "gain-control", TRUE,
                 "high-pass-filter", cleaning ? FALSE : TRUE, nullptr);
    track->chain.push_back(gain);
  }
  track->gate = make("volume");
  GstElement* encoder = make("opusenc");
  track->encoder = encoder;
  // 20 ms frames: each packet wakes every thread on its way through both
  // engines, and 10 ms frames cost twice the wake-ups for 10 ms less delay.
  // Speech at 32 kbit/s sounds the same at a lower complexity.
  //
  // Constant bitrate, so that a quality preset is what goes out: the
  // encoder's default (constrained variable bitrate) sent 12 and 24 kbit/s
  // presets at 16-20 and 20-30 kbit/s of payload in a call. Silence still
  // costs nothing where the preset asks for it (see gate_dtx). The audio
  // bandwidth follows the bitrate instead of being held at full band, which
  // at 12 kbit/s spends the bits on highs speech does not need and costs the
  // encoder more.
  if (encoder) {
    g_object_set(encoder, "frame-size", 20, "complexity", 5, nullptr);
    gst_util_set_object_arg(G_OBJECT(encoder), "bitrate-type", "cbr");
    gst_util_set_object_arg(G_OBJECT(encoder), "bandwidth", "auto");
    apply_encoding(*track, {});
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
  gate_dtx(*track);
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

Result<void> GstMediaEngine::set_track_enabled(std::string_view track_id, bool enabled) {
  std::lock_guard lock(mutex_);
  const auto it = tracks_.find(track_id);
  if (it == tracks_.end() || it->second->ended)
    return fail(ErrorCode::NotFound, "The track is not open.");
  g_object_set(it->second->gate, "mute", enabled ? FALSE : TRUE, nullptr);
  return {};
}

Result<void> GstMediaEngine::set_encoding(std::string_view track_id, const SendEncoding& encoding) {
  std::lock_guard lock(mutex_);
  const auto it = tracks_.find(track_id);
  if (it == tracks_.end() || it->second->ended)
    return fail(ErrorCode::NotFound, "The track is not open.");
  apply_encoding(*it->second, encoding);
  return {};
}

void GstMediaEngine::stop_track(std::string_view track_id) {
  end_track(track_id, true);
}

std::vector<AudioDevice> GstMediaEngine::devices() {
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

void GstMediaEngine::captured(const std::string& track_id) {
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

void GstMediaEngine::end_track(std::string_view track_id, bool hand_over) {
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

bool GstMediaEngine::feeds_sender_locked(const std::string& track) {
  for (const auto& [id, peer] : peers_)
    for (const Sender& s : peer->senders)
      if (s.track == track && s.tee_pad) return true;
  return false;
}

void GstMediaEngine::handed_over(const std::string& track) {
  {
    std::lock_guard lock(mutex_);
    const auto it = tracks_.find(track);
    if (it == tracks_.end() || !it->second->handing_over || feeds_sender_locked(track)) return;
  }
  take_down_track(track);
}

void GstMediaEngine::take_down_track(const std::string& track_id) {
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

GstElement* GstMediaEngine::tee_of(const std::string& track) {
  const auto it = tracks_.find(track);
  return it == tracks_.end() || (it->second->ended && !it->second->handing_over) ? nullptr
                                                                                 : it->second->tee;
}

void GstMediaEngine::add_meter(GstElement* element, LevelMeter* meter) {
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

void GstMediaEngine::apply_encoding(LocalTrack& track, const SendEncoding& encoding) {
  g_object_set(track.encoder, "bitrate", static_cast<gint>(encoding.bitrate), "inband-fec",
               encoding.fec ? TRUE : FALSE, "packet-loss-percentage", encoding.fec ? 10 : 0,
               nullptr);
  // The encoder's input turns it on or off at its next buffer.
  track.dtx_wanted = encoding.dtx;
}

void GstMediaEngine::gate_dtx(LocalTrack& track) {
  GstPad* pad = gst_element_get_static_pad(track.encoder, "sink");
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* t = static_cast<LocalTrack*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
        const auto* samples = reinterpret_cast<const std::int16_t*>(map.data);
        const std::size_t count = map.size / 2;
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
        gst_buffer_unmap(buffer, &map);
        const double rms = count ? std::sqrt(sum / double(count)) / 32768.0 : 0;
        const bool quiet = rms < std::pow(10.0, kQuietInputDb / 20);
        t->quiet_samples = quiet ? t->quiet_samples + count : 0;
        const bool dtx = t->dtx_wanted && t->quiet_samples >= kQuietBeforeDtxSamples;
        if (dtx != t->dtx_on) {
          t->dtx_on = dtx;
          g_object_set(t->encoder, "dtx", dtx ? TRUE : FALSE, nullptr);
        }
        return GST_PAD_PROBE_OK;
      },
      &track, nullptr);
  gst_object_unref(pad);
}

void GstMediaEngine::restart_stalled_captures() {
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

bool GstMediaEngine::capture_stopped(GstElement* source) {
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

}  // namespace corvalen::desktop::platform::gst::detail
