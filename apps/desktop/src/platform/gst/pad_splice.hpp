#pragma once
// Putting an element into a running chain of the playback mix.
#include <gst/gst.h>

namespace corvalen::desktop::platform::gst {

// Puts `added` between `before` and `after`, which are linked, once no buffer
// or event is passing out of `before`; returns at once, and the splice may
// come later on a streaming thread. `added` must already be in the pipeline
// and in its state. It gets the stream's sticky events (stream start, caps,
// segment) before any buffer, whenever the splice lands.
void splice_after(GstElement* before, GstElement* added, GstElement* after);

}  // namespace corvalen::desktop::platform::gst
