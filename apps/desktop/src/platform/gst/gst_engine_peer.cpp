// The engine's peer connections: descriptions, candidates, senders, data
// channels, statistics and closing.
#include "platform/gst/gst_engine.hpp"

namespace corvalen::desktop::platform::gst::detail {

// Builds a webrtcbin for one peer, registers it under a new id and starts it inside the shared
// pipeline. The other methods look the peer up by that id. change_mutex_ serialises changes to the
// pipeline's shape, while mutex_ guards the maps and is held only briefly.
Result<std::string> GstMediaEngine::create_peer(const PeerConfig& config) {
  std::lock_guard changing(change_mutex_);
  GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
  if (!webrtc) return fail(ErrorCode::Unavailable, "The peer connection could not be made.");
  // A new element has a floating reference, which gst_bin_add would otherwise take over. Sinking
  // it first gives the engine a reference of its own, so the element outlives its removal from the
  // pipeline until finish_close drops that reference.
  gst_object_ref_sink(webrtc);
  // With max-bundle all media sections and data channels share one transport, so one set of ICE
  // candidates serves the whole connection.
  gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
  // A voice call's jitter buffer: 200 ms by default, far more than speech
  // on a working network needs; what is held up is heard that much later.
  // Packets in order pass at once, so this only bounds how long a missing
  // one is waited for, and it is part of the delay every sample is played at.
  g_object_set(webrtc, "latency", guint{40}, nullptr);
  if (config.relay_only) gst_util_set_object_arg(G_OBJECT(webrtc), "ice-transport-policy", "relay");
  // webrtcbin has a single "stun-server" property, so the first STUN address is kept and later
  // ones are passed over; TURN servers are added one by one. With two STUN addresses and one TURN
  // address, the first STUN and the TURN are used. Addresses that ice_url cannot convert are
  // skipped.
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
  // The handlers get a bare pointer and hold no share in the peer. It stays valid because
  // close_peer's task keeps a shared_ptr until finish_close has stopped the element and
  // disconnected them.
  Peer* raw = peer.get();
  g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(+on_ice_candidate), raw);
  g_signal_connect(webrtc, "on-negotiation-needed", G_CALLBACK(+on_negotiation_needed), raw);
  g_signal_connect(webrtc, "on-data-channel", G_CALLBACK(+on_data_channel), raw);
  g_signal_connect(webrtc, "pad-added", G_CALLBACK(+on_pad_added), raw);
  g_signal_connect(webrtc, "element-added", G_CALLBACK(+on_element_added), nullptr);
  for (const char* property :
       {"notify::connection-state", "notify::ice-connection-state", "notify::ice-gathering-state"})
    g_signal_connect(webrtc, property, G_CALLBACK(+on_state), raw);
  {
    // The peer is in the map before the element starts, so a handler that fires during start-up
    // finds it by id.
    std::lock_guard lock(mutex_);
    peers_.emplace(peer->id, peer);
  }
  gst_bin_add(GST_BIN(pipeline_), webrtc);
  // An element added to a running bin stays in its own state until told otherwise. Without this
  // the connection would remain stopped while the pipeline plays.
  gst_element_sync_state_with_parent(webrtc);
  // The RTP session inside says when a remote sender leaves (RTCP BYE).
  if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin")) {
    g_signal_connect(rtpbin, "on-bye-ssrc", G_CALLBACK(+on_bye), raw);
    gst_object_unref(rtpbin);
  }
  return peer->id;
}

void GstMediaEngine::create_offer(std::string_view peer, Done<SessionDescription> done) {
  create_description(peer, DescriptionType::offer, std::move(done));
}

void GstMediaEngine::create_answer(std::string_view peer, Done<SessionDescription> done) {
  create_description(peer, DescriptionType::answer, std::move(done));
}

void GstMediaEngine::set_local_description(std::string_view peer, SessionDescription description,
                                           Done<void> done) {
  set_description(peer, std::move(description), false, std::move(done));
}

void GstMediaEngine::set_remote_description(std::string_view peer, SessionDescription description,
                                            Done<void> done) {
  set_description(peer, std::move(description), true, std::move(done));
}

// Hands a remote candidate to webrtcbin, or queues it until the remote description has been
// applied. An empty candidate, or one with an mDNS host name, is accepted and dropped, and does
// not count towards the limit.
Result<void> GstMediaEngine::add_ice_candidate(std::string_view peer_id,
                                               const IceCandidate& candidate) {
  if (candidate.candidate.empty()) return {};  // the end of the remote side's candidates
  auto line = check_ice_candidate(candidate.candidate);
  if (!line) return std::unexpected(line.error());
  if (names_mdns_host(*line)) return {};
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return std::unexpected(peer.error());
  // This must come before queueing as well as before use: mline_index reads sdp_mid without a test
  // when there is no index, and remote_applied later runs it on the queued candidates.
  if (!candidate.sdp_mid && !candidate.sdp_mline_index)
    return fail(ErrorCode::Invalid,
                "The ICE candidate names neither a media section index nor a media identifier.");
  // Queued candidates count too, so the limit also bounds the pending list. Were it 3, the fourth
  // candidate to reach this line would be refused.
  if (++(*peer)->candidates > kMaxRemoteCandidates)
    return fail(ErrorCode::Invalid, "The peer connection takes at most " +
                                        std::to_string(kMaxRemoteCandidates) +
                                        " ICE candidates from the far side.");
  // Until the remote description is applied there are no sections to match an index or identifier
  // against. remote_applied replays the list and drops what still matches no section.
  if (!(*peer)->remote_set) {
    (*peer)->pending.push_back({*line, candidate.sdp_mid, candidate.sdp_mline_index});
    return {};
  }
  auto index = mline_index(**peer, candidate);
  if (!index) return std::unexpected(index.error());
  GstElement* webrtc = (*peer)->webrtc;
  // webrtcbin is called without mutex_, because handlers it may run, such as on_ice_candidate,
  // take that mutex through emit_candidate.
  lock.unlock();
  g_signal_emit_by_name(webrtc, "add-ice-candidate", *index, line->c_str());
  return {};
}

// Builds the sending branch from the track's tee through an Opus payloader to a requested pad on
// webrtcbin. The id it returns names the sender for remove_track and replace_track.
Result<std::string> GstMediaEngine::add_track(std::string_view peer_id, std::string_view track_id,
                                              std::string_view stream_id) {
  // Held to the end, although mutex_ is released below: finish_close needs this mutex before it
  // drops the connection element, so the webrtc pointer stays usable while the branch is built.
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
  // A provisional payload type. remote_applied replaces it once the far side's description says
  // which number it uses for Opus.
  g_object_set(sender.pay, "pt", kDefaultOpusPayload, nullptr);
  gst_bin_add(GST_BIN(pipeline_), sender.pay);
  sender.webrtc_pad = gst_element_request_pad_simple(webrtc, "sink_%u");
  if (!sender.webrtc_pad)
    return fail(ErrorCode::Unavailable, "The peer connection refused a track.");
  // Not each webrtcbin pad class has this property, and setting one that is missing only logs a
  // GLib warning, so it is looked up first. Without a stream id it is left alone.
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
  // The branch is joined from the network end backwards: the payloader is linked to webrtcbin and
  // brought to the pipeline's state before the tee feeds it. Were the tee linked first, a buffer
  // could reach a stopped payloader, and the error would travel back to the source.
  GstPad* pay_src = gst_element_get_static_pad(sender.pay, "src");
  gst_pad_link(pay_src, sender.webrtc_pad);
  gst_object_unref(pay_src);
  gst_element_sync_state_with_parent(sender.pay);
  sender.tee_pad = gst_element_request_pad_simple(tee, "src_%u");
  GstPad* pay_sink = gst_element_get_static_pad(sender.pay, "sink");
  gst_pad_link(sender.tee_pad, pay_sink);
  gst_object_unref(pay_sink);

  // The peer is looked up afresh, because close_peer takes only mutex_ and may have marked it
  // closed while the branch was being built.
  lock.lock();
  const std::string id = sender.id;
  if (auto again = find_peer(peer_id)) (*again)->senders.push_back(sender);
  return id;
}

// Adds a receive-only Opus transceiver, so that the next offer has a section on which the far side
// can send. Incoming media then arrives through the "pad-added" handler.
Result<std::string> GstMediaEngine::add_receiver(std::string_view peer_id) {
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
  if (!transceiver) return fail(ErrorCode::Unavailable, "The peer connection refused a receiver.");
  // The signal returns a reference of the caller's own; webrtcbin keeps another, so dropping this
  // one leaves the transceiver in place.
  gst_object_unref(transceiver);
  return id;
}

// Takes the sender off the peer's list under mutex_, then dismantles its branch with the mutex
// released. The section stays in the connection, since unlink_sender leaves the transceiver where
// it is.
Result<void> GstMediaEngine::remove_track(std::string_view peer_id, std::string_view sender_id) {
  std::lock_guard changing(change_mutex_);
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return std::unexpected(peer.error());
  auto& senders = (*peer)->senders;
  const auto it = std::find_if(senders.begin(), senders.end(),
                               [&](const Sender& s) { return s.id == sender_id; });
  if (it == senders.end())
    return fail(ErrorCode::NotFound, "The peer connection has no such sender.");
  // Copied before the erase, which destroys the entry. The copy now carries the pad references,
  // and unlink_sender releases them.
  Sender sender = *it;
  senders.erase(it);
  GstElement* tee = tee_of(sender.track);
  lock.unlock();
  unlink_sender(sender, tee);
  handed_over(sender.track);
  return {};
}

// Changes what feeds a sender without renegotiation. An empty track id leaves the sender in place
// with no source. The new track is checked before anything is altered, so an unknown or ended one
// leaves the sender, and any move it was waiting for, as they were.
Result<void> GstMediaEngine::replace_track(std::string_view peer_id, std::string_view sender_id,
                                           std::string_view track_id) {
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
  // Only the wish is recorded here; the current source goes on feeding the sender. As waiting is
  // cleared on each accepted call, the latest request wins over an earlier one still pending.
  if (tee && !tracks_.find(track_id)->second->captured) {
    it->waiting = std::string(track_id);
    return {};
  }
  // feed_sender locks mutex_ itself, so it has to be free by now.
  lock.unlock();
  feed_sender(peer_id, sender_id, std::string(track_id));
  return {};
}

// Translates the options into the structure webrtcbin expects. Retransmits, lifetime and id are
// added only when given, so that webrtcbin's own defaults hold otherwise.
Result<std::string> GstMediaEngine::create_data_channel(std::string_view peer_id,
                                                        const DataChannelOptions& options) {
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return std::unexpected(peer.error());
  GstElement* webrtc = (*peer)->webrtc;
  lock.unlock();
  GstStructure* settings =
      gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, options.ordered ? TRUE : FALSE,
                        "negotiated", G_TYPE_BOOLEAN, options.negotiated ? TRUE : FALSE, "protocol",
                        G_TYPE_STRING, options.protocol.c_str(), nullptr);
  // Both limits are capped at 65535, the most a 16-bit value can hold: 70000 goes in as 65535. The
  // cap also keeps the cast to a signed int from overflowing.
  if (options.max_retransmits)
    gst_structure_set(settings, "max-retransmits", G_TYPE_INT,
                      static_cast<gint>(std::min(*options.max_retransmits, 65535u)), nullptr);
  if (options.max_packet_life_time)
    gst_structure_set(settings, "max-packet-lifetime", G_TYPE_INT,
                      static_cast<gint>(std::min(*options.max_packet_life_time, 65535u)), nullptr);
  if (options.id) gst_structure_set(settings, "id", G_TYPE_INT, gint{*options.id}, nullptr);
  GstWebRTCDataChannel* channel = nullptr;
  g_signal_emit_by_name(webrtc, "create-data-channel", options.label.c_str(), settings, &channel);
  gst_structure_free(settings);
  if (!channel) return fail(ErrorCode::Unavailable, "The data channel could not be made.");
  // The signal's returned reference passes to the channel's entry here and is dropped in
  // finish_close.
  return register_channel(std::string(peer_id), channel);
}

// Sends one message, as bytes or as text, on an open channel. Success means that the channel was
// given the message, not that the far side has received it.
Result<void> GstMediaEngine::send_data(std::string_view channel_id, std::string_view data,
                                       bool binary) {
  auto found = channel_ref(channel_id);
  if (!found) return std::unexpected(found.error());
  // channel_ref added a reference so that closing the peer on another thread cannot free the
  // channel during the send. Each way out below has to drop it.
  GstWebRTCDataChannel* channel = *found;
  GstWebRTCDataChannelState state{};
  g_object_get(channel, "ready-state", &state, nullptr);
  if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
    g_object_unref(channel);
    return fail(ErrorCode::Invalid, "The data channel is not open.");
  }
  if (binary) {
    // g_bytes_new copies the data, so the caller's buffer need not outlive this call.
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    g_signal_emit_by_name(channel, "send-data", bytes);
    g_bytes_unref(bytes);
  } else {
    // A string_view need not end in a zero byte, which the signal's C string requires, hence the
    // temporary string.
    g_signal_emit_by_name(channel, "send-string", std::string(data).c_str());
  }
  g_object_unref(channel);
  return {};
}

// Asks the channel to close but leaves its entry in channels_: the "on-close" handler still uses
// that entry to emit datachannelclose with the channel's id.
Result<void> GstMediaEngine::close_data_channel(std::string_view channel_id) {
  auto channel = channel_ref(channel_id);
  if (!channel) return std::unexpected(channel.error());
  g_signal_emit_by_name(*channel, "close");
  g_object_unref(*channel);
  return {};
}

// Collects the statistics of the whole connection and passes them to done as a compact JSON array.
// The answer comes through a promise, so done may run on a GStreamer thread after this method has
// returned.
void GstMediaEngine::get_stats(std::string_view peer_id, Done<std::string> done) {
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return done(std::unexpected(peer.error()));
  GstElement* webrtc = (*peer)->webrtc;
  lock.unlock();
  // The callback is moved to the heap because it must outlive this call. The promise owns it: the
  // unref at the end of the change function drops the creator's reference, and the destroy
  // function deletes the callback when the promise is freed.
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

// Closes in two stages: the peer is marked closed here, so that find_peer refuses it at once, and
// finish_close does the slow dismantling. An unknown id or a second call does nothing.
void GstMediaEngine::close_peer(std::string_view peer_id) {
  std::unique_lock lock(mutex_);
  const auto it = peers_.find(peer_id);
  if (it == peers_.end() || it->second->closed) return;
  auto peer = it->second;
  peer->closed = true;
  // Each sender is paired with its tee while mutex_ is held, and the peer's own list is emptied,
  // so the pads have one owner during the teardown.
  std::vector<std::pair<Sender, GstElement*>> senders;
  for (const Sender& s : peer->senders) senders.emplace_back(s, tee_of(s.track));
  peer->senders.clear();
  lock.unlock();
  // The teardown runs on the engine's own thread, never the caller's.
  auto task = new std::function<void()>([this, peer, senders] { finish_close(peer, senders); });
  // If the calling thread already owns context_, GLib runs the task right here instead of queueing
  // it. mutex_ must therefore be released first, since finish_close locks it.
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Points an existing sender at another track's tee. The sender's record is updated under mutex_,
// and the actual relinking is left to swap_source. An empty id, or a track without a tee, ends
// with the sender fed by nothing.
void GstMediaEngine::feed_sender(std::string_view peer_id, std::string_view sender_id,
                                 const std::string& track_id) {
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return;
  auto& senders = (*peer)->senders;
  const auto it = std::find_if(senders.begin(), senders.end(),
                               [&](const Sender& s) { return s.id == sender_id; });
  if (it == senders.end()) return;
  GstElement* tee = track_id.empty() ? nullptr : tee_of(track_id);
  // Nothing is done when the sender is already fed by this track, or when it is silent and is to
  // stay so. The same track with a tee but no tee pad goes on, because the link is still to be
  // made.
  if (it->track == track_id && (it->tee_pad || !tee)) return;
  GstElement* old_tee = tee_of(it->track);
  const std::string old_track = it->track;
  // The reference to the old pad moves out of the record to swap_source, which releases it.
  GstPad* old_pad = std::exchange(it->tee_pad, nullptr);
  GstElement* pay = it->pay;
  it->track = tee ? track_id : std::string();
  GstPad* new_pad = tee ? gst_element_request_pad_simple(tee, "src_%u") : nullptr;
  // Two references are needed: the request's own goes to swap_source, which uses it up, and this
  // second one stays with the sender until it is unlinked or moved again.
  it->tee_pad = new_pad ? GST_PAD(gst_object_ref(new_pad)) : nullptr;
  lock.unlock();
  // The payloader, and with it the connection's transceiver, payload type
  // and SSRC, stays; only what feeds it changes. The old source is let go
  // and the new one linked while no buffer passes, so the payloader never
  // sees two streams at once.
  swap_source(pay, old_pad, old_tee, new_pad);
  handed_over(old_track);
}

// Call with mutex_ held. The pointer is borrowed from the map, and finish_close may erase the
// entry once the mutex is free, so callers look the peer up again after unlocking. A closed peer
// gives the same error as an unknown one.
Result<Peer*> GstMediaEngine::find_peer(std::string_view id) {
  const auto it = peers_.find(id);
  if (it == peers_.end() || it->second->closed)
    return fail(ErrorCode::NotFound, "The peer connection is closed or does not exist.");
  return it->second.get();
}

// Returns the channel with a reference added under mutex_, which the caller must drop. Without it,
// finish_close could free the channel between the lookup and its use.
Result<GstWebRTCDataChannel*> GstMediaEngine::channel_ref(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto it = channels_.find(id);
  if (it == channels_.end()) return fail(ErrorCode::NotFound, "The data channel does not exist.");
  g_object_ref(it->second->channel);
  return it->second->channel;
}

// Finds the media section a candidate belongs to; an index takes precedence over an identifier.
// With sections "a" and "b", index 1 gives 1, index 2 is an error, and "b" without an index gives
// 1. One of the two must be present, and mutex_ must be held.
Result<unsigned> GstMediaEngine::mline_index(const Peer& peer, const IceCandidate& candidate) {
  if (candidate.sdp_mline_index) {
    if (*candidate.sdp_mline_index >= peer.remote_sections.size())
      return fail(ErrorCode::Invalid,
                  "The ICE candidate names a media section the remote description does not have.");
    return static_cast<unsigned>(*candidate.sdp_mline_index);
  }
  for (std::size_t i = 0; i < peer.remote_sections.size(); ++i)
    if (peer.remote_sections[i].mid == *candidate.sdp_mid) return static_cast<unsigned>(i);
  return fail(ErrorCode::Invalid,
              "The ICE candidate names a media identifier the remote description does not have.");
}

// Asks webrtcbin for an offer or an answer and passes its SDP text to done from the promise's
// change function. The description is not applied: the caller does that with
// set_local_description.
void GstMediaEngine::create_description(std::string_view peer_id, DescriptionType type,
                                        Done<SessionDescription> done) {
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return done(std::unexpected(peer.error()));
  GstElement* webrtc = (*peer)->webrtc;
  lock.unlock();
  // The task carries the peer's id instead of a pointer, because the peer may be closed before the
  // reply comes; masked_answer looks it up again.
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
          // An answer may have been made to an altered offer, so its directions are adjusted
          // before the caller sees them. Offers go out as webrtcbin wrote them.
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

// Makes an answer fit the offer the far side really sent. Where set_description hid an "inactive"
// direction from webrtcbin, the answer must say "inactive" too. The true directions are kept in
// answered, so that applying the answer locally can restore them. If the peer is gone or the text
// cannot be read, it is returned unchanged.
std::string GstMediaEngine::masked_answer(const std::string& peer_id, const std::string& sdp) {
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

// The reply is a structure whose fields are themselves structures, one for each statistics object.
// Each becomes a JSON object in the array; fields of other kinds are skipped, and a null reply
// gives an empty array.
json::Value::Array GstMediaEngine::stats_of(const GstStructure* reply) {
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

// Turns GStreamer's hyphenated names into the web's style by dropping each hyphen and raising the
// letter after it: "bytes-sent" becomes "bytesSent". Only a to z are raised; other characters pass
// as they are.
std::string GstMediaEngine::camel_case(std::string_view name) {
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

// Converts one field, or returns nothing so that stats_of leaves it out. The switch is on the
// fundamental type, which brings each registered enum type to the one enum case. Nested structures
// and other boxed values fall to the default and are left out.
std::optional<json::Value> GstMediaEngine::stats_value(const GValue* value) {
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
      // JSON has no form for infinity or NaN, so such a number is omitted.
      return std::isfinite(d) ? std::optional(json::Value(d)) : std::nullopt;
    }
    case G_TYPE_STRING: {
      const char* text = g_value_get_string(value);
      return text ? std::optional(json::Value(text)) : std::nullopt;
    }
    case G_TYPE_ENUM: {
      // The class reference keeps the value table loaded while the nickname is read and copied. A
      // number the enum does not define gives no value.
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

// Returns the reason a promise failed, or nothing if it succeeded. It is called from change
// functions, when the promise has already been settled, so the wait returns at once. A promise
// interrupted or expired without a reply counts as a closed connection.
std::optional<std::string> GstMediaEngine::promise_error(GstPromise* promise,
                                                         const GstStructure* reply) {
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
    return "The peer connection was closed before it answered.";
  if (reply && gst_structure_has_field(reply, "error")) {
    GError* error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string text = error && error->message ? error->message : "the media engine refused it";
    if (error) g_error_free(error);
    // GStreamer's messages may lack a final full stop, which is added to match the engine's own
    // messages.
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
  }
  return std::nullopt;
}

// Applies a local or remote description. The text is checked, stripped of mDNS candidates, and its
// directions are rewritten where webrtcbin must see something other than what was signalled. The
// outcome reaches done through a promise, and peer state that depends on success is left to
// remote_applied.
void GstMediaEngine::set_description(std::string_view peer_id, SessionDescription description,
                                     bool remote, Done<void> done) {
  auto sections = read_session_description(description.sdp);
  if (!sections) return done(std::unexpected(sections.error()));
  std::vector<std::string> shown;
  std::vector<bool> masked;
  std::string text = without_mdns_candidates(description.sdp);
  {
    std::lock_guard lock(mutex_);
    auto peer = find_peer(peer_id);
    // Example: the first offer says "sendrecv" and the next "inactive". keep is true, so webrtcbin
    // is shown "sendrecv" again and masked records that the answer must say "inactive". If the
    // next offer says "sendonly", the old direction is shown too, but masked stays false. A new
    // section, or one last shown as "inactive", takes the direction offered.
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
      // The reverse of masked_answer: the caller passes back the answer with "inactive" in masked
      // sections, and webrtcbin is given the direction it chose itself. If it answered "recvonly",
      // the text sent out says "inactive" and the text applied here says "recvonly".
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
  // mutex_ was free during parsing, so the peer is looked up again. A peer that was missing in the
  // block above is also reported here. The parsed message still belongs to this method, so it is
  // freed on failure; the session description made next takes it over.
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
  // Carries to the change function what remote_applied will need. The sections come from the text
  // as received, before any direction was rewritten.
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
          // The peer's state is updated before done is called, so a caller told of success finds
          // the queued candidates already handed over.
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

// Runs after webrtcbin has accepted a remote description, and releases what had to wait for it:
// queued remote candidates, held local candidate events and tracks not yet announced. The work is
// gathered under mutex_ and carried out after unlocking.
void GstMediaEngine::remote_applied(const std::string& peer_id, std::vector<MediaSection> sections,
                                    std::vector<std::string> shown, std::vector<bool> masked) {
  std::unique_lock lock(mutex_);
  auto peer = find_peer(peer_id);
  if (!peer) return;
  (*peer)->remote_set = true;
  // shown is filled only for a remote offer. After a remote answer it is empty, and what earlier
  // offers recorded stays in force.
  if (!shown.empty()) {
    (*peer)->shown = std::move(shown);
    (*peer)->masked = std::move(masked);
  }
  (*peer)->remote_sections = std::move(sections);
  // The first audio section with an Opus payload type decides for all senders. If it says 109,
  // each payloader is switched to 109, whatever later sections say.
  std::optional<unsigned> payload;
  for (const MediaSection& s : (*peer)->remote_sections)
    if (s.kind == "audio" && s.opus_payload && !payload) payload = *s.opus_payload;
  std::vector<GstElement*> payloaders;
  for (const Sender& s : (*peer)->senders) payloaders.push_back(s.pay);
  std::vector<std::pair<unsigned, std::string>> candidates;
  // The list is emptied as it is read, so a later description does not replay the same candidates.
  // remote_sections has to be set before this loop, since mline_index searches it.
  for (const IceCandidate& c : std::exchange((*peer)->pending, {})) {
    if (auto index = mline_index(**peer, c)) candidates.emplace_back(*index, c.candidate);
  }
  GstElement* webrtc = (*peer)->webrtc;
  auto held = std::exchange((*peer)->held, {});
  std::vector<json::Value::Object> announced;
  // A track leaves the waiting list when it no longer exists or when its announcement could be
  // made. One that still cannot be announced stays for the next remote description.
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

// Holds local candidate events back until the remote description has been applied, then lets them
// through directly. The closing event with a null candidate takes the same path, so it cannot
// overtake candidates that are still held.
void GstMediaEngine::emit_candidate(Peer& peer, json::Value::Object event) {
  {
    std::lock_guard lock(mutex_);
    if (!peer.remote_set) {
      peer.held.push_back(std::move(event));
      return;
    }
  }
  emit(std::move(event));
}

// Moves a payloader from one tee pad to another. It uses up the caller's references to old_pad and
// new_pad, but only borrows pay and old_tee. new_pad may be null, which leaves the payloader
// without input.
void GstMediaEngine::swap_source(GstElement* pay, GstPad* old_pad, GstElement* old_tee,
                                 GstPad* new_pad) {
  GstPad* pay_sink = gst_element_get_static_pad(pay, "sink");
  // With no old source no buffer can be passing, so the link is made at once without a probe.
  if (!old_pad) {
    if (new_pad) {
      gst_pad_link(new_pad, pay_sink);
      gst_object_unref(new_pad);
    }
    gst_object_unref(pay_sink);
    return;
  }
  // Owns the references the probe works with. Each is set to null once released or passed on, so
  // the destroy function frees only what is left, including when the probe is removed without
  // having run.
  struct Swap {
    GstMediaEngine* engine;
    GstPad* pay_sink;
    GstPad* new_pad;
    GstElement* old_tee;
  };
  auto* swap =
      new Swap{this, pay_sink, new_pad, old_tee ? GST_ELEMENT(gst_object_ref(old_tee)) : nullptr};
  // An idle probe runs at once on this thread if no buffer is passing, otherwise on the streaming
  // thread after the current one. Either way the relinking happens between two buffers.
  gst_pad_add_probe(
      old_pad, GST_PAD_PROBE_TYPE_IDLE,
      [](GstPad* pad, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
        auto* w = static_cast<Swap*>(data);
        // A null sink pad means the exchange has been made, so a repeated call changes nothing.
        if (!w->pay_sink) return GST_PAD_PROBE_REMOVE;
        gst_pad_unlink(pad, w->pay_sink);
        if (w->new_pad) gst_pad_link(w->new_pad, w->pay_sink);
        gst_object_unref(std::exchange(w->pay_sink, nullptr));
        if (w->new_pad) gst_object_unref(std::exchange(w->new_pad, nullptr));
        // The pad gets a reference of its own because its release comes later, after this method
        // has dropped the caller's reference.
        GstPad* released = GST_PAD(gst_object_ref(pad));
        GstElement* tee = std::exchange(w->old_tee, nullptr);
        // Releasing the pad needs change_mutex_, which replace_track holds while the probe may be
        // running on its thread. Locking it here could deadlock, so the release is put off.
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

// Stops a sender's audio at once by unlinking it from the tee, and leaves the rest to a deferred
// step. The sender is copied into that step, which then releases its pads and payloader. tee may
// be null when the track has gone.
void GstMediaEngine::unlink_sender(const Sender& sender, GstElement* tee) {
  GstPad* pay_sink = gst_element_get_static_pad(sender.pay, "sink");
  if (sender.tee_pad) gst_pad_unlink(sender.tee_pad, pay_sink);
  gst_object_unref(pay_sink);
  // The added reference keeps the tee alive until its pad has been given back, even if the track
  // is taken down in the meantime.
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
  // A sender fed by a tee waits until that pad is idle, so that its payloader is not dismantled
  // under a passing buffer. A silent sender has no pad to wait on.
  if (sender.tee_pad)
    when_idle(sender.tee_pad, std::move(take_down));
  else
    later(std::move(take_down));
}

// Takes a closed peer apart: senders first, then the connection, the remote tracks, the data
// channels and last the handlers. The shared_ptr keeps the Peer alive after its map entry is
// erased, while handlers may still be using it.
void GstMediaEngine::finish_close(const std::shared_ptr<Peer>& peer,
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
    // The entries are gathered under mutex_ but dismantled without it: stopping an element waits
    // for its threads, and one of those could be waiting for mutex_.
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
    // The handlers point at the Channel entry, which goes away with this vector. The GStreamer
    // channel can live longer if send_data still holds a reference, so they are disconnected
    // first.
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

// Gives a channel an id, stores it and turns its signals into engine events. Channels made here
// and those opened by the far side both pass through. The entry takes over the caller's reference
// to the channel.
Result<std::string> GstMediaEngine::register_channel(std::string peer_id,
                                                     GstWebRTCDataChannel* channel) {
  auto entry = std::make_shared<Channel>();
  entry->engine = this;
  entry->peer = std::move(peer_id);
  entry->channel = channel;
  {
    // The id is set before any handler is connected, because each event carries it.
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
  g_signal_connect(channel, "on-error",
                   G_CALLBACK(+[](GstWebRTCDataChannel*, GError* error, Channel* c) {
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
  // Binary messages travel in the event as base64, since a JSON string cannot hold arbitrary
  // bytes: the bytes 1, 2, 3 become "AQID". The binary flag tells the receiver to decode. Null
  // bytes give an empty string.
  g_signal_connect(
      channel, "on-message-data", G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, Channel* c) {
        gsize size = 0;
        const auto* data =
            bytes ? static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size)) : nullptr;
        c->engine->emit({{"type", "message"},
                         {"channel", c->id},
                         {"data", protocol::encode_base64(std::span(data, size))},
                         {"binary", true}});
      }),
      raw);
  return entry->id;
}

// Reads the properties that describe a channel to the application. The strings are copies made by
// g_object_get and are freed here. The id starts at -1 for one not yet assigned, and is then left
// out.
json::Value::Object GstMediaEngine::channel_fields(GstWebRTCDataChannel* channel) {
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

void GstMediaEngine::on_ice_candidate(GstElement*, guint mline, gchar* candidate, Peer* peer) {
  peer->engine->emit_candidate(*peer, {{"type", "icecandidate"},
                                       {"peer", peer->id},
                                       {"candidate", candidate ? candidate : ""},
                                       {"sdpMLineIndex", mline}});
}

// A clocksync element holds each buffer until its time on the pipeline's clock. With sync off it
// passes buffers straight on, so those inside webrtcbin add no wait to the packets.
void GstMediaEngine::on_element_added(GstBin*, GstElement* element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory &&
      std::string_view(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) == "clocksync")
    g_object_set(element, "sync", FALSE, nullptr);
}

void GstMediaEngine::on_negotiation_needed(GstElement*, Peer* peer) {
  peer->engine->emit({{"type", "negotiationneeded"}, {"peer", peer->id}});
}

// Serves three properties; the notified name selects both the value to read and the event type.
// When gathering is complete, an icecandidate event with a null candidate follows. "failed" and
// "closed" end all the peer's remote tracks, while "disconnected" does not, as such a connection
// may recover.
void GstMediaEngine::on_state(GstElement* webrtc, GParamSpec* spec, Peer* peer) {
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

void GstMediaEngine::on_data_channel(GstElement*, GstWebRTCDataChannel* channel, Peer* peer) {
  // The signal only lends the channel, while register_channel takes over a reference, so one is
  // added for it.
  g_object_ref(channel);
  auto id = peer->engine->register_channel(peer->id, channel);
  if (!id) return;
  auto fields = channel_fields(channel);
  fields.emplace_back("type", "datachannel");
  fields.emplace_back("peer", peer->id);
  fields.emplace_back("channel", *id);
  // Emitted after registration, so the application can use the channel id as soon as it gets the
  // event.
  peer->engine->emit(std::move(fields));
}

// An RTCP BYE names one source, so only the peer's tracks with that SSRC are ended; the connection
// and its other tracks go on.
void GstMediaEngine::on_bye(GstElement*, guint, guint ssrc, Peer* peer) {
  peer->engine->end_remote_tracks(peer->id, ssrc);
}

}  // namespace corvalen::desktop::platform::gst::detail
