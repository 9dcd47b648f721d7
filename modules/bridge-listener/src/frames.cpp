/*
 * Turns bridge messages into JSON text and back. Every outgoing frame is put together by one
 * envelope builder; the reply helpers give it a request id, while the event helper gives it a
 * stream name and a sequence number instead. Incoming text is read leniently into a request, and
 * judging the method and its parameters is left to the session. The remaining helpers shape the
 * result payloads that the session wraps into replies.
 */
#include "corvalen/bridge-listener/frames.hpp"

namespace corvalen::bridge {

using json::Value;

// An absent optional leaves its key out instead of writing null. An event numbered 7 thus has v,
// kind, payload, stream and seq but no id, and a reply has an id but neither stream nor seq.
std::string build_bridge_envelope(std::string_view kind, std::optional<std::string_view> id,
                                  std::optional<std::string_view> stream,
                                  std::optional<std::uint64_t> seq, Value payload) {
  Value frame = Value::object({{"v", 1}, {"kind", kind}, {"payload", std::move(payload)}});
  if (id) frame.set("id", Value(*id));
  if (stream) frame.set("stream", Value(*stream));
  if (seq) frame.set("seq", Value(*seq));
  return json::write_compact(frame);
}

// The payload holds either "result" or "error", so a device tells success from failure by which
// key is there.
std::string reply_result(std::string_view id, Value result) {
  return build_bridge_envelope("res", id, std::nullopt, std::nullopt,
                               Value::object({{"result", std::move(result)}}));
}

std::string reply_error(std::string_view id, std::int32_t code, std::string_view message,
                        std::optional<std::string_view> kind) {
  Value error = Value::object({{"code", code}, {"message", message}});
  if (kind) error.set("kind", Value(*kind));
  return build_bridge_envelope("res", id, std::nullopt, std::nullopt,
                               Value::object({{"error", std::move(error)}}));
}

std::string reply_bridge_error(std::string_view id, const BridgeError& error) {
  std::optional<std::string_view> kind;
  // Only a conflict gets a kind; the other errors are told apart by code and message.
  if (error.kind == BridgeErrorKind::Conflict) kind = "stale";
  return reply_error(id, bridge_error_code(error.kind), bridge_error_message(error), kind);
}

std::string bridge_event(std::uint64_t seq, Value payload) {
  return build_bridge_envelope("event", std::nullopt, "bridge", seq, std::move(payload));
}

// Only text that fails to parse gives nullopt. A missing field, or an id or method that is not a
// string, keeps the value BridgeRequest starts with, so the session can still answer with whatever
// id was sent.
std::optional<BridgeRequest> read_bridge_request(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  BridgeRequest request;
  if (const Value* id = parsed->find("id"); id && id->is_string()) request.id = id->as_string();
  if (const Value* payload = parsed->find("payload")) {
    if (const Value* method = payload->find("method"); method && method->is_string())
      request.method = method->as_string();
    if (const Value* params = payload->find("params")) request.params = *params;
  }
  return request;
}

Value hello_value(bool lan_mode) {
  return Value::object(
      {{"protocol", kBridgeProtocol}, {"bridgeVersion", kBridgeVersion}, {"lanMode", lan_mode}});
}

Value pair_result_value(const BridgePairResult& result) {
  return Value::object(
      {{"credential", result.credential}, {"device", write_bridge_device_value(result.device)}});
}

Value auth_result_value(const BridgeDevice& device, std::uint64_t seq) {
  return Value::object({{"device", write_bridge_device_value(device)}, {"seq", seq}});
}

Value ping_value(std::uint64_t seq) {
  return Value::object({{"seq", seq}});
}

// A null action writes a default Value under "action". The session passes null for a replay, where
// nothing was performed.
Value action_outcome_value(std::string_view action_id, std::string_view outcome,
                           const actions::ActionDescriptor* action, std::uint64_t seq) {
  return Value::object({{"action", action ? actions::write_action_value(*action) : Value()},
                        {"actionId", action_id},
                        {"outcome", outcome},
                        {"seq", seq}});
}

}  // namespace corvalen::bridge
