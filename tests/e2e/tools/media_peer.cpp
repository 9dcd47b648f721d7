// The far end of a call for the end-to-end tests: one media engine that
// answers an offer and plays what it receives on the sound server's output
// (the one given as the first argument, else the default). It speaks JSON,
// one object a line: on standard input
//   {"type":"offer","sdp":"..."}                          answered with
//   {"type":"answer","sdp":"..."}
//   {"type":"candidate","candidate":"...","sdpMLineIndex":0}
//   {"type":"levels"}                                     answered with
//   {"type":"levels","levels":[...]}
// and on standard output every event of the engine as it comes. It ends when
// its input does.
#include <corvalen/json/json.hpp>

#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/gst/gst_media_engine.hpp"

namespace {

using namespace corvalen;
using namespace corvalen::desktop::platform;

// Held for a whole line and its flush, because the engine's events and the replies to input share
// standard output and may come from different threads.
std::mutex out_mutex;

void say(const json::Value& value) {
  // The text is made before the lock is taken, so the lock covers nothing but the writing.
  const std::string line = json::to_compact(value);
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void say_error(std::string_view what, const std::string& message) {
  say(json::Value::object({{"type", "error"}, {"while", what}, {"message", message}}));
}

// A missing member and one that is not a string both give an empty text. The caller cannot tell
// them apart, so an offer without sdp goes to the engine as an empty one.
std::string text_of(const json::Value& v, std::string_view key) {
  const json::Value* field = v.find(key);
  return field && field->is_string() ? field->as_string() : std::string();
}

// Turns a call that reports through a callback into one that blocks for its result. The promise is
// shared because std::function needs a copyable target and a promise can only be moved. The
// callback must come exactly once, and from another thread or before the call returns: a second
// one would throw, and none would block for good.
template <class T>
Result<T> wait(const std::function<void(MediaEngine::Done<T>)>& call) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  call([promise](Result<T> r) { promise->set_value(std::move(r)); });
  return future.get();
}

// The steps depend on each other: the answer is made from the remote offer, and it is sent only
// once it is set as the local description. Each step is waited for, and the first failure is
// reported in place of an answer, after which the program goes on reading.
void answer(MediaEngine& engine, const std::string& peer, const std::string& sdp) {
  auto applied = wait<void>([&](auto done) {
    engine.set_remote_description(peer, {DescriptionType::offer, sdp}, done);
  });
  if (!applied) return say_error("offer", applied.error().message);
  auto made = wait<SessionDescription>([&](auto done) { engine.create_answer(peer, done); });
  if (!made) return say_error("answer", made.error().message);
  auto set = wait<void>([&](auto done) { engine.set_local_description(peer, *made, done); });
  if (!set) return say_error("answer", set.error().message);
  say(json::Value::object({{"type", "answer"}, {"sdp", made->sdp}}));
}

}  // namespace

int main(int argc, char** argv) {
  // Events arrive as finished JSON text, so they are written as they are and not through say, but
  // under the same lock.
  auto engine = desktop::platform::gst::make_gst_media_engine([](std::string event) {
    std::lock_guard lock(out_mutex);
    std::fwrite(event.data(), 1, event.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  if (!engine) {
    say_error("start", engine.error().message);
    return 1;
  }
  // The result is dropped: a device that cannot be set neither ends the program nor is reported.
  if (argc > 1) (void)(*engine)->set_output_device(argv[1]);
  auto peer = (*engine)->create_peer({});
  if (!peer) {
    say_error("start", peer.error().message);
    return 1;
  }
  // Written once the peer exists, so a test that waits for this line can send its offer straight
  // away.
  say(json::Value::object({{"type", "ready"}, {"peer", *peer}}));

  // Lines are handled one at a time and to the end. A candidate sent after an offer therefore
  // reaches the engine after the remote description was applied or refused.
  for (std::string line; std::getline(std::cin, line);) {
    auto message = json::parse(line);
    // A bad line is reported and skipped; it does not end the call.
    if (!message || !message->is_object()) {
      say_error("input", "not a JSON object: " + line);
      continue;
    }
    const std::string type = text_of(*message, "type");
    if (type == "offer") {
      answer(**engine, *peer, text_of(*message, "sdp"));
    } else if (type == "candidate") {
      const json::Value* index = message->find("sdpMLineIndex");
      IceCandidate candidate{.candidate = text_of(*message, "candidate")};
      // Only a number without a sign is taken over. If the index is absent, negative or a text,
      // the field keeps its default and the candidate is still passed on.
      if (index && index->kind() == json::Value::Kind::Unsigned)
        candidate.sdp_mline_index = static_cast<std::uint32_t>(index->as_unsigned());
      if (auto added = (*engine)->add_ice_candidate(*peer, candidate); !added)
        say_error("candidate", added.error().message);
    } else if (type == "levels") {
      json::Value::Array levels;
      // With no tracks to report the loop adds nothing, and the reply carries an empty array, so
      // the test gets one answer for each request.
      for (const TrackLevel& l : (*engine)->levels())
        levels.push_back(
            json::Value::object({{"track", l.track}, {"rms", l.rms_db}, {"peak", l.peak_db}}));
      say(json::Value::object({{"type", "levels"}, {"levels", json::Value(std::move(levels))}}));
    } else {
      say_error("input", "unknown message: " + type);
    }
  }
  (*engine)->close_peer(*peer);
  // Reached when the input ends. Messages that failed on the way were reported as lines and do not
  // change the exit status; only a failed start gives 1.
  return 0;
}
