// What the engine receives and plays: each remote track's chain, the mix,
// the speaker and the echo cancellers' probes of what is played.
#include "platform/gst/gst_engine.hpp"

namespace corvalen::desktop::platform::gst::detail {

Result<void> GstMediaEngine::set_volume(std::string_view track_id, double gain) {
  if (!(gain >= 0 && gain <= 10))
    return fail(ErrorCode::Invalid, "The volume must be a number from 0 to 10.");
  std::lock_guard lock(mutex_);
  const auto it = remote_.find(track_id);
  if (it == remote_.end()) return fail(ErrorCode::NotFound, "The remote track does not exist.");
  g_object_set(it->second->volume, "volume", gain, nullptr);
  return {};
}

Result<void> GstMediaEngine::set_output_device(std::string_view device_id) {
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

std::vector<TrackLevel> GstMediaEngine::levels() {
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

std::string GstMediaEngine::hold_probe(const std::string& track) {
  std::lock_guard lock(output_mutex_);
  for (EchoProbe& p : probes_)
    if (p.track.empty()) {
      p.track = track;
      return p.name;
    }
  if (probes_.empty() || !output_queue_) return {};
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
  splice_after(probes_.back().element, probe.element, output_queue_);
  probes_.push_back(std::move(probe));
  return probes_.back().name;
}

void GstMediaEngine::release_probe(const std::string& track) {
  std::lock_guard lock(output_mutex_);
  for (EchoProbe& p : probes_)
    if (p.track == track) p.track.clear();
}

void GstMediaEngine::ensure_output() {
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
  // The echo cancellers must hold what is played before its echo comes
  // back. Straight after the probes, the sink held the mix back until the
  // sound server had room for it, which was later than the cancellers
  // looked for it, so they were handed silence and removed nothing. The
  // queue takes the mix as soon as it is made; the sink still plays it at
  // the same time, so nothing is heard later.
  GstElement* probed = make("queue");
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
  GstElement* chain[] = {mixer, convert, resample, filter, probe, probed, convert_out, sink};
  for (GstElement* e : chain)
    if (!e) return;
  for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline_), e);
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) gst_element_link(chain[i], chain[i + 1]);
  for (std::size_t i = std::size(chain); i-- > 0;) gst_element_sync_state_with_parent(chain[i]);
  probes_.push_back({probe_name, probe, {}});
  output_queue_ = probed;
  output_convert_ = convert_out;
  std::lock_guard state(mutex_);
  mixer_ = mixer;
  output_sink_ = sink;
}

GstElement* GstMediaEngine::make_output_sink(const std::string& device) {
  GstElement* sink = make("pulsesink");
  if (!sink) return nullptr;
  // Not waiting for a first buffer: the mix may start before anyone speaks,
  // and a sink holding the pipeline back would keep the microphone from
  // starting at all.
  // 40 ms in the sound server, written in 10 ms segments: every segment more
  // is 10 ms later at the ear. With the mix queued ready for the sink, the
  // sound server's buffer stays full, so 40 ms starves it no more often than
  // 60 ms did when the sink waited on the mixer, at the same delay to the
  // ear; with only 30 ms and no queue, a desktop busy with a game beside the
  // call left the sink starved, and each underflow was a gap heard.
  g_object_set(sink, "buffer-time", gint64{40000}, "latency-time", gint64{10000}, "async", FALSE,
               nullptr);
  if (!device.empty()) g_object_set(sink, "device", device.c_str(), nullptr);
  return sink;
}

void GstMediaEngine::end_remote_tracks(const std::string& peer_id, std::optional<unsigned> ssrc) {
  end_remote_tracks_where([&](const RemoteTrack& track) {
    return track.peer == peer_id && (!ssrc || track.ssrc == *ssrc);
  });
}

void GstMediaEngine::end_silent_tracks() {
  const gint64 now = g_get_monotonic_time();
  end_remote_tracks_where([&](const RemoteTrack& track) {
    const gint64 last = track.last_packet.load();
    return last != 0 && now - last >= kSilentSenderMicros;
  });
}

void GstMediaEngine::on_pad_added(GstElement* webrtc, GstPad* pad, Peer* peer) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  peer->engine->receive(webrtc, pad, peer);
}

void GstMediaEngine::receive(GstElement* webrtc, GstPad* pad, Peer* peer) {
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

std::optional<json::Value::Object> GstMediaEngine::announcement_locked(
    const Peer& peer, const RemoteTrack& track, const std::string& mid,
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

}  // namespace corvalen::desktop::platform::gst::detail
