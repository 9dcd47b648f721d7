#include "platform/gst/pad_splice.hpp"

#include <vector>

namespace corvalen::desktop::platform::gst {
namespace {

struct Splice {
  GstElement* before;
  GstElement* added;
  GstElement* after;
};

GstPadProbeReturn splice_now(GstPad* pad, GstPadProbeInfo*, gpointer data) {
  const auto* s = static_cast<const Splice*>(data);
  // The pad's sticky events go to the new element before the link. Relinking
  // alone marks them to be sent again with the next buffer, but not safely:
  // the pad can be idle just after a caps event reached the old link and
  // before the pad has noted it as sent, and noted then, those caps never
  // reach the new link; the new element gets a buffer without caps and its
  // refusal stops every track playing into the mix. Events the new element
  // already holds are not sent to it again on the link.
  std::vector<GstEvent*> events;
  gst_pad_sticky_events_foreach(
      pad,
      [](GstPad*, GstEvent** event, gpointer list) -> gboolean {
        static_cast<std::vector<GstEvent*>*>(list)->push_back(gst_event_ref(*event));
        return TRUE;
      },
      &events);
  gst_element_unlink(s->before, s->after);
  gst_element_link(s->added, s->after);
  GstPad* sink = gst_element_get_static_pad(s->added, "sink");
  for (GstEvent* event : events) gst_pad_send_event(sink, event);
  gst_object_unref(sink);
  gst_element_link(s->before, s->added);
  return GST_PAD_PROBE_REMOVE;
}

}  // namespace

void splice_after(GstElement* before, GstElement* added, GstElement* after) {
  GstPad* pad = gst_element_get_static_pad(before, "src");
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_IDLE, splice_now, new Splice{before, added, after},
                    [](gpointer data) { delete static_cast<Splice*>(data); });
  gst_object_unref(pad);
}

}  // namespace corvalen::desktop::platform::gst
