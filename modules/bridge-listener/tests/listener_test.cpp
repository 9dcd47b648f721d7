// The listener and the bridge commands: ports, Origin, limits, the slot.
#include <gtest/gtest.h>

#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include <boost/asio/use_future.hpp>

#include "bridge_client.hpp"

namespace bridge_test {
namespace {

TEST(Commands, BeforeTheBridgeRuns) {
  Bridge b;
  EXPECT_EQ(json::write_compact(b.service->status()),
            R"({"devices":[],"endpoint":"","running":false})");
  EXPECT_EQ(b.service->devices().error().message, "the bridge is not running");
  EXPECT_EQ(b.service->pause("d", true).error().message, "the bridge is not running");
  EXPECT_EQ(b.service->revoke("d").error().message, "the bridge is not running");
  EXPECT_EQ(b.service->publish_state({}, "", "").error().message, "the bridge is not running");
  EXPECT_FALSE(b.service->executor().window_ready());
  // The scope check comes before the running check; an empty list after it.
  EXPECT_EQ(b.service->pairing_code({"action:order", "Action:order"}).error().message,
            "unknown scope Action:order");
  EXPECT_EQ(b.service->pairing_code({}).error().message, "the bridge is not running");
  EXPECT_FALSE(std::filesystem::exists(b.dir / "bridge.json"));

  b.start();
  EXPECT_EQ(b.service->pairing_code({}).error().message, "unknown scope");
  EXPECT_FALSE(std::filesystem::exists(b.dir / "bridge.json"));
  auto ticket = b.service->pairing_code({"action:order", "action:order"});
  ASSERT_TRUE(ticket);
  EXPECT_EQ(json::to_compact(*ticket).substr(0, 9), R"({"code":")");
  EXPECT_EQ(ticket->scopes.size(), 2u);
  EXPECT_EQ(ticket->endpoint, "ws://127.0.0.1:" + std::to_string(b.port));
  EXPECT_NE(store_text(b).find(ticket->code), std::string::npos);

  EXPECT_FALSE(b.service->pause("dev_unknown", true).value());
  Device d(b.port);
  const std::string id = d.pair_and_auth(ticket->code);
  EXPECT_TRUE(b.service->pause(id, true).value());
  auto devices = b.service->devices().value();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(json::to_compact(devices).substr(0, 14), R"([{"deviceId":")");
  const std::string status = json::write_compact(b.service->status());
  EXPECT_EQ(status.substr(0, 27), R"({"devices":[{"deviceId":"de)");
  EXPECT_NE(status.find(R"("deviceKind":"phone","label":"Deck")"), std::string::npos);
  EXPECT_NE(status.find(R"(],"endpoint":"ws://127.0.0.1:)"), std::string::npos);
  EXPECT_EQ(status.substr(status.size() - 16), R"(,"running":true})");
}

TEST(Commands, PublishRaisesSeqSavesAndBroadcasts) {
  Bridge b;
  b.start();
  Device d(b.port);
  d.pair_and_auth(b.code());
  d.result("bridge.subscribe", Value::array({1}));  // not a query: the unfiltered state
  corvalen::protocol::OpsSnapshot s;
  s.seq = 77;
  for (std::uint64_t expected = 1; expected <= 3; ++expected) {
    ASSERT_TRUE(b.service->publish_state(s, "usr_me", "degraded"));
    Value event = d.read_json();
    EXPECT_EQ(event.find("seq")->as_unsigned(), expected);
    const Value& delta = *event.find("payload")->find("delta");
    EXPECT_EQ(delta.find("seq")->as_unsigned(), expected);
    EXPECT_EQ(delta.find("context")->find("link")->as_string(), "degraded");
    EXPECT_EQ(delta.find("actions")->find("opsSeq")->as_unsigned(), 77u);
    EXPECT_EQ(event.find("id"), nullptr);
    EXPECT_EQ(event.find("stream")->as_string(), "bridge");
  }
  EXPECT_TRUE(b.service->executor().window_ready());
  EXPECT_NE(store_text(b).find("\"seq\": 3"), std::string::npos);
  // Pausing changes no seq and sends nothing.
  b.service->pause(b.service->devices().value()[0].device_id, false);
  EXPECT_EQ(json::write_compact(d.call("bridge.ping", Value(), "p")),
            R"({"id":"p","kind":"res","payload":{"result":{"seq":3}},"v":1})");
}

TEST(Listener, PortsAndRestarts) {
  {
    // A second start returns the first endpoint; the seq in bridge.json carries over.
    Bridge b;
    const std::uint16_t port = b.start();
    EXPECT_NE(port, 0);  // port 0 reports the port bound
    EXPECT_EQ(b.service->start(8799).value(), "ws://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(b.service->publish_state({}, "", ""));
    corvalen::bridge::BridgeOptions o;
    o.state_dir = b.dir;
    corvalen::bridge::BridgeService again(std::move(o));
    ASSERT_TRUE(again.start(0));
    EXPECT_EQ(again.handle()->shared->state.registry.seq, 1u);

    // Only 127.0.0.1 listens, not the rest of the loopback network.
    asio::io_context io;
    tcp::socket elsewhere(io);
    boost::system::error_code refused;
    elsewhere.connect({asio::ip::make_address_v4("127.0.0.2"), port}, refused);
    EXPECT_TRUE(refused);
  }
  Bridge b;
  EXPECT_EQ(b.service->start(65535).error().message, "no free loopback port in 65535..65535");
  EXPECT_FALSE(b.service->status().find("running")->as_bool());

  // A busy port sends the start to the next free one of its window, and a
  // window with every port busy fails. Other programs may hold any port, so
  // the test works in a window whose ports it holds itself (below the range
  // the system hands out for outgoing connections); a window where a port is
  // already someone else's is passed over.
  asio::io_context io;
  auto hold = [&io](unsigned p) -> std::unique_ptr<tcp::acceptor> {
    auto a = std::make_unique<tcp::acceptor>(io);
    boost::system::error_code ec;
    a->open(tcp::v4(), ec);
    // Like the bridge's own probe, so a closed connection's leftovers on the
    // port do not stop the holder while the bridge could still bind it.
    if (!ec) a->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a->bind({asio::ip::address_v4::loopback(), static_cast<std::uint16_t>(p)}, ec);
    if (!ec) a->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return nullptr;
    return a;
  };
  bool proven = false;
  const unsigned spread = static_cast<unsigned>(::getpid()) % 500;
  for (unsigned attempt = 0; attempt < 50 && !proven; ++attempt) {
    const unsigned base = 20000 + ((spread + attempt * 37) % 500) * 20;
    std::vector<std::unique_ptr<tcp::acceptor>> held;
    bool all = true;
    for (unsigned p = base; p < base + bridge::kPortWindow && all; ++p) {
      if (p == base + 1) continue;  // the one the start must find
      held.push_back(hold(p));
      all = held.back() != nullptr;
    }
    if (!all) continue;
    Bridge next;
    auto endpoint = next.service->start(static_cast<std::uint16_t>(base));
    if (!endpoint) continue;  // someone else took base + 1 meanwhile
    EXPECT_EQ(*endpoint, "ws://127.0.0.1:" + std::to_string(base + 1));
    // Now the whole window is busy, the free slot held by the running bridge.
    Bridge full;
    EXPECT_EQ(full.service->start(static_cast<std::uint16_t>(base)).error().message,
              "no free loopback port in " + std::to_string(base) + ".." +
                  std::to_string(base + bridge::kPortWindow));
    EXPECT_FALSE(full.service->status().find("running")->as_bool());
    proven = true;
  }
  EXPECT_TRUE(proven) << "no window of free loopback ports to test in";

  // Without a port the window starts at the default. With the default held
  // here, the start lands after it in the window, or, if every port there is
  // taken, says so. If another program has the default it may let it go at any
  // moment, so then the start may land on it as well.
  auto default_held = hold(bridge::kDefaultBridgePort);
  auto endpoint = b.service->start(std::nullopt);
  if (endpoint) {
    const int port = std::stoi(endpoint->substr(endpoint->rfind(':') + 1));
    if (default_held) {
      EXPECT_GT(port, bridge::kDefaultBridgePort);
    } else {
      EXPECT_GE(port, bridge::kDefaultBridgePort);
    }
    EXPECT_LT(port, bridge::kDefaultBridgePort + bridge::kPortWindow);
  } else {
    EXPECT_EQ(endpoint.error().message, "no free loopback port in 8799..8809");
  }
}

TEST(Listener, OverlappingStartsShareOneEndpoint) {
  Bridge b;
  std::vector<std::thread> starters;
  std::vector<std::string> endpoints(4);
  for (std::size_t i = 0; i < endpoints.size(); ++i)
    starters.emplace_back([&, i] { endpoints[i] = b.service->start(0).value_or("failed"); });
  for (auto& t : starters) t.join();
  for (const auto& e : endpoints) EXPECT_EQ(e, endpoints[0]);
  EXPECT_NE(endpoints[0], "failed");
}

TEST(Listener, OriginCheck) {
  Bridge b;
  const std::uint16_t port = b.start();
  const std::pair<std::optional<std::string>, int> cases[] = {
      {std::nullopt, 101},
      {std::string(kPagesOrigin), 101},
      {std::string("null"), 403},
      {std::string(""), 403},
      {std::string(kPagesOrigin) + "/", 403},
      {std::string("CORVALEN://localhost"), 403},
      {std::string("http://localhost"), 403},
      {std::string("corvalen://localhost\xc3\xa9"), 403},
  };
  for (const auto& [origin, status] : cases) {
    RawClient raw(port);
    auto [got, body] = raw.upgrade(origin);
    EXPECT_EQ(got, status) << origin.value_or("(none)");
    if (status == 403) {
      EXPECT_EQ(body, "origin not allowed");
    }
  }
  EXPECT_TRUE(corvalen::bridge::origin_allowed("a\tb", {"a\tb"}));
}

TEST(Listener, OnlyAuthenticatedSessionsCountAgainstTheCap) {
  Bridge b(corvalen::bridge::kActionTimeout, 3);
  const std::uint16_t port = b.start();
  std::vector<std::unique_ptr<Device>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<Device>(port));
    open.back()->pair_and_auth(b.code());
  }
  // A fourth connects and pairs, but finds no room to authenticate.
  Device extra(port);
  extra.hello();
  Value paired =
      extra.result("bridge.pair",
                   Value::object({{"code", b.code()}, {"label", "Deck"}, {"deviceKind", "phone"}}));
  const std::string id = paired.find("device")->find("deviceId")->as_string();
  const std::string credential = paired.find("credential")->as_string();
  Value refused =
      extra.call("bridge.auth", Value::object({{"deviceId", id}, {"credential", credential}}));
  EXPECT_EQ(error_text(refused), R"({"code":429,"message":"too many devices connected"})");
  EXPECT_TRUE(extra.ends_silently());
  // Once one closes, it gets in.
  open.pop_back();
  ASSERT_TRUE(eventually([&] { return b.service->open_connections() == 2; }));
  Device later(port);
  later.hello();
  later.auth(id, credential);
}

TEST(Listener, SilentConnectionsLockNoDeviceOut) {
  Bridge b;
  const std::uint16_t port = b.start();
  // 64 connections that never say anything: half not even the upgrade.
  asio::io_context io;
  std::vector<std::unique_ptr<tcp::socket>> silent;
  std::vector<std::unique_ptr<RawClient>> upgraded;
  for (int i = 0; i < 32; ++i) {
    silent.push_back(std::make_unique<tcp::socket>(io));
    silent.back()->connect({asio::ip::address_v4::loopback(), port});
    upgraded.push_back(std::make_unique<RawClient>(port));
    ASSERT_EQ(upgraded.back()->upgrade(std::nullopt).first, 101);
  }
  ASSERT_TRUE(eventually([&] { return b.service->open_connections() == 64; }));
  Device d(port);
  d.pair_and_auth(b.code());
  EXPECT_TRUE(d.result("bridge.subscribe").find("seq"));
}

TEST(Listener, AFloodOfConnectionsPushesOutNoDeviceThatHasGreeted) {
  Bridge b;
  const std::uint16_t port = b.start();
  std::vector<std::unique_ptr<RawClient>> upgraded;
  for (int i = 0; i < 64; ++i) {
    upgraded.push_back(std::make_unique<RawClient>(port));
    ASSERT_EQ(upgraded.back()->upgrade(std::nullopt).first, 101);
  }
  Device d(port);
  d.hello();
  // Three times the places in connections opened after it; the last one's
  // upgrade answered means the bridge has taken every one of them in.
  asio::io_context io;
  std::vector<std::unique_ptr<tcp::socket>> flood;
  for (int i = 0; i < 192; ++i) {
    flood.push_back(std::make_unique<tcp::socket>(io));
    flood.back()->connect({asio::ip::address_v4::loopback(), port});
  }
  RawClient last(port);
  ASSERT_EQ(last.upgrade(std::nullopt).first, 101);
  d.pair_and_auth(b.code());
  EXPECT_TRUE(d.result("bridge.subscribe").find("seq"));
}

TEST(ConnectionLimits, ThePlaceGivenUpIsTheOldestOfThoseThatCameLeastFar) {
  using Progress = corvalen::bridge::ConnectionTicket::Progress;
  asio::io_context io;
  auto limits = std::make_shared<corvalen::bridge::ConnectionLimits>(8, 3);
  std::vector<std::string> closed;
  auto admit = [&](std::string name) {
    auto ticket = limits->admit(asio::make_strand(io));
    ticket->on_close([&closed, name] { closed.push_back(name); });
    return ticket;
  };
  auto a = admit("a"), b = admit("b"), c = admit("c");
  c->advance(Progress::Greeted);
  b->advance(Progress::Upgraded);
  b->advance(Progress::Connected);  // no step back
  auto d = admit("d");              // a: connected and oldest
  auto e = admit("e");              // d: the one left connected
  e->advance(Progress::Upgraded);
  auto f = admit("f");  // b: upgraded before e
  io.run();
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "d", "b"}));
  // Authenticated, c leaves the places: the newcomers push out each other.
  ASSERT_TRUE(c->authenticate());
  auto g = admit("g"), h = admit("h"), i = admit("i");
  io.restart();
  io.run();
  EXPECT_EQ(closed, (std::vector<std::string>{"a", "d", "b", "f", "g"}));
  EXPECT_EQ(limits->open(), 9u);
}

TEST(Listener, UnauthenticatedConnectionsGetAShortDeadline) {
  Bridge b(
      [](corvalen::bridge::BridgeOptions& o) { o.authenticate_within = std::chrono::seconds(2); });
  const std::uint16_t port = b.start();
  Device device(port);
  device.pair_and_auth(b.code());
  // Each opened after the device, so its deadline passes after the device's.
  RawClient silent(port);
  RawClient upgraded(port);
  ASSERT_EQ(upgraded.upgrade(std::nullopt).first, 101);
  Device greeted(port);
  greeted.hello();
  // Talking does not put the deadline off either.
  Device chatty(port);
  int answers = 0;
  while (answers < 200) {
    chatty.send(R"({"id":"h","payload":{"method":"bridge.hello","params":{"protocol":1}}})");
    if (!chatty.read()) break;
    ++answers;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(answers, 200) << "still open after 10 s of hellos";
  silent.read_until_closed();
  EXPECT_TRUE(silent.closed());
  upgraded.read_until_closed();
  EXPECT_TRUE(upgraded.closed());
  EXPECT_TRUE(greeted.ends_silently());
  // The authenticated device stays.
  EXPECT_TRUE(device.call("bridge.ping").find("payload")->find("result"));
}

TEST(Listener, ADeviceHasFiveSecondsToAuthenticate) {
  // The deadline the program runs with; the test above holds that the one
  // given is kept, from the connection on, whatever the device sends.
  EXPECT_EQ(corvalen::bridge::BridgeOptions{}.authenticate_within, std::chrono::seconds(5));
}

TEST(Listener, QuietSessionsArePingedAndClosedUnlessTheyAnswer) {
  // Long enough that the answering device's pong always comes in time.
  Bridge b([](corvalen::bridge::BridgeOptions& o) { o.idle_timeout = std::chrono::seconds(2); });
  const std::uint16_t port = b.start();
  Device answering(port);
  answering.pair_and_auth(b.code());
  answering.result("bridge.subscribe");
  // Reading all along, so its client answers the bridge's pings.
  std::optional<std::string> delta;
  std::thread reader([&] { delta = answering.read(); });
  // Opened after the device's last request: closed after the device would be.
  RawClient mute(port);
  ASSERT_EQ(mute.upgrade(std::nullopt).first, 101);
  const std::string bytes = mute.read_until_closed();
  EXPECT_TRUE(mute.closed());
  EXPECT_NE(bytes.find('\x89'), std::string::npos) << "no ping before the close";
  ASSERT_TRUE(b.service->publish_state({}, "usr_me", "online"));
  reader.join();
  ASSERT_TRUE(delta) << "the answering device was closed";
  EXPECT_NE(delta->find("\"delta\""), std::string::npos) << *delta;
}

TEST(Executor, NotReadyMeansNoEmission) {
  int emitted = 0;
  corvalen::bridge::ActionExecutor executor(
      [&](std::string_view, std::string) { return ++emitted, true; });
  asio::io_context io;
  corvalen::actions::ActionDescriptor action;
  action.id = "order:acknowledge:ord_1";
  auto result = asio::co_spawn(io, executor.perform(action, "phone"), asio::use_future);
  io.run();
  auto outcome = result.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code, 503);
  EXPECT_EQ(emitted, 0);
  EXPECT_EQ(executor.answer("x#1", {}).error().message, "no such pending bridge action");
  EXPECT_EQ(corvalen::bridge::kActionTimeout, std::chrono::seconds(6));
}

}  // namespace
}  // namespace bridge_test
