/*
 * Converts envelopes to compact JSON text and back, and builds the hello message as an envelope.
 * Writing gives an object that leaves out unset optional fields, while reading takes either an
 * object or a positional array, chosen by the first token. The hello path has two steps: the
 * payload struct becomes a JSON value, which is then wrapped in an envelope ready for writing.
 */
#include "corvalen/connect/envelope.hpp"

namespace corvalen::connect {
namespace {

using json::TextReader;
using json::Token;

// Must match the number of elements read_envelope_array reads, since both the length error and the
// closing check use it.
constexpr std::size_t kEnvelopeFields = 6;

// The array form names every field by position: id, stream and seq may be null
// but not left out, so a short array is refused whatever its last elements are.
bool read_envelope_array(TextReader& in, Envelope& out) {
  if (!in.begin_array()) return false;
  // Tells a reader failure from an array that ends early. The index equals the number of elements
  // already read, so an array of two stops at next(2) and the error reports length 2.
  auto next = [&](std::size_t index) {
    bool has;
    if (!in.next_element(has)) return false;
    if (has) return true;
    return in.fail(json::msg::invalid_length(
        index, json::msg::struct_with_elements(json::Record<Envelope>::name, kEnvelopeFields)));
  };
  // The chain follows the order of the elements and stops at the first failure, so nothing after a
  // bad element is read.
  return next(0) && json::read_into(in, out.v) && next(1) && json::read_into(in, out.kind) &&
         next(2) && json::read_into(in, out.id) && next(3) && json::read_into(in, out.stream) &&
         next(4) && json::read_into(in, out.seq) && next(5) && json::read_into(in, out.payload) &&
         in.end_record_array(kEnvelopeFields);
}

json::Value string_list(const auto& items) {
  json::Value::Array out;
  for (const auto& item : items) out.emplace_back(std::string(json::variant_text(item)));
  return json::Value(std::move(out));
}

}  // namespace

std::string write_envelope(const Envelope& envelope) {
  json::Writer w(json::Layout::Compact);
  w.begin_object();
  w.key("v");
  w.number(static_cast<std::uint64_t>(envelope.v));
  w.key("kind");
  w.string(json::variant_text(envelope.kind));
  // An unset id, stream or seq is left out, not written as null.
  if (envelope.id) {
    w.key("id");
    w.string(*envelope.id);
  }
  if (envelope.stream) {
    w.key("stream");
    w.string(*envelope.stream);
  }
  if (envelope.seq) {
    w.key("seq");
    w.number(*envelope.seq);
  }
  w.key("payload");
  w.value(envelope.payload);
  w.end_object();
  return w.take();
}

std::expected<Envelope, json::Error> read_envelope(std::string_view text) {
  TextReader in(text);
  Envelope out;
  Token token;
  bool read = in.peek(token);
  if (read) {
    if (token == Token::Object)
      read = json::read_record_object(in, out);
    else if (token == Token::Array)
      read = read_envelope_array(in, out);
    else
      read = in.invalid_type(json::msg::struct_expected(json::Record<Envelope>::name));
  }
  // finish runs only after a successful read, so an earlier error is the one returned, and a
  // half-filled envelope is dropped.
  if (!read || !in.finish()) return std::unexpected(in.take_error());
  return out;
}

// auth, resume and identityChallenge get a key only when set; the version and capability lists are
// written even when empty.
json::Value hello_to_json(const HelloPayload& hello) {
  json::Value::Array versions;
  for (auto v : hello.protocol_versions) versions.emplace_back(v);

  json::Value::Object payload;
  payload.emplace_back("protocolVersions", json::Value(std::move(versions)));
  payload.emplace_back("clientCaps", string_list(hello.client_caps));
  if (hello.auth) payload.emplace_back("auth", *hello.auth);
  if (hello.resume) {
    json::Value::Array cursors;
    for (const auto& cursor : hello.resume->cursors)
      cursors.push_back(json::Value::object({{"stream", cursor.stream}, {"seq", cursor.seq}}));
    payload.emplace_back("resume", json::Value::object({{"session", hello.resume->session},
                                                        {"cursors", json::Value(cursors)}}));
  }
  payload.emplace_back("client", json::Value::object({{"name", hello.client.name},
                                                      {"version", hello.client.version},
                                                      {"platform", hello.client.platform}}));
  if (hello.identity_challenge)
    payload.emplace_back("identityChallenge",
                         json::Value::object({{"name", hello.identity_challenge->name},
                                              {"nonce", hello.identity_challenge->nonce}}));
  // The object value sorts its members by key.
  return json::Value(std::move(payload));
}

Envelope hello_envelope(std::string_view client_version, std::string_view name,
                        std::string_view nonce) {
  // Members not named here, such as auth and resume, keep their defaults. The views are copied
  // into strings, so the caller's text need not outlive the call.
  HelloPayload hello{
      .protocol_versions = {1},
      .client = {std::string(kClientName), std::string(client_version),
                 std::string(kClientPlatform)},
      .identity_challenge = HelloChallenge{std::string(name), std::string(nonce)},
  };
  return Envelope{.v = 1, .kind = EnvelopeKind::Hello, .payload = hello_to_json(hello)};
}

}  // namespace corvalen::connect
