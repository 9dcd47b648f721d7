// Feeds sequences of device messages into one bridge session over a local
// socket pair, each message waiting for its reply. The input is one message per
// line; in a line "{code}" stands for an open pairing code and "{device}" and
// "{credential}" for a device paired beforehand, so the fuzzer reaches the
// states behind pairing and authentication. A line "#binary ..." sends the rest
// as a binary message and "#ping" a ping. A text message that the session
// takes in must get its reply (else the run hangs, which libFuzzer reports),
// and the session must end when the device goes.
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "corvalen/bridge-listener/session.hpp"
#include "corvalen/bridge-listener/shared_state.hpp"
#include "corvalen/bridge/time_text.hpp"
#include "corvalen/json/json.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace bridge = corvalen::bridge;
namespace json = corvalen::json;
using asio::ip::tcp;

namespace {

const std::vector<std::string> kScopes = {"action:order", "action:request", "state:read:operation"};

corvalen::protocol::OpsSnapshot one_order() {
  corvalen::protocol::OpsSnapshot s;
  corvalen::protocol::Operation op;
  op.id = "op_1";
  op.status = "live";
  s.operations.push_back(op);
  corvalen::protocol::Order o;
  o.id = "ord_1";
  o.operation_id = "op_1";
  o.status = "issued";
  o.revision = 7;
  o.receipts = {{"usr_me", "delivered", "", ""}};
  s.orders.push_back(o);
  return s;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // A bridge whose pages perform every press at once.
  std::shared_ptr<bridge::ActionExecutor> executor;
  auto emit = [&executor](std::string_view, std::string payload) {
    auto v = json::parse(payload);
    return v && executor->answer(v->find("ticket")->as_string(), {}).has_value();
  };
  executor = std::make_shared<bridge::ActionExecutor>(emit);
  bridge::BridgeHandle handle = bridge::new_bridge_shared({}, "", "ws://127.0.0.1:8799", executor);
  bridge::publish_bridge_state(handle, one_order(), "usr_me", "online");
  executor->set_window_ready(true);
  std::string code, device_id, credential;
  {
    auto& registry = handle.shared->state.registry;
    const std::int64_t now = bridge::now_ms();
    auto first = bridge::begin_pairing(registry, kScopes, handle.endpoint, now);
    auto paired = bridge::complete_pairing(registry, first->code, "Deck", "phone", now);
    if (!paired) std::abort();
    device_id = paired->device.device_id;
    credential = paired->credential;
    code = bridge::begin_pairing(registry, kScopes, handle.endpoint, now)->code;
  }

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  asio::io_context io;
  tcp::socket server_socket(asio::make_strand(io));
  server_socket.assign(tcp::v4(), fds[0]);
  asio::co_spawn(
      server_socket.get_executor(),
      [&]() -> asio::awaitable<void> {
        bridge::WebSocket ws(std::move(server_socket));
        ws.read_message_max(bridge::kMaxMessageBytes);
        boost::system::error_code ec;
        co_await ws.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) std::abort();
        co_await bridge::run_bridge_session(std::move(ws), handle);
      },
      asio::detached);
  std::thread server([&] { io.run(); });

  {
    // The client's operations run asynchronously on their own context: the
    // timer signal libFuzzer uses for -timeout interrupts blocking calls.
    asio::io_context client_io;
    websocket::stream<tcp::socket> client(client_io);
    client.next_layer().assign(tcp::v4(), fds[1]);
    boost::system::error_code ec;
    const auto done = [&](boost::system::error_code e, std::size_t = 0) { ec = e; };
    const auto finish = [&] {
      client_io.restart();
      client_io.run();
      return !ec;
    };
    client.async_handshake("127.0.0.1", "/", done);
    if (!finish()) std::abort();  // the bridge's side accepts every upgrade
    std::size_t start = 0;
    while (start < input.size()) {
      std::size_t end = input.find('\n', start);
      if (end == std::string_view::npos) end = input.size();
      std::string line(input.substr(start, end - start));
      start = end + 1;
      replace_all(line, "{code}", code);
      replace_all(line, "{device}", device_id);
      replace_all(line, "{credential}", credential);
      if (line == "#ping") {
        client.async_ping({}, done);
        finish();
        break;  // the session ends; nothing more to send
      }
      if (line.starts_with("#binary")) {
        client.binary(true);
        client.async_write(asio::buffer(line.data() + 7, line.size() - 7), done);
        finish();
        break;
      }
      client.text(true);
      client.async_write(asio::buffer(line), done);
      if (!finish()) break;
      // Events may come first; the reply is the next "res". A message the
      // stream refuses (not UTF-8, too long) ends the session instead.
      bool replied = false;
      while (!replied) {
        beast::flat_buffer buffer;
        client.async_read(buffer, done);
        if (!finish()) break;
        const std::string text = beast::buffers_to_string(buffer.data());
        if (!json::parse(text)) std::abort();
        replied = text.find(R"("kind":"res")") != std::string::npos;
      }
      if (!replied) break;
    }
  }  // the client's socket closes here, and the session must end
  server.join();
  return 0;
}
