// The bridge under the load of a busy operation, on loopback: 64 subscribed
// devices, two more pressing an action every 250 ms each, and the pages
// publishing 20 snapshots a second for 10 s. Every device must see the deltas
// in seq order: the figure is the count of inversions (a seq not above
// the previous one on a device), goal 0. The deltas lost to readers that fell
// behind the channel's 64 are shown beside it.
//
//   bench_bridge [seconds=10]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "common/goal.hpp"
#include "corvalen/bridge-listener/service.hpp"
#include "corvalen/json/json.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bridge = corvalen::bridge;
namespace json = corvalen::json;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using json::Value;

constexpr int kDevices = 64;
constexpr int kPressers = 2;
constexpr auto kPressEvery = std::chrono::milliseconds(250);
constexpr auto kPublishEvery = std::chrono::milliseconds(50);

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "bench_bridge: %s\n", why.c_str());
  std::exit(2);
}

corvalen::protocol::OpsSnapshot busy_operation() {
  corvalen::protocol::OpsSnapshot s;
  corvalen::protocol::Operation op;
  op.id = "op_1";
  op.status = "live";
  s.operations.push_back(op);
  for (int i = 0; i < 40; ++i) {
    corvalen::protocol::Order o;
    o.id = "ord_" + std::to_string(i);
    o.operation_id = "op_1";
    o.status = "issued";
    o.text = std::string(200, 'x');
    o.revision = 1;
    o.receipts = {{"usr_me", "delivered", "", ""}};
    s.orders.push_back(o);
  }
  return s;
}

// A device on its own blocking connection.
class Device {
 public:
  explicit Device(std::uint16_t port) : ws_(io_) {
    ws_.next_layer().connect({asio::ip::address_v4::loopback(), port});
    ws_.handshake("127.0.0.1", "/");
    ws_.text(true);
  }
  std::optional<std::string> read() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
  }
  Value call(std::string_view method, Value params = Value()) {
    const std::string text = json::write_compact(Value::object(
        {{"id", "1"}, {"payload", Value::object({{"method", method}, {"params", params}})}}));
    ws_.write(asio::buffer(text));
    auto reply = read();
    if (!reply) give_up("a device lost its connection");
    auto v = json::parse(*reply);
    const Value* payload = v ? v->find("payload") : nullptr;
    const Value* result = payload ? payload->find("result") : nullptr;
    if (!result) give_up(std::string(method) + " failed: " + *reply);
    return *result;
  }
  void pair_and_auth(const std::string& code) {
    call("bridge.hello", Value::object({{"protocol", 1}}));
    Value paired =
        call("bridge.pair",
             Value::object({{"code", code}, {"label", "Deck"}, {"deviceKind", "streamdeck"}}));
    call("bridge.auth",
         Value::object({{"deviceId", paired.find("device")->find("deviceId")->as_string()},
                        {"credential", paired.find("credential")->as_string()}}));
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

// The envelope's own seq: its keys are in byte order, so "seq" follows the
// payload and is the last one in the text. Read without parsing the delta, so
// that the devices' reading is not what limits them.
std::uint64_t seq_of(std::string_view text) {
  const auto at = text.rfind("\"seq\":");
  if (at == std::string_view::npos) return 0;
  std::uint64_t seq = 0;
  for (std::size_t i = at + 6; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    seq = seq * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return seq;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "corvalen-bench-bridge-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) give_up("no temporary folder");
  const std::filesystem::path state = pattern;

  std::unique_ptr<bridge::BridgeService> service;
  bridge::BridgeOptions options;
  options.state_dir = state;
  options.threads = 4;
  options.max_connections = kDevices + kPressers;
  // The pages perform every press at once.
  options.emit = [&service](std::string_view, std::string payload) {
    auto v = json::parse(payload);
    return service->action_result(v->find("ticket")->as_string(), true, "", {}, {}).has_value();
  };
  service = std::make_unique<bridge::BridgeService>(std::move(options));
  auto endpoint = service->start(0);
  if (!endpoint) give_up(endpoint.error().message);
  const auto port =
      static_cast<std::uint16_t>(std::stoi(endpoint->substr(endpoint->rfind(':') + 1)));
  const auto snapshot = busy_operation();
  if (!service->publish_state(snapshot, "usr_me", "online")) give_up("the first publish");
  const auto code = [&] {
    auto ticket = service->pairing_code({"action:order", "state:read:operation"});
    if (!ticket) give_up(ticket.error().message);
    return ticket->code;
  };

  std::vector<std::unique_ptr<Device>> devices, pressers;
  std::vector<std::uint64_t> start(kDevices);
  for (int i = 0; i < kDevices; ++i) {
    devices.push_back(std::make_unique<Device>(port));
    devices.back()->pair_and_auth(code());
    start[static_cast<std::size_t>(i)] =
        devices.back()->call("bridge.subscribe").find("seq")->as_unsigned();
  }
  for (int i = 0; i < kPressers; ++i) {
    pressers.push_back(std::make_unique<Device>(port));
    pressers.back()->pair_and_auth(code());
  }

  // Per device: the seqs received, in order.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::uint64_t>> received(kDevices);
  std::vector<std::thread> readers;
  for (int i = 0; i < kDevices; ++i) {
    readers.emplace_back([&, i] {
      while (auto text = devices[static_cast<std::size_t>(i)]->read()) {
        const std::uint64_t seq = seq_of(*text);
        std::lock_guard lock(mutex);
        received[static_cast<std::size_t>(i)].push_back(seq);
        changed.notify_all();
      }
    });
  }

  std::atomic<bool> stop{false};
  std::atomic<int> produced{0}, refused{0};
  std::vector<std::thread> workers;
  for (int p = 0; p < kPressers; ++p) {
    workers.emplace_back([&, p] {
      // Each presser starts half a period after the other.
      auto next = Clock::now() + kPressEvery * p / kPressers;
      for (int n = 0; !stop.load(); ++n) {
        std::this_thread::sleep_until(next);
        next += kPressEvery;
        Value params =
            Value::object({{"actionId", "order:acknowledge:ord_0"},
                           {"seq", 1},
                           {"expectedRevision", 1},
                           {"idempotencyKey", std::to_string(p) + "-" + std::to_string(n)}});
        pressers[static_cast<std::size_t>(p)]->call("bridge.action", std::move(params));
        ++produced;
      }
    });
  }
  std::size_t published = 0;
  {
    auto next = Clock::now();
    const auto end = next + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      std::this_thread::sleep_until(next);
      next += kPublishEvery;
      if (!service->publish_state(snapshot, "usr_me", "online")) {
        ++refused;
        continue;
      }
      ++produced;
      ++published;
    }
  }
  stop = true;
  for (auto& t : workers) t.join();

  // Every delta reaches every device, or 10 s pass.
  const auto expected = static_cast<std::size_t>(produced.load());
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::ranges::all_of(received,
                                 [&](const auto& seqs) { return seqs.size() >= expected; });
    });
  }
  service.reset();  // ends every connection, and with it the readers
  for (auto& t : readers) t.join();
  std::error_code ignored;
  std::filesystem::remove_all(state, ignored);

  std::size_t inversions = 0, lost = 0, devices_with_inversions = 0;
  for (std::size_t i = 0; i < received.size(); ++i) {
    std::uint64_t last = start[i];
    std::size_t here = 0;
    std::vector<std::uint64_t> sorted;
    for (std::uint64_t seq : received[i]) {
      if (seq <= last) ++here;
      last = std::max(last, seq);
      sorted.push_back(seq);
    }
    std::ranges::sort(sorted);
    const auto unique_end = std::unique(sorted.begin(), sorted.end());
    const auto distinct = static_cast<std::size_t>(unique_end - sorted.begin());
    lost += expected > distinct ? expected - distinct : 0;
    inversions += here;
    devices_with_inversions += here > 0;
  }

  std::printf("bridge: %d devices, %d s, %zu deltas (%zu publishes, %zu presses)\n", kDevices,
              seconds, expected, published, expected - published);
  corvalen::bench::report_goal(
      "bridge: seq inversions seen by the devices",
      std::to_string(inversions) + " on " + std::to_string(devices_with_inversions) + " device(s)",
      "0", inversions == 0);
  // A reader more than 64 events behind loses the oldest by design, so this
  // figure says how well the readers kept up on this machine: shown, no goal.
  std::printf("bridge: deltas lost to lagging readers: %zu of %zu (no goal)\n", lost,
              expected * received.size());
  if (refused.load() > 0) std::printf("bridge: %d publishes refused\n", refused.load());
  return corvalen::bench::exit_status();
}
