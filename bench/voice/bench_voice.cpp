// The voice media engine as the program runs it, in a two-party call on
// loopback: two engines in this process on a sound server of the benchmark's
// own (PulseAudio, null sinks as the devices, a sine playing into each
// "microphone" sink), each opening its microphone with the program's defaults
// (echo cancellation, noise suppression and gain control on), sending it to
// the other and playing what it receives into its own "ear" sink. A speaks a
// 440 Hz tone, B a 1 kHz one. Prints, beside the targets:
//   - mouth to ear: from A's microphone being switched on until B's decoded
//     audio (after the jitter buffer and the decoder, before the sound card's
//     own buffer) is loud, median of the rounds, target <= 150 ms;
//   - mute to silence: from A's track being disabled until B's decoded audio
//     is silent, median of the rounds, target <= 300 ms;
//   - the CPU time the process spends during a call of `seconds`, halved for
//     one engine, as a share of one core, target <= 5 %, and each thread's
//     share of it (a GStreamer streaming thread is named after the pad it
//     runs: pulsesrc0:src is A's capture, processing and encoding, pulsesrc1
//     B's; threaded-ml the sound server's client threads); beside it the sound
//     server's, halved too (it does for one program what a user's sound
//     server does, so it is not counted against the goal);
//   - the echo return loss at A, B's speaker leaking into B's microphone
//     38 dB down: with B's processing off, with the canceller alone and with
//     everything on, target: on at least 20 dB better than off;
//   - what A sends at each quality preset, Data saver, Balanced and High
//     (12, 24 and 48 kbit/s), as its statistics count it (bytesSent, the RTP
//     payload), target within 15 % of the preset;
//   - the process's resident memory with the call open against before the
//     engines were made.
//
//   bench_voice [rounds=15] [seconds=10]
#include <corvalen/json/json.hpp>

#include "common/goal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gst/gst_media_engine.hpp"

namespace media = corvalen::desktop::platform;
namespace json = corvalen::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

extern char** environ;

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

// A PulseAudio server on a socket in a folder of its own, its devices null
// sinks at 48 kHz mono: "mic_a" and "mic_b" each with a sine playing into it
// (their monitors are the microphones), "ear_a" and "ear_b" where the engines
// play, and "room_b", a microphone that hears only B's speaker. PULSE_SERVER
// points this process's clients at it.
class SoundServer {
 public:
  bool start() {
    char dir_template[] = "/tmp/corvalen-bench-voice-XXXXXX";
    if (!mkdtemp(dir_template)) return false;
    dir_ = dir_template;
    const std::string socket = (dir_ / "native").string();
    std::ofstream script(dir_ / "server.pa");
    script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n";
    for (const auto& [sink, tone] : {std::pair{"mic_a", 440},
                                     {"mic_b", 1000},
                                     {"ear_a", 0},
                                     {"ear_b", 0},
                                     {"room_b", 0},
                                     {"voice_a", 0}}) {
      script << "load-module module-null-sink sink_name=" << sink << " rate=48000 channels=1\n";
      if (tone) script << "load-module module-sine sink=" << sink << " frequency=" << tone << "\n";
    }
    // B's room: nobody speaks in it, but what B's speaker plays reaches it
    // 38 dB down, as a laptop's speaker reaches its own microphone. The
    // monitor's volume is on PulseAudio's cubic scale: cbrt(10^(-38/20)).
    script << "load-module module-loopback source=ear_b.monitor sink=room_b latency_msec=20\n"
           << "set-source-volume ear_b.monitor "
           << static_cast<long>(std::cbrt(std::pow(10.0, -38.0 / 20)) * 65536)
           << "\n"
           // White noise at about -25 dBFS: as broad as speech, as a pure tone
           // is not, so the canceller has to find the echo path as it must
           // for a voice.
           << "set-sink-volume voice_a "
           << static_cast<long>(std::cbrt(std::pow(10.0, -20.0 / 20)) * 65536) << "\n";
    script.close();
    const std::string home = "HOME=" + dir_.string(), runtime = "XDG_RUNTIME_DIR=" + dir_.string(),
                      pulse_runtime = "PULSE_RUNTIME_PATH=" + dir_.string();
    std::vector<std::string> env{home, runtime, pulse_runtime};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("HOME=") &&
          !std::string_view(*e).starts_with("XDG_RUNTIME_DIR=") &&
          !std::string_view(*e).starts_with("PULSE_"))
        env.emplace_back(*e);
    std::vector<std::string> argv{"pulseaudio",
                                  "-n",
                                  "-F",
                                  (dir_ / "server.pa").string(),
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "--use-pid-file=no"};
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "server.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    // Ready once the last sink answers, as the end-to-end tests wait for it.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return pid_ = -1, false;
      if (std::system("pactl list short sinks 2>/dev/null | grep -q voice_a") == 0) {
        // Enough noise for the whole benchmark; pacat ends with the server.
        return std::system(
                   "(head -c 60000000 /dev/urandom | pacat --raw --format=s16le --rate=48000 "
                   "--channels=1 --device=voice_a) >/dev/null 2>&1 &") == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Its processor time so far, in seconds.
  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close_paren = line.rfind(')');
    if (close_paren == std::string::npos) return 0;
    std::istringstream rest(line.substr(close_paren + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  std::string log() const {
    std::ifstream in(dir_ / "server.log");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  ~SoundServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

// Processor time so far of each of this process's threads, in seconds, by
// thread name (GStreamer names a streaming thread after its element's pad).
std::map<std::string, double> thread_seconds() {
  std::map<std::string, double> out;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stod(field);
    out[line.substr(open + 1, close - open - 1)] +=
        ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return out;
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
  if (auto missing = media::gst::missing_media_packages(); !missing.empty()) {
    std::printf("voice: skipped, the GStreamer plugins for voice are missing\n");
    return 0;
  }
  SoundServer sound;
  if (!sound.start()) {
    std::fprintf(stderr, "bench_voice: the sound server did not start:\n%s", sound.log().c_str());
    return 1;
  }
  const long idle_rss = rss_kib();

  Side a;
  Side b;
  a.other = &b;
  b.other = &a;
  for (Side* side : {&a, &b}) {
    auto engine =
        media::gst::make_gst_media_engine([side](std::string text) { side->event(text); });
    if (!engine) return std::fprintf(stderr, "%s\n", engine.error().message.c_str()), 1;
    side->engine = std::move(*engine);
    side->peer = *side->engine->create_peer({});
  }
  // Each side's own devices, opened as the program opens them: every kind of
  // processing on, as a microphone starts by default.
  (void)a.engine->set_output_device("ear_a");
  (void)b.engine->set_output_device("ear_b");
  const std::string mic = *a.engine->open_microphone({.device_id = "mic_a.monitor"});
  const std::string mic_b = *b.engine->open_microphone({.device_id = "mic_b.monitor"});
  const std::string sender_a = *a.engine->add_track(a.peer, mic, "bench-a");
  using Description = media::SessionDescription;
  const auto offer = await<Description>([&](auto done) { a.engine->create_offer(a.peer, done); });
  await<void>([&](auto done) { a.engine->set_local_description(a.peer, offer, done); });
  await<void>([&](auto done) { b.engine->set_remote_description(b.peer, offer, done); });
  // B answers with its own microphone on the transceiver A's offer made.
  const std::string sender_b = *b.engine->add_track(b.peer, mic_b, "bench-b");
  const auto answer = await<Description>([&](auto done) { b.engine->create_answer(b.peer, done); });
  await<void>([&](auto done) { b.engine->set_local_description(b.peer, answer, done); });
  await<void>([&](auto done) { a.engine->set_remote_description(a.peer, answer, done); });
  const std::string rx = b.wait_for("track");
  if (rx.empty()) return std::fprintf(stderr, "bench_voice: no track arrived at B\n"), 1;
  const std::string rx_a = a.wait_for("track");
  if (rx_a.empty()) return std::fprintf(stderr, "bench_voice: B's track did not arrive at A\n"), 1;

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

  // Both directions carry sound while the CPU is measured.
  until([&] { return b.level(rx) > -30 && a.level(rx_a) > -30; });
  const bool both_heard = b.level(rx) > -30 && a.level(rx_a) > -30;
  const double cpu_before = cpu_seconds(), server_before = sound.cpu_seconds();
  const auto threads_before = thread_seconds();
  const auto wall_before = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
  // Where that time goes, thread by thread (both engines' threads, not
  // halved; threads of the same name added up). Threads that ended during
  // the call are missing here; the process total counts them.
  std::vector<std::pair<double, std::string>> by_thread;
  for (const auto& [name, spent] : thread_seconds()) {
    const auto before = threads_before.find(name);
    const double used = (spent - (before == threads_before.end() ? 0 : before->second)) / wall;
    if (used >= 0.0005) by_thread.emplace_back(used, name);
  }
  std::sort(by_thread.rbegin(), by_thread.rend());
  const double per_engine = (cpu_seconds() - cpu_before) / wall / 2;
  const double server_per_call = (sound.cpu_seconds() - server_before) / wall / 2;
  const long call_rss = rss_kib();

  // What A sends at each quality preset, as its statistics count it
  // (bytesSent: the payload, headers not counted), over a few seconds of its
  // tone once the encoder has taken the new bitrate.
  const auto sent = [&] {
    const auto report =
        json::parse(await<std::string>([&](auto done) { a.engine->get_stats(a.peer, done); }));
    std::pair<double, double> out{0, 0};
    if (report && report->is_array())
      for (const auto& entry : report->as_array()) {
        const json::Value* type = entry.find("type");
        if (!type || type->as_string() != "outbound-rtp") continue;
        if (const json::Value* n = entry.find("bytesSent")) out.first += double(n->as_unsigned());
        if (const json::Value* n = entry.find("packetsSent"))
          out.second += double(n->as_unsigned());
      }
    return out;
  };
  struct Preset {
    const char* name;
    unsigned bitrate;
    double kbps = 0;
    double bytes_per_packet = 0;
  };
  std::vector<Preset> presets{{"Data saver", 12000}, {"Balanced", 24000}, {"High", 48000}};
  for (Preset& preset : presets) {
    (void)a.engine->set_encoding(
        mic, {.bitrate = preset.bitrate, .fec = true, .dtx = preset.bitrate <= 24000});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto [bytes, packets] = sent();
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const auto [bytes_after, packets_after] = sent();
    const double span = std::chrono::duration<double>(Clock::now() - from).count();
    preset.kbps = (bytes_after - bytes) * 8 / span / 1000;
    preset.bytes_per_packet = (bytes_after - bytes) / std::max(1.0, packets_after - packets);
  }
  (void)a.engine->set_encoding(mic, {});

  // Echo: B's microphone becomes "room_b", where only B's own speaker is
  // heard, 38 dB down. A speaks in bursts of broadband noise (half a second
  // on, half off, so that noise suppression cannot take it for steady
  // noise), and what
  // A receives from B is A's own voice coming back. The echo return loss is
  // what B plays against what comes back to A, in mean power over the
  // measured seconds, with B's processing off, with only the echo canceller
  // on, and with everything on as a microphone starts by default.
  const std::string voice = *a.engine->open_microphone({.device_id = "voice_a.monitor"});
  (void)a.engine->replace_track(a.peer, sender_a, voice);
  const auto echo_loss = [&](const media::CaptureOptions& options) {
    const std::string room = *b.engine->open_microphone(options);
    (void)b.engine->replace_track(b.peer, sender_b, room);
    double played = 0, returned = 0;
    const auto start = Clock::now();
    for (int tick = 0; Clock::now() - start < std::chrono::seconds(9); ++tick) {
      (void)a.engine->set_track_enabled(voice, (tick / 50) % 2 == 0);
      // The first three seconds let the canceller find the echo path.
      if (Clock::now() - start > std::chrono::seconds(3)) {
        played += std::pow(10.0, b.level(rx) / 10);
        returned += std::pow(10.0, a.level(rx_a) / 10);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    (void)b.engine->replace_track(b.peer, sender_b, mic_b);
    b.engine->stop_track(room);
    return 10 * std::log10(played / std::max(returned, 1e-30));
  };
  const double loss_off = echo_loss({.device_id = "room_b.monitor",
                                     .echo_cancellation = false,
                                     .noise_suppression = false,
                                     .auto_gain_control = false});
  const double loss_canceller = echo_loss({.device_id = "room_b.monitor",
                                           .echo_cancellation = true,
                                           .noise_suppression = false,
                                           .auto_gain_control = false});
  const double loss_on = echo_loss({.device_id = "room_b.monitor"});
  (void)a.engine->replace_track(a.peer, sender_a, mic);
  a.engine->stop_track(voice);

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
  report_goal(
      "voice: CPU of one engine in a two-party call, PulseAudio devices, processing on "
      "(process time / 2 over " +
          figure("%.0f s)", wall),
      figure("%.2f %% of one core", per_engine * 100), "<= 5 %", per_engine <= 0.05);
  report_goal("voice: echo return loss, B's speaker leaking into B's microphone at -38 dB: " +
                  figure("off %.1f dB, ", loss_off) +
                  figure("echo cancellation alone %.1f dB, ", loss_canceller) +
                  figure("all processing on %.1f dB; on better than off by", loss_on),
              figure("%.1f dB", loss_on - loss_off), ">= 20 dB", loss_on - loss_off >= 20);
  for (const Preset& preset : presets)
    report_goal(std::string("voice: sent at the ") + preset.name + " preset (" +
                    std::to_string(preset.bitrate / 1000) + " kbit/s), bytesSent over 4 s" +
                    figure(", %.1f bytes a packet", preset.bytes_per_packet),
                figure("%.1f kbit/s", preset.kbps),
                figure("%.1f", preset.bitrate * 0.85 / 1000) +
                    figure("-%.1f kbit/s", preset.bitrate * 1.15 / 1000),
                std::abs(preset.kbps * 1000 - preset.bitrate) <= preset.bitrate * 0.15);
  for (const auto& [used, name] : by_thread)
    std::printf("voice:   of which thread %-16s %5.2f %% of one core\n", name.c_str(), used * 100);
  std::printf("voice: the sound server's CPU for one side of the call = %.2f %% of one core%s\n",
              server_per_call * 100, both_heard ? "" : " (one side was not heard)");
  std::printf(
      "voice: resident memory with the call open %ld KiB against %ld KiB before the "
      "engines (+%ld KiB for two engines)\n",
      call_rss, idle_rss, call_rss - idle_rss);
  a.engine->close_peer(a.peer);
  b.engine->close_peer(b.peer);
  return corvalen::bench::exit_status();
}
