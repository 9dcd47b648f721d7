// The voice engine's commands: arguments checked before the engine is asked,
// its answers and refusals handed on as they are, and a host without an
// engine refusing every call with the reason.
#include "command_fixture.hpp"
#include "platform/media_engine.hpp"

namespace corvalen::desktop::testing {
namespace {

using platform::SessionDescription;

// An engine that records what it was asked and answers at once.
struct RecordingEngine final : platform::MediaEngine {
  // Filled in call order by the methods that push a line. create_peer and send_data keep their
  // input in config and sent instead, where a later call replaces an earlier one.
  std::vector<std::string> calls;
  platform::PeerConfig config;
  std::string sent;

  Result<std::string> create_peer(const platform::PeerConfig& c) override {
    config = c;
    return "pc1";
  }
  // The callback runs before the method returns, so a test can read the command's reply without
  // waiting for another thread.
  void create_offer(std::string_view, Done<SessionDescription> done) override {
    done(SessionDescription{platform::DescriptionType::offer, "v=0\r\n"});
  }
  // Fails every time, which lets a test see an engine's refusal come out as the command's error
  // with its text unchanged.
  void create_answer(std::string_view, Done<SessionDescription> done) override {
    done(fail(ErrorCode::Invalid, "There is no offer to answer."));
  }
  void set_local_description(std::string_view, SessionDescription, Done<void> done) override {
    done({});
  }
  void set_remote_description(std::string_view, SessionDescription d, Done<void> done) override {
    calls.push_back("remote " + std::string(platform::description_type_name(d.type)));
    done({});
  }
  // A missing mid is written as "-", so the log tells it apart from one that was passed as an
  // empty string.
  Result<void> add_ice_candidate(std::string_view, const platform::IceCandidate& c) override {
    calls.push_back("candidate " + c.candidate + " " + c.sdp_mid.value_or("-"));
    return {};
  }
  // The ids returned here and below are fixed, so tests can name a peer, track or channel without
  // reading it from an earlier reply.
  Result<std::string> add_track(std::string_view, std::string_view, std::string_view) override {
    return "tx1";
  }
  Result<std::string> add_receiver(std::string_view) override { return "tr1"; }
  Result<void> remove_track(std::string_view, std::string_view) override { return {}; }
  Result<void> replace_track(std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  Result<std::string> create_data_channel(std::string_view,
                                          const platform::DataChannelOptions& o) override {
    calls.push_back("channel " + o.label + (o.ordered ? " ordered" : " unordered"));
    return "dc1";
  }
  // The payload is copied by its length, so zero bytes inside a binary message survive. The suffix
  // records which kind the command asked for.
  Result<void> send_data(std::string_view, std::string_view data, bool binary) override {
    sent = std::string(data) + (binary ? " (binary)" : " (text)");
    return {};
  }
  Result<void> close_data_channel(std::string_view) override { return {}; }
  // The statistics are already JSON text. The test expects the same text back, as an array and not
  // as a quoted string.
  void get_stats(std::string_view, Done<std::string> done) override {
    done(R"([{"id":"s1","type":"outbound-rtp","bytesSent":9}])");
  }
  void close_peer(std::string_view) override {}
  // Each processing option adds its word only when it is on, in a fixed order, so one string
  // comparison covers the device and all three switches.
  Result<std::string> open_microphone(const platform::CaptureOptions& o) override {
    calls.push_back("mic " + o.device_id + (o.echo_cancellation ? " aec" : "") +
                    (o.noise_suppression ? " ns" : "") + (o.auto_gain_control ? " agc" : ""));
    return "mic1";
  }
  Result<void> set_track_enabled(std::string_view, bool) override { return {}; }
  Result<void> set_encoding(std::string_view, const platform::SendEncoding& e) override {
    calls.push_back("encoding " + std::to_string(e.bitrate) + (e.fec ? " fec" : "") +
                    (e.dtx ? " dtx" : ""));
    return {};
  }
  void stop_track(std::string_view) override {}
  Result<void> set_volume(std::string_view, double) override { return {}; }
  Result<void> set_output_device(std::string_view) override { return {}; }
  std::vector<platform::AudioDevice> devices() override {
    return {{"mic-a", "audioinput", "Headset"}};
  }
  std::vector<platform::TrackLevel> levels() override { return {{"mic1", -20.5, -3}}; }
};

class MediaCommands : public CommandTest {
 protected:
  // The fixture owns the engine but does not install it. A test that wants one sets host.media
  // itself; the test that leaves it alone runs without an engine.
  RecordingEngine engine;
};

TEST_F(MediaCommands, WithoutAnEngineEveryCallSaysWhy) {
  // The status command succeeds even here and carries the reason in its record, while the other
  // commands fail with that same text as their error.
  EXPECT_EQ(call("media_status").json,
            R"({"available":false,"message":"Voice needs parts this system lacks."})");
  EXPECT_EQ(call("media_create_peer", R"({"iceServers":[]})").error(),
            "Voice needs parts this system lacks.");
  EXPECT_EQ(call("media_create_offer", R"({"peer":"pc1"})").error(),
            "Voice needs parts this system lacks.");
}

TEST_F(MediaCommands, CallsReachTheEngineAndItsAnswersComeBack) {
  host.media = &engine;
  EXPECT_EQ(call("media_status").json, R"({"available":true,"message":""})");
  EXPECT_EQ(
      call("media_create_peer",
           R"({"iceServers":[{"urls":["turn:t.example:3478"],"username":"u","credential":"c"}],
                     "iceTransportPolicy":"relay"})")
          .value(),
      json::Value("pc1"));
  // The relay policy string arrives as the relay_only flag, and the server's credential reaches
  // the engine unchanged.
  ASSERT_EQ(engine.config.ice_servers.size(), 1u);
  EXPECT_EQ(engine.config.ice_servers[0].credential, "c");
  EXPECT_TRUE(engine.config.relay_only);
  EXPECT_EQ(call("media_create_offer", R"({"peer":"pc1"})").json,
            R"({"type":"offer","sdp":"v=0\r\n"})");
  EXPECT_EQ(call("media_create_answer", R"({"peer":"pc1"})").error(),
            "There is no offer to answer.");
  EXPECT_TRUE(
      call("media_set_remote_description", R"({"peer":"pc1","type":"answer","sdp":"v=0"})").ok);
  // The explicit null for sdpMLineIndex is accepted like a missing value. The log line becomes
  // "candidate " plus the candidate's own text plus the mid: "candidate candidate:1 0".
  EXPECT_TRUE(call("media_add_ice_candidate",
                   R"({"peer":"pc1","candidate":"candidate:1","sdpMid":"0","sdpMLineIndex":null})")
                  .ok);
  EXPECT_TRUE(
      call("media_create_data_channel", R"({"peer":"pc1","label":"_lossy","ordered":false})").ok);
  // Only echo cancellation is named, and it is turned off. The expected "mic mic-a ns agc" shows
  // that noise suppression and gain control are on when left out.
  EXPECT_TRUE(call("media_open_microphone", R"({"deviceId":"mic-a","echoCancellation":false})").ok);
  EXPECT_TRUE(
      call("media_set_encoding", R"({"track":"mic1","bitrate":12000,"fec":true,"dtx":true})").ok);
  // The comparison checks order as well as content. Creating the peer, the offer and the answer
  // leaves no line, because those methods do not write to the log.
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"remote answer", "candidate candidate:1 0",
                                                    "channel _lossy unordered", "mic mic-a ns agc",
                                                    "encoding 12000 fec dtx"}));
  // Binary messages travel as Base64.
  EXPECT_TRUE(call("media_send", R"({"channel":"dc1","data":"AAH/","binary":true})").ok);
  // "AAH/" decodes to the bytes 00 01 ff. The length 3 is needed: built from the literal alone,
  // the string would stop at its leading zero byte and be empty.
  EXPECT_EQ(engine.sent, std::string("\x00\x01\xff", 3) + " (binary)");
  EXPECT_EQ(call("media_devices").json,
            R"([{"deviceId":"mic-a","kind":"audioinput","label":"Headset"}])");
  // The engine gives the peak as the whole number -3; as a double it is written "-3.0".
  EXPECT_EQ(call("media_levels").json, R"([{"track":"mic1","level":-20.5,"peak":-3.0}])");
  EXPECT_EQ(call("media_get_stats", R"({"peer":"pc1"})").json,
            R"([{"id":"s1","type":"outbound-rtp","bytesSent":9}])");
}

TEST_F(MediaCommands, BadArgumentsAreRefusedBeforeTheEngineHearsOfThem) {
  host.media = &engine;
  // A null error means that the text is not compared for that row, which leaves the empty call log
  // at the end as its check. The bitrate row uses 5999, one below the lowest value allowed.
  const struct {
    const char* name;
    const char* args;
    const char* error;
  } cases[] = {
      {"media_create_offer", "{}",
       "invalid args `peer` for command `media_create_offer`: command media_create_offer missing "
       "required key peer"},
      {"media_set_remote_description", R"({"peer":"pc1","type":"rollback","sdp":"v=0"})",
       "The session description type must be \"offer\" or \"answer\", not \"rollback\"."},
      {"media_create_peer", R"({"iceServers":[],"iceTransportPolicy":"none"})",
       "The ICE transport policy must be \"all\" or \"relay\"."},
      {"media_create_peer", R"({"iceServers":[{"username":"u"}]})",
       "invalid args `iceServers` for command `media_create_peer`: missing field `urls`"},
      {"media_send", R"({"channel":"dc1","data":"not base64!","binary":true})",
       "The binary message is not Base64."},
      {"media_create_data_channel",
       R"({"peer":"pc1","label":"x","maxRetransmits":1,"maxPacketLifeTime":5})",
       "A data channel may limit its retransmits or its packet life time, not both."},
      {"media_add_ice_candidate", R"({"peer":"pc1","candidate":"c","sdpMLineIndex":-1})", nullptr},
      {"media_set_encoding", R"({"track":"mic1","bitrate":5999,"fec":true,"dtx":false})",
       "The bitrate must be from 6000 to 510000 bits per second."},
  };
  for (const auto& c : cases) {
    const std::string error = call(c.name, c.args).error();
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
  // Setting a remote description, adding a candidate, creating a channel and setting the encoding
  // would each have logged a line, so an empty log shows that those rows were refused before the
  // engine was called.
  EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace corvalen::desktop::testing
