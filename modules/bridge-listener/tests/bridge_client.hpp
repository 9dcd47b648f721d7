/*
 * Gives each test its own BridgeService with a private state directory, plus two kinds of client
 * that talk to it over 127.0.0.1. The usual order is Bridge, then start() for the port, then
 * code() for a pairing code, then a client built on that port. Device pairs and authenticates,
 * then exchanges one JSON request and reply at a time, while RawClient sends hand-built bytes,
 * typically from frame(), and records how the connection ended. Events the service emits go to a
 * queue the test thread waits on, or to a callback the test installs. Most helpers record a gtest
 * failure and carry on rather than stopping the test.
 */
#pragma once

// Test helpers: a bridge running in this process on a free loopback port, a
// blocking WebSocket device client with a receive deadline, and a raw TCP
// client for frames a well-behaved library would never send.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "corvalen/bridge-listener/service.hpp"
#include "corvalen/json/json.hpp"

namespace bridge_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace bridge = corvalen::bridge;
namespace json = corvalen::json;
using asio::ip::tcp;
using json::Value;

inline constexpr const char* kPagesOrigin = "corvalen://localhost";

inline std::filesystem::path fresh_dir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "corvalen-bridge-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, which is why the pattern is a mutable
  // string and not a literal.
  return ::mkdtemp(pattern.data());
}

// Events the bridge hands to the pages, waited for by condition.
class EmittedEvents {
 public:
  // Drops the event name and keeps only the parsed payload, which has to be valid JSON.
  bool push(std::string_view, std::string payload) {
    std::lock_guard lock(mutex_);
    events_.push_back(*json::parse(payload));
    cv_.notify_all();
    return true;
  }
  // Takes the oldest event off the queue, so each event is returned once. One pushed before the
  // call is returned at once; nullopt means none came within the time.
  std::optional<Value> wait(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, within, [&] { return !events_.empty(); })) return std::nullopt;
    Value v = std::move(events_.front());
    events_.pop_front();
    return v;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Value> events_;
};

// The service's emit callback captures this object's address, so a Bridge has to stay where it was
// built for as long as the service lives.
struct Bridge {
  std::filesystem::path dir = fresh_dir();
  EmittedEvents emitted;
  std::mutex override_mutex;
  // While set, it receives the events instead of `emitted`, whose wait() then sees none of them;
  // its return value becomes the emit result.
  std::function<bool(std::string_view, std::string)> emit_override;
  void set_emit(std::function<bool(std::string_view, std::string)> f) {
    std::lock_guard lock(override_mutex);
    emit_override = std::move(f);
  }
  std::unique_ptr<bridge::BridgeService> service;
  std::uint16_t port = 0;

  explicit Bridge(std::chrono::milliseconds timeout = bridge::kActionTimeout,
                  std::size_t max_connections = bridge::kMaxConnections)
      : Bridge([&](bridge::BridgeOptions& o) {
          o.action_timeout = timeout;
          o.max_connections = max_connections;
        }) {}
  // Options as the test sets them.
  explicit Bridge(const std::function<void(bridge::BridgeOptions&)>& tune) {
    // The defaults go in before tune runs, so a test can replace any of them, the emit callback
    // included.
    bridge::BridgeOptions o;
    o.state_dir = dir;
    o.allowed_origins = {kPagesOrigin};
    o.emit = [this](std::string_view e, std::string p) {
      // An override runs with this mutex held, so overrides never overlap and must not call
      // set_emit themselves. The lock is released before the plain push, which has its own mutex.
      std::unique_lock lock(override_mutex);
      if (emit_override) return emit_override(e, std::move(p));
      lock.unlock();
      return emitted.push(e, std::move(p));
    };
    tune(o);
    service = std::make_unique<bridge::BridgeService>(std::move(o));
  }
  ~Bridge() {
    // The service goes before the directory it keeps its state in and before the members its emit
    // callback uses. The error_code form of remove_all reports a failed removal without throwing
    // out of the destructor.
    service.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::uint16_t start() {
    auto endpoint = service->start(0);
    EXPECT_TRUE(endpoint) << endpoint.error().message;
    port = static_cast<std::uint16_t>(std::stoi(endpoint->substr(endpoint->rfind(':') + 1)));
    return port;
  }
  // Needs start() first, as the service refuses to hand out pairing codes until it runs.
  std::string code(std::vector<std::string> scopes = {"action:order", "action:request",
                                                      "state:read:operation"}) {
    auto ticket = service->pairing_code(scopes);
    EXPECT_TRUE(ticket);
    return ticket->code;
  }
};

// Polls a condition every 10 ms until it holds or `within` has passed.
template <class Pred>
bool eventually(Pred pred, std::chrono::seconds within = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last check after the deadline, so a condition that came true during the final sleep still
  // counts, and a zero `within` still tests once.
  return pred();
}

inline void set_receive_timeout(int fd, std::chrono::milliseconds t) {
  // Whole seconds and the remainder in microseconds: 1500 ms becomes 1 s and 500000 µs.
  timeval tv{static_cast<time_t>(t.count() / 1000),
             static_cast<suseconds_t>(t.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

class Device {
 public:
  explicit Device(std::uint16_t port, std::optional<std::string> origin = std::nullopt) : ws_(io_) {
    ws_.next_layer().connect({asio::ip::address_v4::loopback(), port});
    set_receive_timeout(ws_.next_layer().native_handle(), std::chrono::seconds(15));
    // Set before the handshake because the decorator edits the upgrade request itself. No origin
    // leaves the header out, while an empty string sends an empty one, which the bridge treats
    // differently.
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
      if (origin) req.set(http::field::origin, *origin);
    }));
    ws_.handshake("127.0.0.1", "/");
    ws_.text(true);
  }

  void send(std::string_view text) { ws_.write(asio::buffer(text.data(), text.size())); }
  // Switches the stream to binary for this one message, then back, so later send() calls go out as
  // text again.
  void send_binary(std::string_view bytes) {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes.data(), bytes.size()));
    ws_.text(true);
  }
  void ping() { ws_.ping({}); }

  // The next text, or none when the connection ended (or nothing came in time).
  std::optional<std::string> read() {
    beast::flat_buffer buffer;
    beast::error_code ec;
    // Beast answers incoming pings only while a read is running, so a Device nobody reads from
    // leaves the bridge's pings unanswered.
    ws_.read(buffer, ec);
    if (ec) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
  }
  // On a closed connection or bad JSON it records a failure and returns a default Value, so the
  // test body goes on.
  Value read_json() {
    auto text = read();
    EXPECT_TRUE(text) << "connection ended";
    if (!text) return Value();
    auto v = json::parse(*text);
    EXPECT_TRUE(v) << *text;
    return v ? *v : Value();
  }
  // Whether the bridge ended the connection without sending any message.
  bool ends_silently() {
    set_receive_timeout(ws_.next_layer().native_handle(), std::chrono::seconds(10));
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    // A message that arrives leaves ec clear and gives false. The timeout and would-block codes do
    // not count as an end; any other error does, whether a clean close or a reset.
    return ec && ec != beast::error::timeout && ec != asio::error::would_block &&
           ec != asio::error::try_again;
  }

  // Returns the next text without comparing ids, so on a subscribed device a delta already on its
  // way would be taken for the reply.
  Value call(std::string_view method, Value params = Value(), std::string id = "1") {
    Value request = Value::object(
        {{"id", id},
         {"payload", Value::object({{"method", method}, {"params", std::move(params)}})}});
    send(json::write_compact(request));
    return read_json();
  }
  // For requests expected to succeed: an error reply fails the test and prints the whole reply.
  // Use call() where a refusal is expected.
  Value result(std::string_view method, Value params = Value()) {
    Value reply = call(method, std::move(params));
    const Value* payload = reply.find("payload");
    const Value* r = payload ? payload->find("result") : nullptr;
    EXPECT_TRUE(r) << json::write_compact(reply);
    return r ? *r : Value();
  }
  void hello() { result("bridge.hello", Value::object({{"protocol", 1}})); }
  // hello, pair with the code and authenticate; the device id.
  std::string pair_and_auth(const std::string& code, std::string kind = "phone") {
    hello();
    Value paired = result("bridge.pair",
                          Value::object({{"code", code}, {"label", "Deck"}, {"deviceKind", kind}}));
    std::string id = paired.find("device")->find("deviceId")->as_string();
    // Kept in the member so that, with the returned id, a test can authenticate another connection
    // through hello() and auth() without pairing again.
    credential = paired.find("credential")->as_string();
    auth(id, credential);
    return id;
  }
  void auth(const std::string& id, const std::string& cred) {
    result("bridge.auth", Value::object({{"deviceId", id}, {"credential", cred}}));
  }

  std::string credential;

 private:
  // Declared before the stream that is built on it, so it is also destroyed after it. It is never
  // run, since every call here is synchronous.
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
};

inline std::string store_text(const Bridge& b) {
  // A missing file reads as an empty string, so searches in it simply find nothing.
  std::ifstream in(b.dir / "bridge.json", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only for replies that carry an error, as both lookups are dereferenced; gives for example
// {"code":429,"message":"too many devices connected"}.
inline std::string error_text(const Value& reply) {
  return json::write_compact(*reply.find("payload")->find("error"));
}

// A raw connection: the HTTP upgrade by hand, then any bytes.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(io_) {
    socket_.connect({asio::ip::address_v4::loopback(), port});
    set_receive_timeout(socket_.native_handle(), std::chrono::seconds(10));
  }
  // The HTTP answer's status and body.
  std::pair<int, std::string> upgrade(std::optional<std::string> origin) {
    http::request<http::empty_body> req{http::verb::get, "/", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::connection, "Upgrade");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    req.set(http::field::sec_websocket_version, "13");
    if (origin) req.set(http::field::origin, *origin);
    http::write(socket_, req);
    http::response_parser<http::string_body> parser;
    parser.skip(false);
    beast::error_code ec;
    http::read_header(socket_, buffer_, parser, ec);
    // Status 0 stands for no readable HTTP answer, for example when the bridge closed the
    // connection first.
    if (ec) return {0, ""};
    // After a 101 the following bytes are WebSocket frames, not a body, so they are left alone;
    // any that came along with the header stay in buffer_ for read_until_closed().
    if (parser.get().result_int() != 101) http::read(socket_, buffer_, parser, ec);
    return {static_cast<int>(parser.get().result_int()), parser.get().body()};
  }
  void write(std::string_view bytes) {
    // The error is dropped because the bridge may close while a test is still sending;
    // read_until_closed() then shows the close.
    beast::error_code ec;
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
  }
  // Bytes the bridge sends until it closes the connection.
  std::string read_until_closed() {
    // Starts with the bytes upgrade() read past the header, or the first frames would be lost.
    std::string out(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    char chunk[4096];
    for (;;) {
      beast::error_code ec;
      std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
      if (ec) {
        // Only an orderly end or a reset counts as closed. Other errors also end the loop, but
        // leave closed() false.
        closed_ = ec == asio::error::eof || ec == asio::error::connection_reset;
        return out;
      }
      out.append(chunk, n);
    }
  }
  // Writes what the socket takes now without waiting; the count written.
  std::size_t write_some_nonblocking(std::string_view bytes) {
    socket_.non_blocking(true);
    std::size_t total = 0;
    while (total < bytes.size()) {
      beast::error_code ec;
      const std::size_t n =
          socket_.write_some(asio::buffer(bytes.data() + total, bytes.size() - total), ec);
      total += n;
      if (ec) {
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
          // One short wait for the bridge to catch up, then report.
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          const std::size_t more =
              socket_.write_some(asio::buffer(bytes.data() + total, bytes.size() - total), ec);
          total += more;
          // Any progress resumes the loop, so each new stall gets its own short wait; a retry that
          // writes nothing ends it. A total below the size given therefore means the peer stopped
          // draining the socket.
          if (ec || more == 0) break;
          continue;
        }
        break;
      }
    }
    socket_.non_blocking(false);
    return total;
  }
  bool closed() const { return closed_; }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  bool closed_ = false;
};

// A client frame: FIN, the opcode, the mask bit and the length as given.
inline std::string frame(std::uint8_t opcode, std::string_view payload, bool masked = true,
                         std::optional<std::uint64_t> declared = std::nullopt) {
  std::string out;
  out += static_cast<char>(0x80 | opcode);
  // A declared length changes only the header, including which length form is used; the payload
  // goes out as it is, so a frame can claim more or less than it carries.
  const std::uint64_t len = declared.value_or(payload.size());
  const char mask_bit = masked ? char(0x80) : char(0);
  // The three length forms of RFC 6455. With the mask bit, 5 gives the byte 0x85, 300 gives 0xFE
  // 0x01 0x2C, and 65536 gives 0xFF followed by eight bytes, most significant first.
  if (len < 126) {
    out += static_cast<char>(mask_bit | static_cast<char>(len));
  } else if (len < 65536) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(len & 0xFF);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int i = 7; i >= 0; --i) out += static_cast<char>((len >> (8 * i)) & 0xFF);
  }
  // A fixed key keeps frames identical from run to run. Byte i is XORed with key[i % 4], so 'h'
  // (0x68) at the start goes out as 0x79. Unmasked frames break the protocol's rule for clients,
  // which lets a test send one on purpose.
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  if (masked) out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return out;
}

}  // namespace bridge_test
