/*
 * Runs a TLS server on the loopback address that answers a client's hello rightly, or wrongly in a
 * chosen way, and keeps a record of each connection. The constructor loads the certificate,
 * listens, spawns the accept loop and starts the threads that run one io_context. For an accepted
 * socket the loop adds a record, fixes the scenario and spawns serve, which takes it through the
 * TLS handshake and one HTTP request, then either a plain HTTP answer or the WebSocket hello, the
 * scenario's answer and an echo loop. Coroutines and test threads share the records, the scenario
 * and the last proof under one mutex.
 */
#include "test_server.hpp"

// GCC 12 under AddressSanitizer: false positives in Asio's coroutine frames
// and Beast's HTTP parser.
#if defined(__GNUC__) && !defined(__clang__) && defined(__SANITIZE_ADDRESS__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <optional>
#include <stdexcept>
#include <thread>

#include "corvalen/connect/connect_server.hpp"
#include "corvalen/connect/envelope.hpp"
#include "corvalen/protocol/base64.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "corvalen/server-identity/proof.hpp"

namespace corvalen::connect::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Bytes = std::vector<std::uint8_t>;
using Socket = asio::basic_stream_socket<tcp, asio::strand<asio::io_context::executor_type>>;
using Ws = websocket::stream<asio::ssl::stream<Socket>>;

// Reads two digits per byte, so "9d61" gives 0x9d, 0x61; an odd last digit is dropped. std::stoi
// throws on a pair that does not start with a hex digit.
Bytes from_hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

// Ed25519 hashes internally and signs in one shot, so no digest is named and the whole message
// goes to a single EVP_DigestSign call. The signature has 64 bytes.
Bytes sign(const IdentityKey& key, const Bytes& message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.secret.data(), key.secret.size()),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  Bytes signature(64);
  std::size_t size = signature.size();
  if (!pkey || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &size, message.data(), message.size()) != 1)
    throw std::runtime_error("could not sign");
  return signature;
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Tells apart how far the client's shutdown got: a WebSocket close frame, only a TLS close_notify,
// or a TCP end with neither. Any other error keeps its own message.
std::string ending_of(const error_code& error) {
  if (error == websocket::error::closed) return "close frame";
  if (error == asio::error::eof) return "close notify";
  if (error == asio::ssl::error::stream_truncated) return "cut";
  return error.message();
}

}  // namespace

std::string IdentityKey::public_text() const {
  return protocol::encode_base64(public_key);
}

std::string IdentityKey::key_id() const {
  return server_identity::key_id_of(public_key);
}

// A fixed pair, so the key id and a pin made from it are the same in every run. ServerConfig takes
// it unless a test sets another.
IdentityKey rfc8032_test1_key() {
  return {from_hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"),
          from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")};
}

// The raw getters take the buffer size through the pointer and write the length back to it, so
// both sizes must be set to 32 before the calls.
IdentityKey generate_identity_key() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  IdentityKey key{Bytes(32), Bytes(32)};
  std::size_t secret_size = 32;
  std::size_t public_size = 32;
  if (!pkey || EVP_PKEY_get_raw_private_key(pkey.get(), key.secret.data(), &secret_size) != 1 ||
      EVP_PKEY_get_raw_public_key(pkey.get(), key.public_key.data(), &public_size) != 1)
    throw std::runtime_error("could not make an Ed25519 key");
  return key;
}

// Owns the io_context that runs every connection, so the connections' frames,
// which refer to it, go when it goes; nothing they hold keeps it alive.
struct TestServer::State {
  // The acceptor is built on the context, so the context has to be declared before it; members are
  // built in declaration order and destroyed in reverse. The acceptor stays closed until the
  // TestServer constructor opens it.
  explicit State(ServerConfig c)
      : config(std::move(c)), tls(asio::ssl::context::tls_server), acceptor(context) {}

  ServerConfig config;
  asio::io_context context;
  asio::ssl::context tls;
  tcp::acceptor acceptor;
  // Each runs context.run() through a plain State pointer, so all must be joined before the State
  // goes.
  std::vector<std::thread> threads;

  // Guards records, the contents of each record, scenario and last_proof. No coroutine may hold it
  // across a co_await.
  mutable std::mutex mutex;
  // Notified after a new record and after every change to one, since the waits look at both the
  // number of records and their ended flags.
  mutable std::condition_variable changed;
  // In the order of acceptance. serve shares ownership of its record and goes on filling it in
  // while tests copy it.
  std::vector<std::shared_ptr<ConnectionRecord>> records;
  Scenario scenario = Scenario::Honest;
  std::optional<std::string> last_proof;  // the identity frame of the previous connection

  // The one way a connection changes its record. The change runs with the mutex held, so it must
  // not call update again or lock the mutex itself; waiters are notified after the unlock, so they
  // can take the mutex at once.
  template <class F>
  void update(const std::shared_ptr<ConnectionRecord>& record, F change) {
    {
      std::lock_guard lock(mutex);
      change(*record);
    }
    changed.notify_all();
  }

  // Accepts until the first error, such as the one a closed acceptor gives. Each connection runs
  // as its own detached coroutine, so a slow one does not hold up the next accept.
  asio::awaitable<void> accept_loop() {
    while (true) {
      error_code error;
      // The strand keeps the handlers of one connection from running at the same time when several
      // threads run the context.
      Socket socket(asio::make_strand(context));
      co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      auto record = std::make_shared<ConnectionRecord>();
      Scenario current;
      {
        // The record is added before the TLS handshake, so failed handshakes count as accepted
        // too. The scenario is copied here, and a later set_scenario does not change this
        // connection.
        std::lock_guard lock(mutex);
        records.push_back(record);
        current = scenario;
      }
      changed.notify_all();
      // Taken beforehand because the socket is moved from in the same call below, and the order in
      // which arguments are evaluated is not fixed.
      auto executor = socket.get_executor();
      asio::co_spawn(executor, serve(std::move(socket), record, current), asio::detached);
    }
  }

  // Builds the identity envelope for this TLS session: the exporter value, the name and the nonce
  // make the transcript, which the given key signs. The wrong-input scenarios alter only what is
  // signed; the key id and public key sent always belong to the signing key.
  std::string proof_frame(Ws& ws, const std::string& name, const std::string& nonce,
                          Scenario current, const IdentityKey& key) {
    SSL* ssl = ws.next_layer().native_handle();
    Bytes exporter(32);
    static const unsigned char empty[1] = {0};
    // An empty context and an absent one give different exporter values under TLS 1.2, but the
    // same value under TLS 1.3. So EmptyContext yields a wrong proof only when the connection is
    // held to TLS 1.2, for which max_tls_version serves.
    int use_context = current == Scenario::EmptyContext ? 1 : 0;
    SSL_export_keying_material(ssl, exporter.data(), exporter.size(), kExporterLabel.data(),
                               kExporterLabel.size(), use_context ? empty : nullptr, 0,
                               use_context);
    // For WrongName, "alpha.test" is signed as "alpha.testx".
    std::string signed_name = current == Scenario::WrongName ? name + "x" : name;
    // A nonce that does not decode becomes 32 zero bytes, so a frame is still built. WrongNonce
    // then flips every bit of the first byte (0x12 becomes 0xed) and keeps the length.
    Bytes nonce_bytes = protocol::decode_base64(nonce).value_or(Bytes(32));
    if (current == Scenario::WrongNonce) nonce_bytes[0] ^= 0xff;
    auto transcript =
        server_identity::identity_transcript(bytes_of(signed_name), nonce_bytes, exporter);
    auto signature = sign(key, transcript);
    json::Value payload = json::Value::object({{"keyId", key.key_id()},
                                               {"publicKey", key.public_text()},
                                               {"signature", protocol::encode_base64(signature)}});
    return write_envelope(
        Envelope{.v = 1, .kind = EnvelopeKind::Identity, .payload = std::move(payload)});
  }

  // The HTTP side, by path:
  //   /echo...        200 with {"method", "target", "body"} of the request
  //   /status/<n>     status n with {"status": n}
  //   /empty          204 without a body
  //   /html           200 with an HTML page
  //   /to?<location>  302 to <location>, its %2F read as "/" (/to307? and /to303?
  //                   the same with 307 and 303)
  //   /never          no answer at all
  //   /slow/<ms>      200 with {"slow": ms}, ms milliseconds late
  //   /drop/<ms>      no answer, and the connection cut ms milliseconds late
  template <class Stream>
  asio::awaitable<void> answer_http(Stream& stream, const http::request<http::string_body>& request,
                                    std::shared_ptr<ConnectionRecord> record) {
    std::string target(request.target());
    // Waits for the milliseconds written after the prefix: "/slow/250" waits 250 ms. It captures
    // by reference, so it has to be awaited before answer_http returns, as both uses do.
    auto later = [&](std::string_view prefix) -> asio::awaitable<void> {
      asio::steady_timer wait(co_await asio::this_coro::executor);
      wait.expires_after(std::chrono::milliseconds(std::stoul(target.substr(prefix.size()))));
      error_code ignored;
      co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    };
    // Recorded before the answer is chosen, so requests to /never and /drop show up as well. A
    // request without a body leaves a trailing space, as in "GET /empty ".
    update(record, [&](ConnectionRecord& r) {
      r.messages.push_back(std::string(request.method_string()) + " " + target + " " +
                           request.body());
    });
    http::response<http::string_body> response{http::status::ok, request.version()};
    // One request per connection: the response announces the close that follows the write.
    response.keep_alive(false);
    response.set(http::field::content_type, "application/json");
    if (target.starts_with("/echo")) {
      response.body() = json::write_compact(
          json::Value::object({{"method", std::string(request.method_string())},
                               {"target", target},
                               {"body", request.body()},
                               {"contentType", std::string(request[http::field::content_type])}}));
    } else if (target.starts_with("/status/")) {
      // For 4294967496 the cast alone would give 200; the minimum turns it into 1000, which is
      // still out of range.
      const unsigned long status = std::stoul(target.substr(8));
      // Beast refuses a status above 999; keep a larger one above it rather than wrap it.
      response.result(static_cast<unsigned>(std::min(status, 1000UL)));
      response.body() = R"({"status":)" + std::to_string(status) + "}";
    } else if (target == "/empty") {
      response.result(http::status::no_content);
      response.erase(http::field::content_type);
    } else if (target == "/html") {
      response.set(http::field::content_type, "text/html");
      response.body() = "<!doctype html><p>hello</p>";
    } else if (target.starts_with("/to")) {
      // "/to307?%2Fecho" has its mark at 6, so the code is the three characters from 3, "307", and
      // the location becomes "/echo". In "/to?..." the mark is at 3, the code is empty and 302 is
      // used.
      auto mark = target.find('?');
      std::string code = target.substr(3, mark - 3);
      response.result(code.empty() ? 302u : static_cast<unsigned>(std::stoul(code)));
      std::string location = target.substr(mark + 1);
      for (std::size_t at; (at = location.find("%2F")) != std::string::npos;)
        location.replace(at, 3, "/");
      response.set(http::field::location, location);
    } else if (target.starts_with("/slow/")) {
      co_await later("/slow/");
      response.body() = R"({"slow":)" + target.substr(6) + "}";
    } else if (target.starts_with("/drop/")) {
      co_await later("/drop/");
      error_code ignored;
      // Closes the TCP socket under the TLS stream, with neither a response nor a close_notify.
      beast::get_lowest_layer(stream).close(ignored);
      co_return;
    } else if (target == "/never") {
      asio::steady_timer wait(co_await asio::this_coro::executor);
      // The wait is bounded at 30 s, after which serve ends and its socket closes. Destroying the
      // server does not wait for it, since stopping the context abandons the timer.
      wait.expires_after(std::chrono::seconds(30));
      error_code ignored;
      co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      co_return;
    } else {
      response.result(http::status::not_found);
    }
    // Sets Content-Length from the body, so it must follow every change to the body and status.
    // The socket is closed below without a TLS shutdown, and that length is how the client knows a
    // body is complete.
    response.prepare_payload();
    error_code ignored;
    co_await http::async_write(stream, response,
                               asio::redirect_error(asio::use_awaitable, ignored));
    beast::get_lowest_layer(stream).close(ignored);
  }

  // The whole life of one connection. Each path that returns calls finish first, which is what
  // wait_for_ended waits for.
  asio::awaitable<void> serve(Socket socket, std::shared_ptr<ConnectionRecord> record,
                              Scenario current) {
    error_code error;
    // Refers to the local error rather than copying it: every await with this token overwrites it,
    // so a result has to be checked before the next one.
    auto with_error = asio::redirect_error(asio::use_awaitable, error);
    Ws ws(std::move(socket), tls);
    // Sets the ending and the flag in one update, so a waiter that sees ended also sees how it
    // ended.
    auto finish = [&](std::string ending) {
      update(record, [&](ConnectionRecord& r) {
        r.ending = std::move(ending);
        r.ended = true;
      });
    };

    co_await ws.next_layer().async_handshake(asio::ssl::stream_base::server, with_error);
    if (error) {
      // Stored before finish, so the failure text is there once the record counts as ended.
      update(record, [&](ConnectionRecord& r) { r.tls_failure = error.message(); });
      finish("tls failed");
      co_return;
    }
    update(record, [&](ConnectionRecord& r) {
      r.tls_version = SSL_get_version(ws.next_layer().native_handle());
    });

    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    // The request is read here instead of by the WebSocket accept, so it can be recorded and plain
    // HTTP can be told from an upgrade on the same port.
    co_await http::async_read(ws.next_layer(), buffer, request, with_error);
    if (error) co_return finish(ending_of(error));
    update(record, [&](ConnectionRecord& r) {
      std::ostringstream text;
      text << request.base();
      r.request = text.str();
    });
    if (!websocket::is_upgrade(request)) {
      co_await answer_http(ws.next_layer(), request, record);
      co_return finish("http");
    }
    if (current == Scenario::SilentUpgrade) {
      // Holds the connection and answers nothing until the client goes.
      co_await http::async_read(ws.next_layer(), buffer, request, with_error);
      co_return finish(ending_of(error));
    }
    co_await ws.async_accept(request, with_error);
    if (error) co_return finish(ending_of(error));
    // Zero lifts Beast's limit on incoming messages, so an overlong one from the client is
    // recorded rather than refused.
    ws.read_message_max(0);

    // The hello.
    buffer.clear();
    co_await ws.async_read(buffer, with_error);
    if (error) co_return finish(ending_of(error));
    std::string hello = beast::buffers_to_string(buffer.data());
    update(record, [&](ConnectionRecord& r) { r.messages.push_back(hello); });
    // Both stay empty when the hello cannot be read or carries no identityChallenge; the scenario
    // is played out all the same.
    std::string name;
    std::string nonce;
    if (auto envelope = read_envelope(hello)) {
      if (const auto* challenge = envelope->payload.find("identityChallenge")) {
        if (const auto* n = challenge->find("name"); n && n->is_string()) name = n->as_string();
        if (const auto* n = challenge->find("nonce"); n && n->is_string()) nonce = n->as_string();
      }
    }

    // The text is taken by value so that it lives in this coroutine's frame until the write is
    // done; asio::buffer only points to it. The text mode is set each time because the binary
    // cases leave the stream in binary mode.
    auto send_text = [&](std::string text) -> asio::awaitable<void> {
      ws.text(true);
      co_await ws.async_write(asio::buffer(text), with_error);
    };

    // Chooses the answer to the hello. A case that breaks goes on to the loop below, so whatever
    // the client sends after a bad answer is still recorded; a case that ends the connection
    // itself returns with a "server ..." ending.
    switch (current) {
      case Scenario::Silent:
        break;
      case Scenario::CloseAfterHello:
        co_await ws.async_close(websocket::close_code::normal, with_error);
        co_return finish("server closed");
      case Scenario::TcpDrop:
        beast::get_lowest_layer(ws).close(error);
        co_return finish("server dropped");
      case Scenario::OversizedAnswer:
        co_await send_text(std::string(kFrameLimit + 1, ' '));
        break;
      case Scenario::NotJson:
        co_await send_text("this is not json");
        break;
      case Scenario::UnreadableProof:
        co_await send_text(R"({"v":1,"kind":"identity","payload":{}})");
        break;
      case Scenario::Replayed: {
        std::optional<std::string> previous;
        {
          // Copied out so that the mutex is free again before the send suspends.
          std::lock_guard lock(mutex);
          previous = last_proof;
        }
        // The stored frame was signed over another session's exporter and nonce. With nothing
        // stored yet, the fresh proof is sent, so a test needs an earlier connection that went
        // through the default case.
        co_await send_text(
            previous.value_or(proof_frame(ws, name, nonce, current, config.identity)));
        break;
      }
      case Scenario::OtherKey:
        // A new key for each connection, so it never matches the configured identity.
        co_await send_text(proof_frame(ws, name, nonce, current, generate_identity_key()));
        break;
      case Scenario::WelcomeFirst:
        co_await send_text(R"({"v":1,"kind":"welcome","payload":{}})");
        co_await send_text(proof_frame(ws, name, nonce, current, config.identity));
        break;
      case Scenario::BinaryOnly: {
        asio::steady_timer pause(co_await asio::this_coro::executor);
        ws.binary(true);
        std::string blob(7, '\x01');
        for (int i = 0; i < 200 && !error; ++i) {
          co_await ws.async_write(asio::buffer(blob), with_error);
          pause.expires_after(std::chrono::milliseconds(50));
          co_await pause.async_wait(with_error);
        }
        break;
      }
      case Scenario::PingBinaryFirst: {
        co_await ws.async_ping({}, with_error);
        ws.binary(true);
        std::string blob(7, '\x01');
        co_await ws.async_write(asio::buffer(blob), with_error);
        co_await send_text(proof_frame(ws, name, nonce, current, config.identity));
        break;
      }
      // Honest, EmptyContext, WrongName and WrongNonce end up here, and proof_frame makes the
      // difference between them. The frame is stored before it is sent, so once a client has it,
      // the next connection can replay it.
      default: {
        std::string frame = proof_frame(ws, name, nonce, current, config.identity);
        {
          std::lock_guard lock(mutex);
          last_proof = frame;
        }
        co_await send_text(std::move(frame));
      }
    }
    // One check for all the cases that break, as each leaves the result of its last operation in
    // error.
    if (error) co_return finish(ending_of(error));

    // Echo, and the commands.
    while (true) {
      // async_read appends to the buffer, so the previous message has to be removed first.
      buffer.clear();
      co_await ws.async_read(buffer, with_error);
      if (error) co_return finish(ending_of(error));
      std::string text = beast::buffers_to_string(buffer.data());
      // Speaks of the message just read, so it is taken before the next read.
      bool binary = ws.got_binary();
      update(record, [&](ConnectionRecord& r) {
        r.messages.push_back(binary ? "<binary " + std::to_string(text.size()) + ">" : text);
      });
      // Binary messages are recorded, a 7-byte one as "<binary 7>", but never echoed or read as
      // commands.
      if (binary) continue;
      // Sends the rest as it is, so "!text:!close" makes the server send "!close" instead of
      // closing.
      if (text.starts_with("!text:")) {
        co_await send_text(text.substr(6));
      } else if (text.starts_with("!big:")) {
        co_await send_text(std::string(std::stoul(text.substr(5)), 'b'));
      } else if (text.starts_with("!binary:")) {
        ws.binary(true);
        std::string blob(std::stoul(text.substr(8)), '\x02');
        co_await ws.async_write(asio::buffer(blob), with_error);
      } else if (text == "!endless") {
        // One message that never ends: fragments until the client goes.
        ws.text(true);
        // Each 64 KiB write has its final flag false, so the message stays open. Only a failed
        // write ends the loop, and the check below then records the ending.
        std::string piece(64 * 1024, 'e');
        while (!error) co_await ws.async_write_some(false, asio::buffer(piece), with_error);
      } else if (text == "!close") {
        co_await ws.async_close(websocket::close_code::normal, with_error);
        co_return finish("server closed");
      } else if (text == "!drop") {
        beast::get_lowest_layer(ws).close(error);
        co_return finish("server dropped");
      } else {
        co_await send_text(std::move(text));
      }
      if (error) co_return finish(ending_of(error));
    }
  }
};

// The socket is listening before the constructor returns, so a client can connect at once. TLS is
// set up before the accept loop is spawned and any thread runs, so no connection meets a
// half-configured context.
TestServer::TestServer(ServerConfig config) : state_(std::make_shared<State>(std::move(config))) {
  auto& s = *state_;
  s.scenario = s.config.scenario;
  s.tls.use_certificate_chain(asio::buffer(s.config.credentials.cert_pem));
  s.tls.use_private_key(asio::buffer(s.config.credentials.key_pem), asio::ssl::context::pem);
  // Zero leaves the library's default in place.
  if (s.config.max_tls_version)
    SSL_CTX_set_max_proto_version(s.tls.native_handle(), s.config.max_tls_version);
  // Port 0 lets the system pick a free one, so servers can run side by side; port() reads the
  // choice back from the acceptor.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  s.acceptor.open(endpoint.protocol());
  s.acceptor.set_option(tcp::acceptor::reuse_address(true));
  s.acceptor.bind(endpoint);
  s.acceptor.listen();
  // Spawned before the threads start, because run() returns at once on a context without work.
  asio::co_spawn(s.context, s.accept_loop(), asio::detached);
  // A setting of 0 threads still starts one.
  for (unsigned i = 0; i < std::max(1u, s.config.threads); ++i)
    s.threads.emplace_back([state = state_.get()] { state->context.run(); });
}

// stop() makes run() return without waiting for open connections, so the joins do not hang on a
// silent or endless one. The joins must come before State is released, as the threads use it
// through a plain pointer; suspended coroutine frames are destroyed with the context.
TestServer::~TestServer() {
  error_code ignored;
  state_->acceptor.close(ignored);
  state_->context.stop();
  for (auto& thread : state_->threads) thread.join();
}

std::uint16_t TestServer::port() const {
  return state_->acceptor.local_endpoint().port();
}

std::string TestServer::address() const {
  return "127.0.0.1:" + std::to_string(port());
}

// Takes effect for connections accepted from now on; those already running keep the scenario they
// started with.
void TestServer::set_scenario(Scenario scenario) {
  std::lock_guard lock(state_->mutex);
  state_->scenario = scenario;
}

// Returns copies made under the lock, so the caller can read them while connections go on changing
// the originals.
std::vector<ConnectionRecord> TestServer::records() const {
  std::lock_guard lock(state_->mutex);
  std::vector<ConnectionRecord> out;
  for (const auto& record : state_->records) out.push_back(*record);
  return out;
}

// Waits for the first `count` connections in order of acceptance, not for any `count`: with 2
// asked and only the first and third ended, it waits on. It returns every record either way, also
// after a timeout, so the caller has to check the ended flags.
std::vector<ConnectionRecord> TestServer::wait_for_ended(std::size_t count,
                                                         std::chrono::seconds limit) const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, limit, [&] {
    if (state_->records.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (!state_->records[i]->ended) return false;
    return true;
  });
  std::vector<ConnectionRecord> out;
  for (const auto& record : state_->records) out.push_back(*record);
  return out;
}

// Returns false when the limit passes first. A connection counts as soon as TCP is accepted,
// before its TLS handshake.
bool TestServer::wait_for_accepted(std::size_t count, std::chrono::seconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->records.size() >= count; });
}

}  // namespace corvalen::connect::testing
