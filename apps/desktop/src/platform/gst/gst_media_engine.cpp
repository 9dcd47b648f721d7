/*
 * Runs the engine's control side: a private GLib context, iterated by one thread, receives the
 * pipeline's bus messages, a half-second timer and the tasks that other threads post. Work that
 * must wait for a quiet pad goes from a pad probe to that thread, and news for the page leaves as
 * JSON through the sink. Starting builds pipeline, context, sources and thread in that order; the
 * destructor undoes them with the thread first and the pipeline's last reference at the end. The
 * factory checks that the needed elements are installed before it makes an engine.
 */
#include "platform/gst/gst_engine.hpp"

namespace corvalen::desktop::platform::gst {
namespace detail {

GstMediaEngine::~GstMediaEngine() {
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
  // The pipeline stops before the context is released, because until then a streaming thread may
  // still run an idle probe that posts to context_. Nothing iterates the context any more, so a
  // task posted this late is deleted without being run.
  if (pipeline_) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (bus_source_) {
      g_source_destroy(bus_source_);
      g_source_unref(bus_source_);
    }
  }
  if (context_) g_main_context_unref(context_);
  // Each map entry holds one reference of its own, given back only after the pipeline has stopped;
  // a peer may have no webrtc element yet.
  for (auto& [id, channel] : channels_) g_object_unref(channel->channel);
  for (auto& [id, peer] : peers_)
    if (peer->webrtc) gst_object_unref(peer->webrtc);
  if (pipeline_) gst_object_unref(pipeline_);
}

// Makes the sources before the thread, so its first wait already covers them, and sets the
// pipeline playing last. Success does not mean that media flows: an element that fails later is
// reported through the bus as an event.
Result<void> GstMediaEngine::start() {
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
  // Runs on the same context as bus messages and posted tasks, so none of these callbacks overlaps
  // another.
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
  // The context keeps the timer alive from here on; bus_source_ keeps its extra reference because
  // the destructor destroys it by hand.
  g_source_unref(watch);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    while (!stopping_) g_main_context_iteration(context_, TRUE);
    g_main_context_pop_thread_default(context_);
  });
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  return {};
}

// The caller must hold mutex_. One counter serves all prefixes, so numbers are not consecutive
// within a prefix: with counter_ at 6, "a" gives "a7" and a following "b" gives "b8".
std::string GstMediaEngine::next_id_locked(std::string_view prefix) {
  return std::string(prefix) + std::to_string(++counter_);
}

std::string GstMediaEngine::next_id(std::string_view prefix) {
  std::lock_guard lock(mutex_);
  return next_id_locked(prefix);
}

// The sink is called directly on the calling thread, which may be the engine's own.
void GstMediaEngine::emit(json::Value::Object members) {
  sink_(json::to_compact(json::Value(std::move(members))));
}

// May be called from any thread; the task runs once on the context's thread, after ready sources
// of higher priority such as the timer. The source owns the copied task and deletes it even if it
// is never run.
void GstMediaEngine::later(std::function<void()> task) {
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

// The probe can fire at once on the calling thread or later on a streaming thread, so it only
// posts the task and never runs it there.
void GstMediaEngine::when_idle(GstPad* pad, std::function<void()> task) {
  struct Pending {
    GstMediaEngine* engine;
    std::function<void()> task;
  };
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_IDLE,
      [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
        auto* pending = static_cast<Pending*>(data);
        // Taking the task out leaves null behind, so a second call of the probe posts nothing.
        if (pending->task) pending->engine->later(std::exchange(pending->task, nullptr));
        return GST_PAD_PROBE_REMOVE;
      },
      new Pending{this, std::move(task)},
      [](gpointer data) { delete static_cast<Pending*>(data); });
}

gboolean GstMediaEngine::on_bus_message(GstBus*, GstMessage* message, GstMediaEngine* engine) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) engine->element_failed(message);
  // Chains come and go while the pipeline plays: its latency is worked out
  // again whenever one of them asks.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_LATENCY)
    gst_bin_recalculate_latency(GST_BIN(engine->pipeline_));
  return G_SOURCE_CONTINUE;
}

// Ties the error to the track whose chain contains its source. Tracks that have already ended are
// passed over, so a late error from one is reported as a general error.
void GstMediaEngine::element_failed(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  const std::string text = error && error->message ? error->message : "media error";
  if (error) g_error_free(error);
  std::string ended;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, track] : tracks_) {
      if (track->ended) continue;
      // The source is often an element nested inside a bin of the chain, hence the ancestor test
      // beside the direct comparison.
      for (GstElement* e : track->chain) {
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(e) ||
            gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(e)))
          ended = id;
      }
    }
  }
  // Only the id leaves the locked block: end_track and the sink run without mutex_ held.
  if (!ended.empty()) {
    end_track(ended, false);
    emit({{"type", "trackended"}, {"track", ended}, {"message", text}});
  } else {
    emit({{"type", "error"}, {"message", text}});
  }
}

}  // namespace detail

using detail::GstMediaEngine;
using detail::has_element;
using detail::init_gstreamer;
using detail::kNeeded;
using detail::Needed;

// The set removes duplicates and sorts: with both pulsesrc and pulsesink absent, their package is
// listed once. A custom description lifts the need for the matching PulseAudio element.
std::vector<std::string> missing_media_packages(const GstEngineOptions& options) {
  std::set<std::string> missing;
  std::string error;
  // Without GStreamer running its elements cannot be looked up, so the library itself is the whole
  // answer.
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
  // On failure the unique_ptr destroys the half-started engine, so the destructor has to cope with
  // members that start() never reached.
  if (auto started = engine->start(); !started) return std::unexpected(started.error());
  return engine;
}

}  // namespace corvalen::desktop::platform::gst
