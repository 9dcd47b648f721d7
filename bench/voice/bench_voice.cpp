// The voice media engine in a two-party call on loopback: two engines in this
// process, A speaking a 440 Hz tone to B. Prints, beside the targets:
//   - mouth to ear: from A's microphone being switched on until B's decoded
//     audio (after the jitter buffer and the decoder, before the sound card's
//     own buffer) is loud, median of the rounds, target <= 150 ms;
//   - mute to silence: from A's track being disabled until B's decoded audio
//     is silent, median of the rounds, target <= 300 ms;
//   - the CPU time the process spends during a call of `seconds`, halved for
//     one engine, as a share of one core, target <= 5 %;
//   - the process's resident memory with the call open against before the
//     engines were made.
//
//   bench_voice [rounds=15] [seconds=10]
#include <corvalen/json/json.hpp>

#include "common/goal.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gst/gst_media_engine.hpp"

namespace media = corvalen::desktop::platform;
namespace json = corvalen::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Side {
  std::unique_ptr<media::MediaEngine> engine;
  std::string peer;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<json::Value> events;
  Side* other = nullptr;

  void event(const std::string& text) {
    auto value = json::parse(text);
    if (!value) return;
    const json::Value* type = value->find("type");
    const json::Value* candidate = value->find("candidate");
    if (type && type->as_string() == "icecandidate" && candidate && candidate->is_string() &&
        other && other->engine)
      (void)other->engine->add_ice_candidate(
          other->peer, {candidate->as_string(), std::nullopt,
                        static_cast<std::uint32_t>(value->find("sdpMLineIndex")->as_unsigned())});
    std::lock_guard lock(mutex);
    events.push_back(std::move(*value));
    changed.notify_all();
  }

  std::string wait_for(const std::string& type) {
    std::unique_lock lock(mutex);
    std::string found;
    changed.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& e : events)
        if (e.find("type")->as_string() == type) {
          const json::Value* t = e.find("track");
          found = t ? t->as_string() : "yes";
          return true;
        }
      return false;
    });
    return found;
  }

  double level(const std::string& track) {
    for (const auto& l : engine->levels())
      if (l.track == track) return l.rms_db;
    return -200;
  }
};

template <class T>
T await(const std::function<void(media::MediaEngine::Done<T>)>& start) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<corvalen::Result<T>> out;
  start([&](corvalen::Result<T> r) {
    std::lock_guard lock(m);
    out = std::move(r);
    cv.notify_all();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return out.has_value(); });
  if (!*out) {
    std::fprintf(stderr, "bench_voice: %s\n", out->error().message.c_str());
    std::exit(1);
  }
  if constexpr (!std::is_void_v<T>) return **out;
}

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  const media::gst::GstEngineOptions options{
      .capture_description =
          "audiotestsrc is-live=true wave=sine freq=440 volume=0.4 samplesperbuffer=960",
      .playback_description = "fakesink sync=true async=false"};
  if (auto missing = media::gst::missing_media_packages(options); !missing.empty()) {
    std::printf("voice: skipped, the GStreamer plugins for voice are missing\n");
    return 0;
  }
  const long idle_rss = rss_kib();

  Side a;
  Side b;
  a.other = &b;
  b.other = &a;
  for (Side* side : {&a, &b}) {
    auto engine =
        media::gst::make_gst_media_engine([side](std::string text) { side->event(text); }, options);
    if (!engine) return std::fprintf(stderr, "%s\n", engine.error().message.c_str()), 1;
    side->engine = std::move(*engine);
    side->peer = *side->engine->create_peer({});
  }
  const std::string mic = *a.engine->open_microphone({.echo_cancellation = false});
  (void)a.engine->add_track(a.peer, mic, "bench");
  using Description = media::SessionDescription;
  const auto offer = await<Description>([&](auto done) { a.engine->create_offer(a.peer, done); });
  await<void>([&](auto done) { a.engine->set_local_description(a.peer, offer, done); });
  await<void>([&](auto done) { b.engine->set_remote_description(b.peer, offer, done); });
  const auto answer = await<Description>([&](auto done) { b.engine->create_answer(b.peer, done); });
  await<void>([&](auto done) { b.engine->set_local_description(b.peer, answer, done); });
  await<void>([&](auto done) { a.engine->set_remote_description(a.peer, answer, done); });
  const std::string rx = b.wait_for("track");
  if (rx.empty()) return std::fprintf(stderr, "bench_voice: no track arrived\n"), 1;

  const auto until = [](const std::function<bool()>& condition) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!condition() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  };
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  std::vector<double> latencies;
  std::vector<double> silences;
  for (int i = 0; i < rounds; ++i) {
    until([&] { return b.level(rx) > -30; });
    const auto muted = Clock::now();
    (void)a.engine->set_track_enabled(mic, false);
    until([&] { return b.level(rx) < -80; });
    silences.push_back(since(muted));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    (void)a.engine->set_track_enabled(mic, true);
    until([&] { return b.level(rx) > -30; });
    latencies.push_back(since(start));
  }
  const auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double to_ear = median(latencies);
  const double to_silence = median(silences);

  const double cpu_before = cpu_seconds();
  const auto wall_before = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
  const double per_engine = (cpu_seconds() - cpu_before) / wall / 2;
  const long call_rss = rss_kib();

  using corvalen::bench::figure;
  using corvalen::bench::report_goal;
  report_goal("voice: mouth to ear (A's microphone on -> B's decoded audio loud), median of " +
                  std::to_string(rounds),
              figure("%.1f ms", to_ear) + figure(" (min %.1f", latencies.front()) +
                  figure(", max %.1f)", latencies.back()),
              "<= 150 ms", to_ear <= 150);
  report_goal(
      "voice: mute to silence (A's track disabled -> B's decoded audio silent), median of " +
          std::to_string(rounds),
      figure("%.1f ms", to_silence) + figure(" (min %.1f", silences.front()) +
          figure(", max %.1f)", silences.back()),
      "<= 300 ms", to_silence <= 300);
  report_goal("voice: CPU of one engine in a two-party call (process time / 2 over " +
                  figure("%.0f s)", wall),
              figure("%.2f %% of one core", per_engine * 100), "<= 5 %", per_engine <= 0.05);
  std::printf(
      "voice: resident memory with the call open %ld KiB against %ld KiB before the "
      "engines (+%ld KiB for two engines)\n",
      call_rss, idle_rss, call_rss - idle_rss);
  a.engine->close_peer(a.peer);
  b.engine->close_peer(b.peer);
  return corvalen::bench::exit_status();
}
