// The session protocol with a real WebSocket client over loopback.
#include <gtest/gtest.h>

#include "bridge_client.hpp"
#include "corvalen/bridge-listener/frames.hpp"

namespace bridge_test {
namespace {

// One live operation that usr_me is checked in to, with one issued order already delivered to
// them; the subscribe test below gets three actions from it. The default revision is the same 7
// that press() expects, so a test that takes both defaults presses against a matching revision.
corvalen::protocol::OpsSnapshot snapshot(std::uint64_t revision = 7) {
  corvalen::protocol::OpsSnapshot s;
  corvalen::protocol::Operation op;
  op.id = "op_1";
  op.status = "live";
  s.operations.push_back(op);
  corvalen::protocol::Participation p;
  p.operation_id = "op_1";
  p.account_id = "usr_me";
  p.checked_in_at = "x";
  p.operational_state = "active";
  s.participations.push_back(p);
  corvalen::protocol::Order o;
  o.id = "ord_1";
  o.operation_id = "op_1";
  o.status = "issued";
  o.revision = revision;
  o.receipts = {{"usr_me", "delivered", "", ""}};
  s.orders.push_back(o);
  return s;
}

// Parameters for bridge.action in their object form. The defaults fit snapshot(), leaving a test
// to choose the idempotency key and the seq the device claims to have seen. A key used before for
// the same action is a replay, so a press meant to be new needs a fresh one.
Value press(std::string key, std::uint64_t seq, std::uint64_t revision = 7,
            std::string action = "order:acknowledge:ord_1") {
  return Value::object({{"actionId", action},
                        {"seq", seq},
                        {"expectedRevision", revision},
                        {"idempotencyKey", key}});
}

// One connection is walked from before hello, through hello and pairing, to authenticated, so the
// order of the calls matters. An unknown method shows the state best: it gets 426 before hello,
// 401 before auth, and its own 404 once authenticated.
TEST(Session, RepliesInEachState) {
  Bridge b;
  Device d(b.start());
  EXPECT_EQ(error_text(d.call("bridge.ping")),
            R"({"code":426,"message":"send bridge.hello first"})");
  EXPECT_EQ(error_text(d.call("bridge.nothing")),
            R"({"code":426,"message":"send bridge.hello first"})");
  EXPECT_EQ(error_text(d.call("bridge.hello", Value::object({{"protocol", 2}}))),
            R"({"code":426,"message":"bridge protocol 2 unsupported; this bridge speaks 1"})");
  // The literal 1.0 does not count as the integer 1, and the refusal reports it as protocol 0.
  EXPECT_EQ(error_text(d.call("bridge.hello", *json::parse(R"({"protocol":1.0})"))),
            R"({"code":426,"message":"bridge protocol 0 unsupported; this bridge speaks 1"})");
  // 65537 is 65536 + 1, so its low 16 bits are 1; this hello is accepted and answered with
  // protocol 1.
  EXPECT_EQ(
      json::write_compact(d.call("bridge.hello", Value::object({{"protocol", 65537}}), "h")),
      R"({"id":"h","kind":"res","payload":{"result":{"bridgeVersion":"0.3.1","lanMode":false,"protocol":1}},"v":1})");
  // A refused hello after a good one keeps the connection past hello.
  d.call("bridge.hello", Value::object({{"protocol", 3}}));
  EXPECT_EQ(error_text(d.call("bridge.ping")), R"({"code":401,"message":"authenticate first"})");
  EXPECT_EQ(error_text(d.call("bridge.nothing")), R"({"code":401,"message":"authenticate first"})");
  // Pairing is open to a device that has not authenticated, so missing parameters give 400 here
  // where other methods give 401.
  EXPECT_EQ(error_text(d.call("bridge.pair")), R"({"code":400,"message":"bad params"})");
  EXPECT_EQ(error_text(
                d.call("bridge.auth", Value::object({{"deviceId", "dev_x"}, {"credential", "c"}}))),
            R"({"code":401,"message":"unknown device"})");

  // Kept in a variable because the same code is presented twice: the first pairing uses it up and
  // the second must get 410.
  const std::string code = b.code();
  // Parameters may also come as an array, read by position. The label is trimmed, so " Deck " is
  // stored as "Deck".
  Value paired = d.result("bridge.pair", Value::array({code, " Deck ", "streamdeck"}));
  EXPECT_EQ(paired.find("device")->find("label")->as_string(), "Deck");
  // Pairing does not authenticate; the new device is on disk at once.
  EXPECT_EQ(error_text(d.call("bridge.ping")), R"({"code":401,"message":"authenticate first"})");
  EXPECT_NE(store_text(b).find(paired.find("device")->find("deviceId")->as_string()),
            std::string::npos);
  EXPECT_EQ(error_text(d.call("bridge.pair", Value::array({code, "Deck", "phone"}))),
            R"({"code":410,"message":"pairing code unknown or already used"})");

  const std::string id = paired.find("device")->find("deviceId")->as_string();
  Value auth = d.result(
      "bridge.auth", Value::object({{"deviceId", id}, {"credential", *paired.find("credential")}}));
  // Still 0, since nothing has been published and neither pairing nor authenticating raises the
  // sequence.
  EXPECT_EQ(auth.find("seq")->as_unsigned(), 0u);
  EXPECT_EQ(json::write_compact(d.call("bridge.ping", Value(), "p")),
            R"({"id":"p","kind":"res","payload":{"result":{"seq":0}},"v":1})");
  // A failed auth keeps the device.
  d.call("bridge.auth", Value::object({{"deviceId", id}, {"credential", "wrong"}}));
  EXPECT_TRUE(d.call("bridge.ping").find("payload")->find("result"));
  EXPECT_EQ(error_text(d.call("bridge.nothing")),
            R"({"code":404,"message":"unknown method bridge.nothing"})");
  // A request without a method is handled as one whose method is empty, hence the message that
  // ends after "unknown method ".
  d.send(R"({"id":"x","payload":{}})");
  EXPECT_EQ(error_text(d.read_json()), R"({"code":404,"message":"unknown method "})");
}

// All messages go over one connection, so each later reply also proves that the session outlived
// the bad text before it.
TEST(Session, MalformedTextKeepsTheSession) {
  Bridge b;
  Device d(b.start());
  // The id is empty even where the text begins with a readable one, because nothing is taken from
  // text that fails to parse as a whole.
  const std::string not_json =
      R"({"id":"","kind":"res","payload":{"error":{"code":400,"message":"not json"}},"v":1})";
  d.send(R"({"id":"a")");
  EXPECT_EQ(d.read(), not_json);
  // A complete hello followed by a stray x is refused whole. The hello must not take effect
  // either, which the 426 replies further down confirm.
  d.send(R"({"id":"a","payload":{"method":"bridge.hello","params":{"protocol":1}}} x)");
  EXPECT_EQ(d.read(), not_json);
  // 128 nested arrays are one level more than the parser accepts.
  d.send(std::string(128, '[') + std::string(128, ']'));
  EXPECT_EQ(d.read(), not_json);
  // 127 levels are JSON: a request with an empty method.
  d.send(std::string(127, '[') + std::string(127, ']'));
  EXPECT_EQ(error_text(d.read_json()), R"({"code":426,"message":"send bridge.hello first"})");
  // A request wrapped in an array is not unwrapped; it counts as a request with no method.
  d.send(R"([{"id":"a"}])");
  EXPECT_EQ(error_text(d.read_json()), R"({"code":426,"message":"send bridge.hello first"})");
  // The numeric id is answered as an empty string, yet the hello succeeds. The trailing space is
  // allowed, unlike the trailing x above.
  d.send(R"({"id":7,"payload":{"method":"bridge.hello","params":{"protocol":1}}} )");
  Value hello = d.read_json();
  EXPECT_EQ(hello.find("id")->as_string(), "");
  EXPECT_TRUE(hello.find("payload")->find("result"));
}

// A way for a client to end its session; act runs on a device that has already said hello, and
// name labels a failure.
struct EndCase {
  const char* name;
  std::function<void(Device&)> act;
};

// Each case needs its own device because the previous connection is gone, while the bridge is
// shared and must go on accepting new ones.
TEST(Session, NonTextAndOversizedMessagesEndTheSessionWithoutReply) {
  Bridge b;
  const std::uint16_t port = b.start();
  const EndCase cases[] = {
      {"binary", [](Device& d) { d.send_binary("{}"); }},
      {"ping", [](Device& d) { d.ping(); }},
      {"over 1 MiB", [](Device& d) { d.send(std::string((1 << 20) + 1, ' ')); }},
  };
  for (const auto& c : cases) {
    Device d(port);
    d.hello();
    c.act(d);
    EXPECT_TRUE(d.ends_silently()) << c.name;
  }
  // Exactly 1 MiB is still a message.
  Device d(port);
  // 1,048,576 spaces pass the size limit and reach the parser. The "not json" reply is the proof,
  // and it comes even though no hello was sent.
  d.send(std::string(1 << 20, ' '));
  EXPECT_EQ(error_text(d.read_json()), R"({"code":400,"message":"not json"})");
}

// These frames are written as raw bytes on the socket after the upgrade, since they break rules a
// normal WebSocket client keeps.
TEST(Session, BrokenFramesEndTheConnection) {
  Bridge b;
  const std::uint16_t port = b.start();
  // 0xC3 opens a two-byte UTF-8 sequence, but "(" cannot continue it. The second frame declares
  // 2^40 bytes and carries none, so the bridge has to refuse it from the header instead of waiting
  // for the payload. The third lacks the masking that WebSocket requires of clients.
  const std::pair<const char*, std::string> cases[] = {
      {"invalid UTF-8", frame(0x1, "{\"id\":\"\xC3(\"}")},
      {"2^40 declared length", frame(0x1, "", true, std::uint64_t(1) << 40)},
      {"unmasked", frame(0x1, R"({"id":"a"})", false)},
  };
  for (const auto& [name, bytes] : cases) {
    RawClient raw(port);
    ASSERT_EQ(raw.upgrade(std::nullopt).first, 101) << name;
    raw.write(bytes);
    // Bytes such as a close frame may still arrive; the bridge's replies carry a "kind" field, so
    // its absence shows that none was sent.
    std::string answer = raw.read_until_closed();
    EXPECT_TRUE(raw.closed()) << name;
    EXPECT_EQ(answer.find("kind"), std::string::npos) << name << ": no reply frame";
  }
}

TEST(Session, PairAuthSubscribePressAndReplay) {
  Bridge b;
  Device d(b.start());
  const std::string id = d.pair_and_auth(b.code(), "streamdeck");
  ASSERT_TRUE(b.service->publish_state(snapshot(), "usr_me", "online"));  // seq 1
  Value state = d.result("bridge.subscribe", Value::object({{"targetType", "order"}}));
  EXPECT_EQ(state.find("seq")->as_unsigned(), 1u);
  // The subscription's answer has no revoked field, while the deltas that follow do.
  EXPECT_EQ(state.find("revoked"), nullptr);
  EXPECT_EQ(state.find("context")->find("operationId")->as_string(), "op_1");
  ASSERT_EQ(state.find("actions")->find("actions")->as_array().size(), 3u);

  // The press is not answered until action_result is called with its ticket, so the pages' side
  // needs its own thread while this one waits in call().
  std::thread pages([&] {
    auto event = b.emitted.wait();
    ASSERT_TRUE(event);
    const std::string ticket = event->find("ticket")->as_string();
    EXPECT_EQ(ticket.rfind("order:acknowledge:ord_1#", 0), 0u);
    // A ticket is the action id, "#" and a number. "order:acknowledge:ord_1#" is 24 characters
    // long, so from index 24 on there may be nothing but digits.
    EXPECT_EQ(ticket.find_first_not_of("0123456789", 24), std::string::npos);
    EXPECT_EQ(event->find("source")->as_string(), "bridge:streamdeck");
    EXPECT_EQ(event->find("action")->find("rpc")->find("method")->as_string(), "ops.order.receipt");
    // On success the message, code and kind are ignored: despite the 500 the press is answered as
    // performed.
    EXPECT_TRUE(b.service->action_result(ticket, true, "ignored", 500, "x"));
  });
  Value performed = d.call("bridge.action", press("k1", 1));
  pages.join();
  Value outcome = *performed.find("payload")->find("result");
  EXPECT_EQ(outcome.find("outcome")->as_string(), "performed");
  // The publish made the seq 1 and the performed press raised it to 2.
  EXPECT_EQ(outcome.find("seq")->as_unsigned(), 2u);
  EXPECT_EQ(outcome.find("action")->find("id")->as_string(), "order:acknowledge:ord_1");
  // Exactly one delta, after the reply, with the same seq.
  Value delta = d.read_json();
  EXPECT_EQ(delta.find("kind")->as_string(), "event");
  EXPECT_EQ(delta.find("seq")->as_unsigned(), 2u);
  EXPECT_EQ(delta.find("payload")->find("delta")->find("seq")->as_unsigned(), 2u);
  EXPECT_FALSE(delta.find("payload")->find("delta")->find("revoked")->as_bool());

  // Key and action are the same as before, so the recorded seq 2 comes back with a null action,
  // nothing is emitted to the pages, and the ping below still reports 2.
  Value replay = d.call("bridge.action", press("k1", 1));
  EXPECT_EQ(json::write_compact(*replay.find("payload")->find("result")),
            R"({"action":null,"actionId":"order:acknowledge:ord_1","outcome":"replayed","seq":2})");
  EXPECT_EQ(b.emitted.size(), 0u);
  EXPECT_EQ(json::write_compact(d.call("bridge.ping", Value(), "p")),
            R"({"id":"p","kind":"res","payload":{"result":{"seq":2}},"v":1})");

  // Refusals reach the device with their codes; a conflict is "stale".
  EXPECT_EQ(error_text(d.call("bridge.action", press("k2", 9))),
            R"({"code":409,"kind":"stale","message":"client seq is ahead of the bridge"})");
  // The negative seq makes the parameters unreadable, so this is refused with 400 before any check
  // on the press itself.
  EXPECT_EQ(error_text(d.call("bridge.action", Value::array({"a", -1, 0, "k"}))),
            R"({"code":400,"message":"bad params"})");
  // Pausing takes effect on the open session at once. The next press has a new key and the current
  // seq, leaving the pause as the reason for its refusal.
  b.service->pause(id, true);
  EXPECT_EQ(error_text(d.call("bridge.action", press("k3", 2))),
            R"({"code":403,"message":"device paused"})");
}

TEST(Session, PagesAnswersAndTimeouts) {
  // The pages answer the first presses at once; the time-out is long enough
  // that they always do so in time, and the last press waits it out.
  Bridge b(std::chrono::seconds(3));
  Device d(b.start());
  d.pair_and_auth(b.code());
  ASSERT_TRUE(b.service->publish_state(snapshot(), "usr_me", "online"));
  // The pages' failure: their code, message and kind, or 409 without a code.
  struct Answer {
    std::optional<std::int32_t> code;
    std::optional<std::string> kind;
    std::string want;
  };
  const Answer answers[] = {
      {std::nullopt, std::nullopt, R"({"code":409,"message":"server said no"})"},
      {422, "validation", R"({"code":422,"kind":"validation","message":"server said no"})"},
  };
  // Numbers the keys f0 and f1, so the second press cannot be mistaken for a repeat of the first.
  int n = 0;
  for (const auto& a : answers) {
    std::thread pages([&] {
      auto event = b.emitted.wait();
      ASSERT_TRUE(event);
      const std::string ticket = event->find("ticket")->as_string();
      EXPECT_TRUE(b.service->action_result(ticket, false, "server said no", a.code, a.kind));
    });
    EXPECT_EQ(error_text(d.call("bridge.action", press("f" + std::to_string(n++), 1))), a.want);
    pages.join();
  }

  // No answer in time: 409, then 503 until the next publish; a late answer is refused.
  Value timed_out = d.call("bridge.action", press("t1", 1));
  EXPECT_EQ(error_text(timed_out),
            R"({"code":409,"message":"timed out waiting for the app to perform the action"})");
  // The timed-out press had been emitted and still sits in the queue. Taking it yields the ticket
  // for the late answer and also empties the queue, so the size check below shows that t2 was
  // refused without being emitted.
  auto event = b.emitted.wait();
  ASSERT_TRUE(event);
  auto late = b.service->action_result(event->find("ticket")->as_string(), true, "", {}, {});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, "no such pending bridge action");
  const std::string not_ready = std::string(corvalen::bridge::kWindowNotReady);
  EXPECT_EQ(not_ready.size(), 120u);
  EXPECT_EQ(error_text(d.call("bridge.action", press("t2", 1))),
            json::write_compact(Value::object({{"code", 503}, {"message", not_ready}})));
  EXPECT_EQ(b.emitted.size(), 0u);
  // Makes the window ready again and raises the seq to 2, which the next press sends.
  ASSERT_TRUE(b.service->publish_state(snapshot(), "usr_me", "online"));

  // An emission that fails: 409 and the flag stays set.
  b.set_emit([](std::string_view, std::string) { return false; });
  EXPECT_EQ(
      error_text(d.call("bridge.action", press("e1", 2))),
      R"({"code":409,"message":"the Corvalen window is not available to perform this action"})");
  // Unlike a time-out, a failed emission leaves the window marked ready, and the press does not
  // stay pending.
  EXPECT_TRUE(b.service->executor().window_ready());
  EXPECT_EQ(b.service->executor().pending_count(), 0u);
}

// Three connections but two devices: quiet authenticates with the credential subscribed was given,
// so it needs no pairing code, whereas other pairs with a new one.
TEST(Session, RevocationEndsEveryOpenSessionOfTheDevice) {
  Bridge b;
  const std::uint16_t port = b.start();
  Device subscribed(port), quiet(port), other(port);
  const std::string code = b.code();
  const std::string id = subscribed.pair_and_auth(code);
  // The same device on a second connection that never subscribes.
  quiet.hello();
  quiet.auth(id, subscribed.credential);
  other.pair_and_auth(b.code());
  subscribed.result("bridge.subscribe");
  other.result("bridge.subscribe");

  ASSERT_TRUE(b.service->revoke(id).value());
  Value notice = subscribed.read_json();
  EXPECT_EQ(json::write_compact(*notice.find("payload")),
            R"({"delta":{"actions":null,"context":null,"revoked":true,"seq":1},"device_id":")" +
                id + "\"}");
  // Nothing was published here, so the revocation itself raised the seq from 0 to 1.
  EXPECT_EQ(notice.find("seq")->as_unsigned(), 1u);
  EXPECT_FALSE(subscribed.read());  // then the close
  // The other device never sees it and keeps its session.
  EXPECT_EQ(json::write_compact(other.call("bridge.ping", Value(), "p")),
            R"({"id":"p","kind":"res","payload":{"result":{"seq":1}},"v":1})");
  // Revoking again still returns true, while an unknown id returns false rather than an error. A
  // revoked device stays in the list, marked as revoked.
  EXPECT_TRUE(b.service->revoke(id).value());
  EXPECT_FALSE(b.service->revoke("dev_unknown").value());
  EXPECT_TRUE(b.service->devices().value()[0].revoked);
  // Without a subscription there is no revocation notice, just the close.
  EXPECT_TRUE(quiet.ends_silently());
}

// Here the device has no subscribed session at all, so closing it cannot depend on a notice being
// delivered.
TEST(Session, UnsubscribedSessionOfARevokedDeviceIsClosedToo) {
  Bridge b;
  Device d(b.start());
  d.pair_and_auth(b.code());
  const std::string id = b.service->devices().value()[0].device_id;
  ASSERT_TRUE(b.service->revoke(id).value());
  EXPECT_TRUE(d.ends_silently());
}

}  // namespace
}  // namespace bridge_test
