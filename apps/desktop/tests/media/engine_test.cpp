#include <corvalen/protocol/base64.hpp>

#include <gst/base/gstbasesrc.h>

#include <future>
#include <thread>

#include "engine_fixture.hpp"
#include "platform/session_description.hpp"

namespace corvalen::desktop::platform::gst::testing {
namespace {

constexpr double kHeard = -30;   // a 440 Hz tone at 0.4 of full scale is about -11 dBFS
constexpr double kSilent = -60;  // what a disabled microphone sounds like

enum class Trickle { candidates_first, descriptions_first };

class ToneCall : public EnginePair, public ::testing::WithParamInterface<Trickle> {};

// A speaks a tone to B; B's level follows A's microphone being on and off,
// whichever comes first of the candidates and the descriptions.
TEST_P(ToneCall, ReceiverLevelFollowsTheSendersTone) {
  auto mic = a.engine->open_microphone({});
  ASSERT_TRUE(mic) << mic.error().message;
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));

  if (GetParam() == Trickle::candidates_first) {
    // B's candidates reach A before A has B's answer: A keeps them. A tells
    // its own only once the answer is in.
    b.hold = true;
    auto offer = describe(a, DescriptionType::offer);
    ASSERT_TRUE(apply(a, offer, false));
    ASSERT_TRUE(apply(b, offer, true));
    auto answer = describe(b, DescriptionType::answer);
    ASSERT_TRUE(apply(b, answer, false));
    ASSERT_TRUE(b.log.wait(is_event("icegatheringstatechange", "state", "complete")));
    {
      std::lock_guard lock(b.held_mutex);
      ASSERT_FALSE(b.held.empty());
      for (auto& c : b.held) ASSERT_TRUE(a.engine->add_ice_candidate(a.peer, c));
      b.held.clear();
      b.hold = false;
    }
    for (const auto& e : a.log.all())
      EXPECT_NE(text_of(e, "type"), "icecandidate")
          << "A told a candidate before it had the answer";
    ASSERT_TRUE(apply(a, answer, true));
  } else {
    // Every candidate waits until both descriptions are in place.
    a.hold = b.hold = true;
    negotiate();
    a.release();
    b.release();
  }

  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  EXPECT_EQ(text_of(*track, "streamId"), "stream-a") << json::to_compact(*track);
  ASSERT_TRUE(a.log.wait(is_event("connectionstatechange", "state", "connected")));

  EXPECT_TRUE(eventually([&] { return b.level(rx) > kHeard; })) << "B never heard the tone";
  ASSERT_TRUE(a.engine->set_track_enabled(*mic, false));
  EXPECT_TRUE(eventually([&] { return b.level(rx) < kSilent; })) << "B still hears A";
  ASSERT_TRUE(a.engine->set_track_enabled(*mic, true));
  EXPECT_TRUE(eventually([&] { return b.level(rx) > kHeard; })) << "B lost A's tone";
  // The sender's own level is the microphone's.
  EXPECT_GT(a.level(*mic), kHeard);
}

INSTANTIATE_TEST_SUITE_P(Trickle, ToneCall,
                         ::testing::Values(Trickle::candidates_first, Trickle::descriptions_first),
                         [](const auto& case_info) {
                           return case_info.param == Trickle::candidates_first
                                      ? "CandidatesFirst"
                                      : "DescriptionsFirst";
                         });

// A live tone whose first request for data is answered "flushing", as a sound
// server's source answers when its loop starts before it has agreed on a
// format: its loop then stops without an error while the element plays.
// Later requests are answered with the tone.
GstFlowReturn (*tone_create)(GstBaseSrc*, guint64, guint, GstBuffer**) = nullptr;

GstFlowReturn stall_first_create(GstBaseSrc* source, guint64 offset, guint size,
                                 GstBuffer** buffer) {
  if (!g_object_get_data(G_OBJECT(source), "stalled")) {
    g_object_set_data(G_OBJECT(source), "stalled", source);
    return GST_FLOW_FLUSHING;
  }
  return tone_create(source, offset, size, buffer);
}

// Registers "stallingtone"; false where the tone source is missing.
bool register_stalling_tone() {
  static const bool registered = [] {
    gst_init(nullptr, nullptr);
    GstElementFactory* factory = gst_element_factory_find("audiotestsrc");
    if (!factory) return false;
    auto* loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)));
    gst_object_unref(factory);
    if (!loaded) return false;
    const GType tone = gst_element_factory_get_element_type(loaded);
    gst_object_unref(loaded);
    GTypeQuery query;
    g_type_query(tone, &query);
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(query.class_size);
    info.instance_size = static_cast<guint16>(query.instance_size);
    info.class_init = [](gpointer klass, gpointer) {
      auto* source = GST_BASE_SRC_CLASS(klass);
      tone_create = source->create;
      source->create = stall_first_create;
    };
    const GType stalling = g_type_register_static(tone, "StallingTone", &info, GTypeFlags{});
    return gst_element_register(nullptr, "stallingtone", GST_RANK_NONE, stalling) == TRUE;
  }();
  return registered;
}

class StallingCapture : public EnginePair {
 protected:
  GstEngineOptions options() const override {
    auto out = tone_options();
    out.capture_description = "stallingtone is-live=true wave=sine freq=440 volume=0.4";
    return out;
  }
  void SetUp() override {
    if (!register_stalling_tone()) GTEST_SKIP() << "the GStreamer tone source is missing";
    EnginePair::SetUp();
  }
};

// A microphone whose capture stops before its first buffer is started again:
// it is heard at the far side, not left open and silent.
TEST_F(StallingCapture, AMicrophoneWhoseCaptureStopsBeforeItsFirstBufferIsHeard) {
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic) << mic.error().message;
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track) << "no packet from A ever reached B";
  const std::string rx = text_of(*track, "track");
  EXPECT_TRUE(eventually([&] { return b.level(rx) > kHeard; })) << "B never heard the tone";
  EXPECT_GT(a.level(*mic), kHeard);
  for (const auto& e : a.log.all())
    EXPECT_TRUE(text_of(e, "type") != "trackended" && text_of(e, "type") != "error")
        << json::to_compact(e);
}

TEST_F(EnginePair, ClosingOneSideEndsTheOtherSidesTrack) {
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));

  a.engine->close_peer(a.peer);
  EXPECT_TRUE(b.log.wait(is_event("trackended", "track", rx)));
  // The closed side refuses further use with a sentence.
  auto again = a.engine->add_track(a.peer, *mic, "stream-a");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "The peer connection is closed or does not exist.");
}

// The microphone behind a sender changes with no new negotiation: B goes on
// hearing A through the same track after A's first microphone has stopped, a
// track that is not open is refused with a sentence, and with no microphone
// behind the sender B hears nothing.
TEST_F(EnginePair, ASendersMicrophoneIsReplacedInPlace) {
  auto first = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(first);
  auto sender = a.engine->add_track(a.peer, *first, "stream-a");
  ASSERT_TRUE(sender);
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));

  // A restarted microphone: the old one stops before the sender gets the new,
  // and feeds it until then.
  a.engine->stop_track(*first);
  auto second = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(second);
  ASSERT_TRUE(a.engine->replace_track(a.peer, *sender, *second));
  EXPECT_TRUE(eventually([&] { return b.level(rx) > kHeard; })) << "B lost A after the swap";

  auto refused = a.engine->replace_track(a.peer, *sender, *first);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The track is not open.");
  // No new track came at B: the same one carried both microphones.
  EXPECT_EQ(b.log.count(is_event("track")), 1u);

  ASSERT_TRUE(a.engine->replace_track(a.peer, *sender, ""));
  EXPECT_TRUE(eventually([&] { return b.level(rx) < kSilent; })) << "B still hears A";
}

// A stopped microphone feeds its sender only until a successor comes: with
// none, it goes quiet on its own.
TEST_F(EnginePair, AStoppedMicrophoneWithNoSuccessorGoesQuiet) {
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));
  a.engine->stop_track(*mic);
  EXPECT_TRUE(eventually([&] { return b.level(rx) < kSilent; })) << "a stopped microphone stays on";
}

// A speech encoding sends nothing through silence, but a steady sound is no
// silence: a tone held for seconds is heard in full all along (Opus alone
// turns it into faint comfort noise within about a second), and a muted
// microphone still goes quiet.
TEST_F(EnginePair, ASpeechEncodingSendsASteadyToneForAsLongAsItLasts) {
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  ASSERT_TRUE(a.engine->set_encoding(*mic, {.bitrate = 24000, .fec = true, .dtx = true}));
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));
  // Well past the point where the encoder would have given the tone up, B
  // hears it in most of its 20 ms windows (in about none with comfort noise).
  std::this_thread::sleep_for(std::chrono::seconds(3));
  int heard = 0;
  for (int i = 0; i < 200; ++i) {
    if (b.level(rx) > kHeard) ++heard;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(heard, 100) << "B heard the held tone in " << heard << " of 200 windows";
  ASSERT_TRUE(a.engine->set_track_enabled(*mic, false));
  EXPECT_TRUE(eventually([&] { return b.level(rx) < kSilent; })) << "B still hears A";
}

// A server that stops sending on a section marks it inactive, then sends on
// it again. The connection takes both offers, says "inactive" for the
// section meanwhile, and the tone is heard again after.
TEST_F(EnginePair, ASectionTheFarSideMakesInactiveAndUsesAgainIsHeardAgain) {
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));

  // A's own offer as such a server would word it: stopped, then used again.
  const auto offer = describe(a, DescriptionType::offer);
  for (const bool stopped : {true, false}) {
    SessionDescription again = offer;
    if (stopped) {
      again.sdp = with_directions(offer.sdp, {"inactive"});
      const auto at = again.sdp.find("m=audio 9 ");
      ASSERT_NE(at, std::string::npos);
      again.sdp.replace(at, 10, "m=audio 0 ");
    }
    ASSERT_TRUE(apply(b, again, true)) << (stopped ? "stopped" : "used again");
    auto answer = describe(b, DescriptionType::answer);
    auto sections = read_session_description(answer.sdp);
    ASSERT_TRUE(sections);
    EXPECT_EQ(sections->at(0).direction, stopped ? "inactive" : "recvonly");
    ASSERT_TRUE(apply(b, answer, false));
  }
  EXPECT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));
}

// The description without the source lines of its section `index`.
std::string without_sources(const std::string& sdp, std::size_t index) {
  std::string out;
  std::size_t section = 0;
  bool first = true;
  for (std::size_t at = 0; at < sdp.size();) {
    const std::size_t end = std::min(sdp.find("\r\n", at), sdp.size());
    const std::string line = sdp.substr(at, end - at);
    if (line.starts_with("m=")) section += first ? 0 : 1, first = false;
    if (!(line.starts_with("a=ssrc") && !first && section == index)) out += line + "\r\n";
    at = end + 2;
  }
  return out;
}

// A stream whose source no description has named yet (media ahead of the
// offer that names it) is put on the first section by webrtcbin, whoever sent
// it. It is told only once a description names its source, with the section
// and stream it belongs to, not those of the first sender.
TEST_F(EnginePair, AStreamIsToldWithTheSectionThatNamesItsSource) {
  auto first = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(first);
  ASSERT_TRUE(a.engine->add_track(a.peer, *first, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; }));

  auto second = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(second);
  ASSERT_TRUE(a.engine->add_track(a.peer, *second, "stream-b"));
  auto offer = describe(a, DescriptionType::offer);
  ASSERT_TRUE(apply(a, offer, false));
  SessionDescription unnamed = offer;
  unnamed.sdp = without_sources(offer.sdp, 1);
  ASSERT_NE(unnamed.sdp, offer.sdp);
  ASSERT_TRUE(apply(b, unnamed, true));
  auto answer = describe(b, DescriptionType::answer);
  ASSERT_TRUE(apply(b, answer, false));
  ASSERT_TRUE(apply(a, answer, true));
  // The second stream plays at B but is not told yet.
  std::string other;
  ASSERT_TRUE(eventually([&] {
    for (const auto& l : b.engine->levels())
      if (l.track != rx && l.rms_db > kHeard) other = l.track;
    return !other.empty();
  }));
  EXPECT_EQ(b.log.count(is_event("track")), 1u);

  // The next offer names it.
  negotiate();
  auto told = b.log.wait(is_event("track", "track", other));
  ASSERT_TRUE(told);
  const auto sections = read_session_description(offer.sdp);
  ASSERT_TRUE(sections);
  EXPECT_EQ(text_of(*told, "mid"), sections->at(1).mid);
  EXPECT_EQ(text_of(*told, "streamId"), "stream-b");
  EXPECT_EQ(text_of(*track, "streamId"), "stream-a");
}

// Each side's statistics come in the standard report's shapes: the sender's
// outbound stream with its codec, the receiver's inbound one, counting packets;
// the bytes sent are the encoder's payload at the bitrate asked for.
TEST_F(EnginePair, StatisticsComeInTheStandardReportsShapes) {
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "stream-a"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  ASSERT_TRUE(eventually([&] { return b.level(text_of(*track, "track")) > kHeard; }));
  auto stats_of = [](Side& side) {
    std::promise<Result<std::string>> answer;
    side.engine->get_stats(side.peer, [&](Result<std::string> r) { answer.set_value(r); });
    auto text = answer.get_future().get();
    EXPECT_TRUE(text);
    auto report = json::parse(text ? *text : "[]");
    EXPECT_TRUE(report && report->is_array());
    return report ? *report : json::Value(json::Value::Array{});
  };
  auto find = [](const json::Value& report, std::string_view type) -> const json::Value* {
    for (const auto& entry : report.as_array())
      if (text_of(entry, "type") == type) return &entry;
    return nullptr;
  };
  const json::Value sent = stats_of(a);
  const json::Value* outbound = find(sent, "outbound-rtp");
  ASSERT_NE(outbound, nullptr) << json::to_compact(sent);
  ASSERT_NE(outbound->find("bytesSent"), nullptr) << json::to_compact(*outbound);
  EXPECT_GT(outbound->find("bytesSent")->as_unsigned(), 0u);
  const json::Value* codec = find(sent, "codec");
  ASSERT_NE(codec, nullptr) << json::to_compact(sent);
  EXPECT_NE(text_of(*codec, "mimeType").find("OPUS"), std::string::npos)
      << json::to_compact(*codec);
  const json::Value received = stats_of(b);
  const json::Value* inbound = find(received, "inbound-rtp");
  ASSERT_NE(inbound, nullptr) << json::to_compact(received);
  ASSERT_NE(inbound->find("packetsReceived"), nullptr) << json::to_compact(*inbound);
  EXPECT_GT(inbound->find("packetsReceived")->as_unsigned(), 0u);

  // What the sender counts is the payload it sends, headers left out, so
  // bytes over time is the encoder's bitrate, and that is each quality
  // preset's, packet by packet (20 ms each).
  auto counters = [&] {
    const json::Value report = stats_of(a);
    const json::Value* out = find(report, "outbound-rtp");
    return out && out->find("bytesSent") && out->find("packetsSent")
               ? std::pair{out->find("bytesSent")->as_unsigned(),
                           out->find("packetsSent")->as_unsigned()}
               : std::pair<std::uint64_t, std::uint64_t>{0, 0};
  };
  auto after = [&](std::uint64_t packets) {
    const auto from = counters();
    std::pair<std::uint64_t, std::uint64_t> now = from;
    EXPECT_TRUE(eventually([&] { return (now = counters()).second >= from.second + packets; }));
    return std::pair{now.first - from.first, now.second - from.second};
  };
  for (const unsigned bitrate : {12000u, 24000u, 48000u}) {
    ASSERT_TRUE(a.engine->set_encoding(*mic, {.bitrate = bitrate, .fec = true, .dtx = false}));
    (void)after(5);  // packets already encoded at the old bitrate
    const auto [bytes, packets] = after(50);
    EXPECT_NEAR(double(bytes) / double(packets), bitrate / 8.0 / 50, 1.0) << bitrate;
  }

  std::promise<Result<std::string>> gone;
  a.engine->get_stats("pc999", [&](Result<std::string> r) { gone.set_value(r); });
  EXPECT_FALSE(gone.get_future().get());
}

TEST_F(EnginePair, DataChannelsCarryTextAndBytesBothWays) {
  auto channel = a.engine->create_data_channel(a.peer, {.label = "_reliable"});
  ASSERT_TRUE(channel) << channel.error().message;
  negotiate();
  auto remote = b.log.wait(is_event("datachannel"));
  ASSERT_TRUE(remote);
  EXPECT_EQ(text_of(*remote, "label"), "_reliable");
  ASSERT_TRUE(a.log.wait(is_event("datachannelopen", "channel", *channel)));
  const std::string theirs = text_of(*remote, "channel");
  ASSERT_TRUE(b.log.wait(is_event("datachannelopen", "channel", theirs)));

  ASSERT_TRUE(a.engine->send_data(*channel, "hello", false));
  const std::string bytes("\x00\x01\xff", 3);
  ASSERT_TRUE(b.engine->send_data(theirs, bytes, true));
  auto text = b.log.wait(is_event("message", "channel", theirs));
  ASSERT_TRUE(text);
  EXPECT_EQ(text_of(*text, "data"), "hello");
  auto binary = a.log.wait(is_event("message", "channel", *channel));
  ASSERT_TRUE(binary);
  EXPECT_EQ(text_of(*binary, "data"), protocol::encode_base64(bytes));
  EXPECT_TRUE(binary->find("binary")->as_bool());
}

// Malformed input from the remote side is refused with a sentence, and the
// connection stays usable.
TEST_F(EnginePair, BadDescriptionsAndCandidatesAreRefusedWithASentence) {
  const struct {
    const char* sdp;
    const char* message;
  } descriptions[] = {
      {"", "The session description is not valid: it is empty."},
      {"hello", "The session description is not valid: it does not start with \"v=0\"."},
      {"v=0\r\ns=-\r\n", "The session description is not valid: it has no origin line (\"o=\")."},
      {"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nm=audio x\r\n",
       "The session description is not valid: line 4 is not a valid media line."},
      {"v=0\r\n\x01=x\r\n",
       "The session description is not valid: line 2 does not have the form <letter>=<value>."},
  };
  for (const auto& c : descriptions) {
    auto result = apply(b, {DescriptionType::offer, c.sdp}, true);
    ASSERT_FALSE(result) << c.sdp;
    EXPECT_EQ(result.error().message, c.message);
  }
  // Well formed, but an answer to an offer never made: the engine's own refusal.
  auto early =
      apply(b,
            {DescriptionType::answer,
             "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF "
             "111\r\na=mid:0\r\na=rtpmap:111 opus/48000/2\r\n"},
            true);
  ASSERT_FALSE(early);
  EXPECT_FALSE(early.error().message.empty());

  const struct {
    IceCandidate candidate;
    const char* message;
  } candidates[] = {
      {{"hello", {}, 0}, "The ICE candidate is not valid: it does not start with \"candidate:\"."},
      {{"candidate:1 1 udp 1 1.2.3.4", {}, 0},
       "The ICE candidate is not valid: it has fewer than eight fields."},
      {{"candidate:1 1 sctp 1 1.2.3.4 5 typ host", {}, 0},
       "The ICE candidate is not valid: its transport is neither UDP nor TCP."},
      {{"candidate:1 1 udp 1 1.2.3.4 70000 typ host", {}, 0},
       "The ICE candidate is not valid: its port is not a number to 65535."},
      {{"candidate:1 1 udp 1 1.2.3.4 5 typ host", {}, {}},
       "The ICE candidate names neither a media section index nor a media identifier."},
      {{"candidate:1 1 udp 1 1.2.3.4;rm 5 typ host", {}, 0},
       "The ICE candidate is not valid: its address is neither an IP address nor a host name."},
      {{"candidate:1 1 udp 1 a..local 5 typ host", {}, 0},
       "The ICE candidate is not valid: its address is neither an IP address nor a host name."},
  };
  for (const auto& c : candidates) {
    auto result = b.engine->add_ice_candidate(b.peer, c.candidate);
    ASSERT_FALSE(result) << c.candidate.candidate;
    EXPECT_EQ(result.error().message, c.message);
  }
  auto unknown = b.engine->add_ice_candidate("pc999", {"candidate:1 1 udp 1 1.2.3.4 5 typ host"});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "The peer connection is closed or does not exist.");

  // Candidates naming multicast DNS hosts are left out, and so never count;
  // a peer takes 64 others at most.
  auto flooded = b.engine->create_peer({});
  ASSERT_TRUE(flooded);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(b.engine->add_ice_candidate(
        *flooded,
        {"candidate:1 1 udp 1 4a1e0c2b-" + std::to_string(i) + ".local 5 typ host", {}, 0}));
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(b.engine->add_ice_candidate(
        *flooded, {"candidate:1 1 udp 1 10.0.0." + std::to_string(i) + " 5 typ host", {}, 0}));
  auto more = b.engine->add_ice_candidate(*flooded, {"candidate:1 1 udp 1 ::1 5 typ host", {}, 0});
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error().message,
            "The peer connection takes at most 64 ICE candidates from the far side.");

  // Still good for a real call.
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  ASSERT_TRUE(a.engine->add_track(a.peer, *mic, "s"));
  negotiate();
  EXPECT_TRUE(b.log.wait(is_event("track")));
}

// Echo cancellation needs a probe of what is played, and a probe serves one
// canceller: two microphones open at once while the other side's tone plays,
// and one opened again after another closed, each keep carrying sound.
TEST_F(EnginePair, EveryEchoCancelledMicrophoneHasAProbeOfItsOwn) {
  auto tone = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(tone);
  ASSERT_TRUE(a.engine->add_track(a.peer, *tone, "s"));
  negotiate();
  auto track = b.log.wait(is_event("track"));
  ASSERT_TRUE(track);
  const std::string rx = text_of(*track, "track");
  ASSERT_TRUE(eventually([&] { return b.level(rx) > kHeard; })) << "B never heard the tone";

  auto first = b.engine->open_microphone({});
  ASSERT_TRUE(first) << first.error().message;
  auto second = b.engine->open_microphone({});
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(eventually([&] { return b.level(*first) > kHeard && b.level(*second) > kHeard; }))
      << "a microphone is silent";
  b.engine->stop_track(*first);
  auto again = b.engine->open_microphone({});
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(eventually([&] { return b.level(*again) > kHeard && b.level(*second) > kHeard; }))
      << "the reopened microphone is silent";
  EXPECT_GT(b.level(rx), kHeard) << "the playback stopped";

  for (const auto& e : b.log.all())
    EXPECT_TRUE(text_of(e, "type") != "trackended" && text_of(e, "type") != "error")
        << json::to_compact(e);
}

// Until a connection's handshake completes it holds the microphone's packet
// on its way out. A connection that never completes (its candidates never
// arrive, as when the media server drops everything mid-join) must still let
// its sender be removed, the microphone be stopped and new connections be
// made: a room that reconnects needs all three.
TEST_F(EnginePair, ASenderStuckBeforeTheHandshakeCanBeRemovedAndItsMicrophoneStopped) {
  a.hold = true;
  b.hold = true;
  auto mic = a.engine->open_microphone({.echo_cancellation = false});
  ASSERT_TRUE(mic);
  auto sender = a.engine->add_track(a.peer, *mic, "s");
  ASSERT_TRUE(sender);
  negotiate();
  // Gathering ends well after the first packet has reached the transport.
  ASSERT_TRUE(a.log.wait(is_event("icegatheringstatechange", "state", "complete")));

  auto finished = std::make_shared<std::promise<bool>>();
  std::thread([engine = a.engine.get(), peer = a.peer, sender = *sender, mic = *mic, finished] {
    const bool removed = !!engine->remove_track(peer, sender);
    engine->stop_track(mic);
    finished->set_value(removed && !!engine->create_peer({}));
  }).detach();
  auto done = finished->get_future();
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // The engine is stuck for good: leave it, as tearing it down would hang.
    (void)a.engine.release();
    FAIL() << "removing the sender, stopping the microphone or making a connection never returned";
  }
  EXPECT_TRUE(done.get());
  a.engine->close_peer(a.peer);
}

}  // namespace
}  // namespace corvalen::desktop::platform::gst::testing
