#pragma once
// The media engine on GStreamer: one pipeline per engine holds the webrtcbin
// of every peer connection, the microphone chains (capture, voice processing,
// Opus) and the playback mix with the echo canceller's probe, so echo
// cancellation sees what is played. GStreamer's own threads carry the media;
// the engine's bus is watched on a GLib context and thread of its own, never
// the window's.
#include <memory>
#include <string>
#include <vector>

#include "platform/media_engine.hpp"

namespace corvalen::desktop::platform::gst {

struct GstEngineOptions {
  // Pipeline descriptions in place of the PulseAudio source and sink, for
  // tests and benchmarks without a sound server ("audiotestsrc is-live=true",
  // "fakesink sync=true async=false": a playback sink must not wait for a first
  // buffer). `{device}` in the capture description is replaced
  // by the device identifier a microphone is opened with.
  std::string capture_description;
  std::string playback_description;
};

// The Debian packages whose GStreamer elements the engine needs and this
// machine lacks, in name order; empty when voice can run.
std::vector<std::string> missing_media_packages(const GstEngineOptions& options = {});

// The engine, or why it cannot run ("Voice needs ... install ...").
Result<std::unique_ptr<MediaEngine>> make_gst_media_engine(MediaEventSink sink,
                                                           GstEngineOptions options = {});

}  // namespace corvalen::desktop::platform::gst
