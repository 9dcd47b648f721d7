// bridge-harness: the device bridge without the desktop program, for tests and
// for authors of device software. It runs the bridge on a state directory and
// takes one JSON command per line on standard input:
//
//   {"cmd":"start","port":8799}            {"cmd":"status"}
//   {"cmd":"pairing_code","scopes":[...]}  {"cmd":"devices"}
//   {"cmd":"publish","snapshot":{...},"viewerId":"usr_1","link":"online"}
//   {"cmd":"pause","deviceId":"dev_…","paused":true}
//   {"cmd":"revoke","deviceId":"dev_…"}
//   {"cmd":"action_result","ticket":"…","ok":true,"message":"","code":null,"kind":null}
//
// Each command is answered on standard output with one line
// {"reply":<cmd>,"ok":true,"result":…} or {"reply":<cmd>,"ok":false,"error":"…"};
// each action the bridge hands to the pages is printed as
// {"event":"bridge://action","payload":{"action":…,"source":…,"ticket":…}}.
// The program ends at the end of its input.
//
//   bridge-harness --state-dir DIR [--origin ORIGIN]... [--action-timeout-ms N]
//                  [--auto-answer]
//
// --auto-answer answers every action as performed at once.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "corvalen/bridge-listener/service.hpp"
#include "corvalen/json/json.hpp"

namespace bridge = corvalen::bridge;
namespace json = corvalen::json;
using json::Value;

namespace {

// Replies and action events share standard output; the lock keeps each line whole when they come
// from different threads.
std::mutex out_mutex;

// std::endl flushes, so a program reading through a pipe gets each line at once.
void print_line(const Value& v) {
  std::lock_guard lock(out_mutex);
  std::cout << json::write_compact(v) << std::endl;
}

// Goes through JSON text to get a Value. The parse result is used unchecked, which relies on
// to_compact writing valid JSON.
template <class T>
Value encode(const T& value) {
  return *json::parse(json::to_compact(value));
}

// A missing key gives a shared null, so callers test only the kind. The result may point into
// `cmd`, which must outlive it.
const Value& arg(const Value& cmd, std::string_view key) {
  static const Value null;
  const Value* v = cmd.find(key);
  return v ? *v : null;
}

// Values of another kind are not converted: a missing key and the number 5 both give an empty
// string.
std::string text_arg(const Value& cmd, std::string_view key) {
  const Value& v = arg(cmd, key);
  return v.is_string() ? v.as_string() : std::string();
}

// Carries out one command and returns its reply. Errors reported by the service or by decoding an
// argument become "ok":false replies, so the caller prints the result either way.
Value run(bridge::BridgeService& service, const Value& cmd, const std::string& name) {
  auto ok = [&](Value result) {
    return Value::object({{"reply", name}, {"ok", true}, {"result", std::move(result)}});
  };
  auto failed = [&](std::string_view message) {
    return Value::object({{"reply", name}, {"ok", false}, {"error", message}});
  };
  // `to_value` runs only on success, so each command gives just the conversion of its own result
  // type.
  auto answer = [&](const auto& result, auto to_value) {
    return result ? ok(to_value(*result)) : failed(result.error().message);
  };
  if (name == "start") {
    std::optional<std::uint16_t> port;
    // 8799 is passed on; 70000, a string or a missing port leaves `port` empty, and the service is
    // started without one.
    if (const Value& p = arg(cmd, "port");
        p.kind() == Value::Kind::Unsigned && p.as_unsigned() <= 65535)
      port = static_cast<std::uint16_t>(p.as_unsigned());
    return answer(service.start(port), [](const std::string& e) { return Value(e); });
  }
  if (name == "status") return ok(service.status());
  if (name == "devices") return answer(service.devices(), [](const auto& d) { return encode(d); });
  // Anything but a JSON true, a missing "paused" included, is passed as false.
  if (name == "pause")
    return answer(service.pause(text_arg(cmd, "deviceId"),
                                arg(cmd, "paused").is_bool() && arg(cmd, "paused").as_bool()),
                  [](bool b) { return Value(b); });
  if (name == "revoke")
    return answer(service.revoke(text_arg(cmd, "deviceId")), [](bool b) { return Value(b); });
  if (name == "pairing_code") {
    auto scopes = json::from_value<std::vector<std::string>>(arg(cmd, "scopes"));
    if (!scopes) return failed(scopes.error().message);
    return answer(service.pairing_code(*scopes), [](const auto& t) { return encode(t); });
  }
  if (name == "publish") {
    auto snapshot = json::from_value<corvalen::protocol::OpsSnapshot>(arg(cmd, "snapshot"));
    if (!snapshot) return failed(snapshot.error().message);
    auto done = service.publish_state(std::move(*snapshot), text_arg(cmd, "viewerId"),
                                      text_arg(cmd, "link"));
    return done ? ok(Value()) : failed(done.error().message);
  }
  if (name == "action_result") {
    // Integers come in two kinds, unsigned and negative, so 4 and -4 take different branches; null
    // or a missing code stays empty.
    std::optional<std::int32_t> code;
    if (const Value& c = arg(cmd, "code"); c.kind() == Value::Kind::Unsigned)
      code = static_cast<std::int32_t>(c.as_unsigned());
    else if (c.kind() == Value::Kind::Negative)
      code = static_cast<std::int32_t>(c.as_negative());
    // Kept optional because text_arg alone would turn null into an empty string.
    std::optional<std::string> kind;
    if (arg(cmd, "kind").is_string()) kind = text_arg(cmd, "kind");
    auto done = service.action_result(text_arg(cmd, "ticket"),
                                      arg(cmd, "ok").is_bool() && arg(cmd, "ok").as_bool(),
                                      text_arg(cmd, "message"), code, kind);
    return done ? ok(Value()) : failed(done.error().message);
  }
  return failed("unknown command " + name);
}

}  // namespace

// Reads the options, builds the service, then handles one command at a time, printing its reply
// before reading the next line. Bad usage ends with status 2, the end of input with 0.
int main(int argc, char** argv) {
  bridge::BridgeOptions options;
  bool auto_answer = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own `i`, so the value is not read again as an option. An option in last
    // place has no value and ends the program.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "bridge-harness: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--state-dir") {
      options.state_dir = next();
    } else if (a == "--origin") {
      options.allowed_origins.push_back(next());
    } else if (a == "--action-timeout-ms") {
      options.action_timeout = std::chrono::milliseconds(std::stoll(next()));
    } else if (a == "--auto-answer") {
      auto_answer = true;
    } else {
      std::cerr << "usage: bridge-harness --state-dir DIR [--origin ORIGIN]... "
                   "[--action-timeout-ms N] [--auto-answer]\n";
      return 2;
    }
  }
  if (options.state_dir.empty()) {
    std::cerr << "bridge-harness: --state-dir is required\n";
    return 2;
  }
  // The callback needs the service, which is itself built from the options holding the callback.
  // The pointer is therefore filled in after construction, and until then nothing is answered
  // automatically. It is declared before the service, so it also outlives it.
  bridge::BridgeService* service_ptr = nullptr;
  options.emit = [&](std::string_view event, std::string payload) {
    auto parsed = json::parse(payload);
    if (!parsed) return false;
    std::string ticket;
    // Copied out now, because the parsed payload is moved into the printed event below.
    if (const Value* t = parsed->find("ticket"); t && t->is_string()) ticket = t->as_string();
    print_line(Value::object({{"event", event}, {"payload", std::move(*parsed)}}));
    // Comes after the event is printed, so a reader sees the action before anything its answer
    // sets off.
    if (auto_answer && service_ptr) (void)service_ptr->action_result(ticket, true, "", {}, {});
    return true;
  };
  bridge::BridgeService service(std::move(options));
  service_ptr = &service;

  std::string line;
  while (std::getline(std::cin, line)) {
    // Blank lines get no reply, so whoever counts replies must not count them.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto cmd = json::parse(line);
    // With no command name to repeat, the reply carries an empty one, and the loop goes on to the
    // next line.
    if (!cmd || !cmd->is_object()) {
      print_line(Value::object({{"reply", ""}, {"ok", false}, {"error", "not a JSON object"}}));
      continue;
    }
    print_line(run(service, *cmd, text_arg(*cmd, "cmd")));
  }
  return 0;
}
