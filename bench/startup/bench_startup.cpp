// Start-up of the desktop program against a minimal WebKitGTK window that
// loads the same page, alternating in one run: the time from process start to
// the main page's load, and the resident memory of the whole process tree
// (the program and its web processes) right after. Prints the medians and the
// ratios with their targets (time <= 1.3x, memory <= 1.2x).
//
//   bench_startup [rounds]     (starts its own Xvfb when there is no DISPLAY)
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/goal.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double millis;
  double rss_mib;
};

pid_t spawn_with_pipe(const std::vector<std::string>& argv, int* stderr_read) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  *stderr_read = fds[0];
  return pid;
}

// How waiting for the child's line ended.
enum class Wait { Seen, Closed, TimedOut };

// Reads the child's standard error until a line equal to `line` arrives; keeps
// what it read in `output`, for the report of a failed run.
Wait wait_for_line(int fd, const std::string& line, std::chrono::seconds timeout,
                   std::string& output) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Wait::TimedOut;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready == 0) return Wait::TimedOut;
    if (ready < 0) return Wait::Closed;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return Wait::Closed;
    output.append(chunk, static_cast<std::size_t>(n));
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);)
      if (l == line) return Wait::Seen;
  }
}

// The last lines of a child's standard error, indented, for a failure report.
std::string tail_of(const std::string& output, std::size_t lines = 5) {
  std::vector<std::string> all;
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) all.push_back(l);
  std::string out;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    out += "    " + all[i] + "\n";
  return out.empty() ? "    (nothing on standard error)\n" : out;
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close_paren = line.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(line.substr(close_paren + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    out[std::stoi(name)] = ppid;
  }
  return out;
}

double rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
  }
  return 0;
}

// The resident memory of a process and all its descendants.
double tree_rss_mib(pid_t root) {
  const auto tree = parents();
  std::vector<pid_t> pids{root};
  for (std::size_t i = 0; i < pids.size(); ++i)
    for (const auto& [pid, ppid] : tree)
      if (ppid == pids[i]) pids.push_back(pid);
  double kib = 0;
  for (pid_t pid : pids) kib += rss_kib(pid);
  return kib / 1024.0;
}

// A sample, or why the run gave none.
struct Measured {
  std::optional<Sample> sample;
  std::string failure;
};

Measured measure(const std::string& program) {
  int err = -1;
  const auto start = Clock::now();
  const pid_t pid = spawn_with_pipe({program}, &err);
  if (pid < 0) return {std::nullopt, "could not start " + program};
  Measured result;
  std::string output;
  const Wait waited = wait_for_line(err, "loaded", std::chrono::seconds(60), output);
  if (waited == Wait::Seen) {
    const double millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    result.sample = Sample{millis, tree_rss_mib(pid)};
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(err);
  if (waited == Wait::TimedOut)
    result.failure =
        program + " did not load its page within 60 s; its last output:\n" + tail_of(output);
  else if (waited == Wait::Closed)
    result.failure = program + " " + exit_text(status) + " before its page loaded; its last " +
                     "output:\n" + tail_of(output);
  return result;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A private display when there is none.
pid_t start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  // -noreset: without it the server resets whenever its last client leaves, and
  // the next program to connect during the reset fails to open the display.
  std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", fd,    "-screen", "0",
                                "1280x1024x24",  "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  close(fds[1]);
  char number[16] = {};
  const ssize_t n = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (n <= 0) return -1;
  setenv("DISPLAY", (":" + std::string(number, static_cast<std::size_t>(n) - 1)).c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  pid_t xvfb = -1;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    xvfb = start_xvfb();
    if (xvfb < 0) {
      std::fprintf(stderr, "bench_startup: no DISPLAY and Xvfb could not start\n");
      return 1;
    }
  }
  char dir_template[] = "/tmp/corvalen-bench-XXXXXX";
  const char* state = mkdtemp(dir_template);
  setenv("CORVALEN_DESKTOP_STATE_DIR", state, 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);

  std::vector<double> ours_ms, ours_mib, ref_ms, ref_mib;
  int failures = 0;
  // One warm-up each (file cache, fontconfig), then alternating rounds.
  for (int i = -1; i < rounds; ++i) {
    const Measured ours = measure(STARTUP_PROBE);
    const Measured ref = measure(STARTUP_REFERENCE);
    if (!ours.sample || !ref.sample) {
      ++failures;
      for (const Measured* m : {&ours, &ref})
        if (!m->sample)
          std::fprintf(stderr, "bench_startup: round %d: %s", i + 1, m->failure.c_str());
      continue;
    }
    if (i < 0) continue;
    ours_ms.push_back(ours.sample->millis);
    ours_mib.push_back(ours.sample->rss_mib);
    ref_ms.push_back(ref.sample->millis);
    ref_mib.push_back(ref.sample->rss_mib);
  }
  std::filesystem::remove_all(state);
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  if (ours_ms.empty()) {
    std::fprintf(stderr, "bench_startup: no run reached the page's load\n");
    return 1;
  }
  const double t_ours = median(ours_ms), t_ref = median(ref_ms);
  const double m_ours = median(ours_mib), m_ref = median(ref_mib);
  std::printf("startup (median of %zu rounds%s)\n", ours_ms.size(),
              failures ? ", some runs failed" : "");
  std::printf("  %-26s %10s %12s\n", "", "load (ms)", "memory (MiB)");
  std::printf("  %-26s %10.0f %12.1f\n", "corvalen-desktop", t_ours, m_ours);
  std::printf("  %-26s %10.0f %12.1f\n", "minimal WebKitGTK window", t_ref, m_ref);
  using corvalen::bench::figure;
  corvalen::bench::report_goal("startup: time ratio ours/reference", figure("%.3f", t_ours / t_ref),
                               "<= 1.3", t_ours / t_ref <= 1.3);
  corvalen::bench::report_goal("startup: memory ratio ours/reference",
                               figure("%.3f", m_ours / m_ref), "<= 1.2", m_ours / m_ref <= 1.2);
  return corvalen::bench::exit_status();
}
