// An element spliced into a running chain: wherever in the stream the splice
// lands, the element has its caps before its first buffer, so the stream ends
// rather than stopping with an error.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>

#include "platform/gst/pad_splice.hpp"

namespace corvalen::desktop::platform::gst::testing {
namespace {

constexpr int kBuffers = 20;

enum class When { before_the_stream, as_caps_reach_the_old_link, after_buffer_5 };

struct Case {
  const char* name;
  When when;
  int buffers_through_added;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PadSplice : public ::testing::TestWithParam<Case> {};

struct Trigger {
  When when;
  GstElement* before;
  GstElement* added;
  GstElement* after;
  int buffers = 0;
  std::atomic<bool> done{false};

  void splice() {
    if (!done.exchange(true)) splice_after(before, added, after);
  }
};

GstPadProbeReturn count(GstPad*, GstPadProbeInfo*, gpointer counter) {
  ++*static_cast<std::atomic<int>*>(counter);
  return GST_PAD_PROBE_OK;
}

TEST_P(PadSplice, TheAddedElementHasCapsBeforeItsFirstBuffer) {
  gst_init(nullptr, nullptr);
  GstElementFactory* probe_factory = gst_element_factory_find("webrtcechoprobe");
  if (!probe_factory) GTEST_SKIP() << "the GStreamer plugins for voice are missing";
  gst_object_unref(probe_factory);
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* source = gst_element_factory_make("audiotestsrc", nullptr);
  g_object_set(source, "num-buffers", kBuffers, "samplesperbuffer", 960, nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstCaps* caps =
      gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  GstElement* before = gst_element_factory_make("identity", nullptr);
  GstElement* after = gst_element_factory_make("audioconvert", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  // Refuses a buffer that comes before its caps, as every audio filter does.
  GstElement* added = gst_element_factory_make("webrtcechoprobe", nullptr);
  ASSERT_TRUE(pipeline && source && filter && before && after && sink && added);
  gst_bin_add_many(GST_BIN(pipeline), source, filter, before, after, sink, added, nullptr);
  ASSERT_TRUE(gst_element_link_many(source, filter, before, after, sink, nullptr));

  // Running before the splice, as the engine's probes are: left to the
  // pipeline, the unlinked element could still be starting, its pads
  // refusing events, when the splice lands.
  gst_element_set_locked_state(added, TRUE);
  ASSERT_NE(gst_element_set_state(added, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  std::atomic<int> through_added{0};
  GstPad* added_src = gst_element_get_static_pad(added, "src");
  gst_pad_add_probe(added_src, GST_PAD_PROBE_TYPE_BUFFER, count, &through_added, nullptr);
  gst_object_unref(added_src);

  Trigger trigger{GetParam().when, before, added, after};
  if (trigger.when == When::before_the_stream) trigger.splice();
  // Seen where the old link ends: the splice is asked for while the caps or
  // the buffer is still on its way, and lands as soon as it has passed.
  GstPad* after_sink = gst_element_get_static_pad(after, "sink");
  gst_pad_add_probe(
      after_sink,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
      [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* t = static_cast<Trigger*>(data);
        if (t->when == When::as_caps_reach_the_old_link &&
            (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) &&
            GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_CAPS)
          t->splice();
        if (t->when == When::after_buffer_5 && (info->type & GST_PAD_PROBE_TYPE_BUFFER) &&
            ++t->buffers == 5)
          t->splice();
        return GST_PAD_PROBE_OK;
      },
      &trigger, nullptr);
  gst_object_unref(after_sink);

  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_NE(message, nullptr) << "the stream neither ended nor stopped";
  std::string error;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &err, &debug);
    error = std::string(err->message) + " (" + (debug ? debug : "") + ")";
    g_error_free(err);
    g_free(debug);
  }
  EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_EOS) << error;
  EXPECT_EQ(through_added.load(), GetParam().buffers_through_added);
  gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_element_set_state(added, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

INSTANTIATE_TEST_SUITE_P(
    When, PadSplice,
    ::testing::Values(Case{"BeforeTheStream", When::before_the_stream, kBuffers},
                      Case{"AsCapsReachTheOldLink", When::as_caps_reach_the_old_link, kBuffers},
                      Case{"AfterBuffer5", When::after_buffer_5, kBuffers - 5}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace corvalen::desktop::platform::gst::testing
