// What a user pays for the program against the least any WebKitGTK program
// costs: the desktop program on a fresh state folder against a bare WebKitGTK
// window showing a one-line page, set up as the program sets up its main
// window (see bare_main.cpp), alternating in one run on a private Xvfb.
// For each it prints
//   - first paint: from process start until its window shows the interface,
//     i.e. a screenshot of the window holds mostly the interface's background
//     colour plus drawn content (not a blank, white or grey window); the bare
//     page shows one line of text on the same background, so both sides wait
//     for the same kind of picture. The program's page carries its first
//     frame in its HTML (drawn at build time by the page's own code), so on
//     a fresh state folder this is when that frame shows; the live page
//     takes it over, pixels unchanged, once its scripts have run;
//   - PSS, USS and RSS of the whole process tree (the process, its web and network
//     processes), from /proc/<pid>/smaps_rollup, 5 s after that first
//     paint and again after an idle period;
// the medians of the rounds, the ratios against the bare window with their
// targets, and the JavaScript the main page loads at start (raw and Brotli).
//
// Then, in rounds of their own (key presses would change what the memory
// rounds measure), when the program is usable: the live page has drawn its
// settled screen and takes input. The benchmark presses Ctrl+K into the
// window until the command palette's scrim darkens it. This for a fresh
// start and for a returning user (a copy of the state folder named by
// BENCH_MEMORY_RETURNING, one that holds channels, a server address and a
// session; bench/memory/returning.mjs makes one and runs this benchmark with
// it), both against the bare page's first paint on a fresh folder and on one
// it used before.
//
//   bench_memory [rounds=3] [idle_seconds=20] [start_rounds=9]
//
// With BENCH_MEMORY_BEFORE=<another build of the program> (a copy kept
// aside), that build runs as a third side in every round, memory and
// start-up alike, so before and after are printed side by side from one run
// on the same machine load; its ratios are printed, not held to the goals.
//
// The idle period defaults to 20 s rather than a minute so that `make bench`
// stays a few minutes long; pass 60 for the full minute. The start-up rounds
// wait for nothing but the start, so they are cheap and there are more of
// them: a single start moves by up to a tenth of a second from one to the
// next on either side, and the median of three moved the usable ratio by
// ±0.08 between runs, more than the changes it is there to show.

// Before the X11 headers, whose macros (Bool, Status) would break it.
#include "common/goal.hpp"
#include "corvalen/json/json.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <brotli/encode.h>
#include <fcntl.h>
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
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The interface's background colour (the dark theme, the default).
constexpr unsigned long kBackground = 0x05090c;
// Start-up memory is read this long after the first paint: right at the paint
// the web process is still collecting what the start left, tens of MiB.
constexpr auto kSettle = std::chrono::seconds(5);
constexpr auto kPaintTimeout = std::chrono::seconds(60);

struct Memory {
  double pss_mib = 0, rss_mib = 0;
  // Private pages only: unlike PSS, not lowered when other programs on the
  // machine map the same libraries, so the steadiest of the three figures.
  double uss_mib = 0;
  double host_pss = 0, web_pss = 0, net_pss = 0;  // PSS split by process kind
};

struct Sample {
  double paint_ms = 0;
  double usable_ms = 0;
  Memory start, idle;
};

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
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

std::vector<pid_t> tree_of(pid_t root) {
  const auto tree = parents();
  std::vector<pid_t> pids{root};
  for (std::size_t i = 0; i < pids.size(); ++i)
    for (const auto& [pid, ppid] : tree)
      if (ppid == pids[i]) pids.push_back(pid);
  return pids;
}

Memory tree_memory(pid_t root) {
  Memory m;
  for (pid_t pid : tree_of(root)) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    std::ifstream rollup(dir + "/smaps_rollup");
    double rss = 0, pss = 0, priv = 0;
    for (std::string line; std::getline(rollup, line);) {
      if (line.starts_with("Private_Clean:")) priv += std::stod(line.substr(14));
      if (line.starts_with("Private_Dirty:")) priv += std::stod(line.substr(14));
      if (line.starts_with("Rss:")) rss = std::stod(line.substr(4));
      if (line.starts_with("Pss:")) pss = std::stod(line.substr(4));
    }
    m.rss_mib += rss / 1024;
    m.pss_mib += pss / 1024;
    m.uss_mib += priv / 1024;
    if (comm.starts_with("WebKitWebProces"))
      m.web_pss += pss / 1024;
    else if (comm.starts_with("WebKitNetworkPr"))
      m.net_pss += pss / 1024;
    else
      m.host_pss += pss / 1024;
  }
  return m;
}

// With CORVALEN_STARTUP_TRACE set (the programs inherit it), each start's
// steps as the programs log them, in ms from the moment the benchmark
// started the process, with its first paint and usable moment among them.
bool tracing() {
  const char* value = std::getenv("CORVALEN_STARTUP_TRACE");
  return value && *value && std::string_view(value) != "0";
}

double wall_ms(std::chrono::system_clock::time_point at) {
  return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

void print_trace(const std::string& program, const std::string& log, double spawned_ms,
                 const std::vector<std::pair<double, std::string>>& seen) {
  std::vector<std::pair<double, std::string>> steps = seen;
  std::ifstream in(log);
  const std::string mark = "startup-trace ";
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find(mark);
    if (at == std::string::npos) continue;
    std::istringstream rest(line.substr(at + mark.size()));
    double ms = 0;
    std::string step;
    if (!(rest >> ms)) continue;
    std::getline(rest >> std::ws, step);
    steps.emplace_back(ms - spawned_ms, step);
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::fprintf(stderr, "trace of %s\n", fs::path(program).filename().c_str());
  for (const auto& [ms, step] : steps) std::fprintf(stderr, "  %7.1f ms  %s\n", ms, step.c_str());
}

pid_t spawn(const std::string& program, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  // Traced, the page's steps come on standard output: into the same log.
  if (tracing())
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args{const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int ignore_x_errors(Display*, XErrorEvent*) {
  return 0;
}

// The largest viewable top-level window the process owns.
std::optional<Window> window_of(Display* display, pid_t pid) {
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Window root_return, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return std::nullopt;
  std::optional<Window> best;
  long best_area = 0;
  for (unsigned i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) != Success ||
        !data)
      continue;
    const bool ours =
        items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    XWindowAttributes attributes;
    if (!ours || !XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    const long area = long{attributes.width} * attributes.height;
    if (area > best_area) best = children[i], best_area = area;
  }
  if (children) XFree(children);
  return best;
}

bool near(unsigned long pixel, unsigned long colour) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xff);
    const int b = static_cast<int>((colour >> shift) & 0xff);
    if (std::abs(a - b) > 3) return false;
  }
  return true;
}

// With BENCH_MEMORY_SHOT=<prefix>, keeps each frame taken as the first paint
// as <prefix>-<n>.ppm, to check by eye what the benchmark counts as painted.
void dump_frame(XImage* image) {
  static int count = 0;
  if (const char* dump = std::getenv("BENCH_MEMORY_SHOT")) {
    std::ofstream out(std::string(dump) + "-" + std::to_string(count++) + ".ppm", std::ios::binary);
    out << "P6\n" << image->width << " " << image->height << "\n255\n";
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        out.put(static_cast<char>((p >> 16) & 0xff))
            .put(static_cast<char>((p >> 8) & 0xff))
            .put(static_cast<char>(p & 0xff));
      }
  }
}

struct Picture {
  long background = 0, other = 0;
  // At least a third of it is the background colour and some hundreds of
  // pixels are something else (text, panels): the interface, not a blank,
  // white or grey window.
  bool shows_interface() const {
    const long total = background + other;
    return total > 0 && background * 3 >= total && other >= 50;
  }
};

std::optional<Picture> picture_of(Display* display, Window window, bool keep = false) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Picture picture;
  for (int y = 0; y < image->height; y += 2)
    for (int x = 0; x < image->width; x += 2)
      (near(XGetPixel(image, x, y) & 0xffffff, kBackground) ? picture.background : picture.other) +=
          1;
  if (keep && picture.shows_interface()) dump_frame(image);
  XDestroyImage(image);
  return picture;
}

bool shows_interface(Display* display, Window window) {
  const auto picture = picture_of(display, window, true);
  return picture && picture->shows_interface();
}

void press(Display* display, KeySym modifier, KeySym key) {
  const KeyCode mod = XKeysymToKeycode(display, modifier), code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, mod, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XTestFakeKeyEvent(display, mod, False, CurrentTime);
  XFlush(display);
}

// Presses Ctrl+K into the window until the command palette opens: its scrim
// darkens the whole window, so not a quarter of the background colour is
// left of what the window showed. A page that has drawn only the frame its
// HTML brought, or has not yet bound its keys, takes the press and shows
// nothing. A page still busy with its start draws the palette a moment
// after the press, so any picture after a press counts; the moment the scrim
// is seen is the usable moment.
bool wait_usable(Display* display, pid_t pid, Clock::time_point deadline) {
  long shown_background = 0;  // of the last picture that showed the interface
  Clock::time_point pressed{};
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    const auto window = window_of(display, pid);
    const auto picture = window ? picture_of(display, *window) : std::nullopt;
    if (picture && pressed != Clock::time_point{} && picture->background * 4 < shown_background)
      return true;
    if (picture && picture->shows_interface() &&
        Clock::now() - pressed > std::chrono::milliseconds(50)) {
      shown_background = picture->background;
      // No window manager gives the focus: the benchmark does.
      XSetInputFocus(display, *window, RevertToPointerRoot, CurrentTime);
      press(display, XK_Control_L, XK_k);
      pressed = Clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string tail_of(const std::string& path, std::size_t lines = 5) {
  std::vector<std::string> all;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) all.push_back(l);
  std::string out;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    out += "    " + all[i] + "\n";
  return out.empty() ? "    (nothing on standard error)\n" : out;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct Measured {
  std::optional<Sample> sample;
  std::string failure;
};

Measured measure(Display* display, const std::string& program, const fs::path& state,
                 std::chrono::seconds idle, bool probe_usable = false) {
  fs::create_directories(state);
  setenv("CORVALEN_DESKTOP_STATE_DIR", state.c_str(), 1);
  const std::string log = (state / "stderr.log").string();
  const auto start = Clock::now();
  const double spawned_ms = wall_ms(std::chrono::system_clock::now());
  const pid_t pid = spawn(program, log);
  if (pid < 0) return {std::nullopt, "could not start " + program + "\n"};
  Measured result;
  bool painted = false;
  while (!painted && Clock::now() - start < kPaintTimeout) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      result.failure = program + " ended before its first paint; its last output:\n" + tail_of(log);
      return result;
    }
    if (const auto window = window_of(display, pid)) painted = shows_interface(display, *window);
    if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!painted) {
    result.failure =
        program + " showed no interface within 60 s; its last output:\n" + tail_of(log);
    stop(pid);
    return result;
  }
  Sample sample;
  sample.paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (probe_usable) {
    if (!wait_usable(display, pid, start + kPaintTimeout)) {
      result.failure =
          program + " did not open its palette within 60 s; its last output:\n" + tail_of(log);
      stop(pid);
      return result;
    }
    sample.usable_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    result.sample = sample;
    stop(pid);
    if (tracing())
      print_trace(program, log, spawned_ms,
                  {{sample.paint_ms, "(benchmark) first paint seen"},
                   {sample.usable_ms, "(benchmark) palette scrim seen"}});
    return result;
  }
  if (tracing())
    print_trace(program, log, spawned_ms, {{sample.paint_ms, "(benchmark) first paint seen"}});
  std::this_thread::sleep_for(kSettle);
  sample.start = tree_memory(pid);
  if (idle.count() > 0) {
    std::this_thread::sleep_for(idle);
    sample.idle = tree_memory(pid);
  }
  result.sample = sample;
  stop(pid);
  return result;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  close(fds[1]);
  // The server writes its display number and a newline once it accepts clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return -1;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

// An ended program's web process may still be removing its own files (a
// database's journal) while the folder is cleared: a file gone between
// listing and removing is not a failure, so the clearing goes round again.
void clear(const fs::path& dir) {
  for (int tries = 0; tries < 20; ++tries) {
    std::error_code error;
    fs::remove_all(dir, error);
    if (!error || !fs::exists(dir)) return;
  }
  fs::remove_all(dir);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The chunks of one manifest entry and, recursively, those it imports
// statically (each once).
void static_chunks(const corvalen::json::Value& manifest, const std::string& key,
                   std::vector<std::string>& files, std::vector<std::string>& seen) {
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.push_back(key);
  const auto* chunk = manifest.find(key);
  if (!chunk) return;
  if (const auto* file = chunk->find("file"); file && file->is_string())
    files.push_back(file->as_string());
  if (const auto* imports = chunk->find("imports"); imports && imports->is_array())
    for (const auto& next : imports->as_array())
      if (next.is_string()) static_chunks(manifest, next.as_string(), files, seen);
}

// The JavaScript the main page runs before its first screen: the scripts
// its HTML names outside the bundle (the one that picks the first frame),
// the page's entry, the main window's page it imports on start, and every
// chunk those import statically, from the build's manifest. Screens and
// services loaded on demand are not counted.
void print_start_javascript() {
  const fs::path dist = MEMORY_WEB_DIST;
  const std::string text = read_file(dist / ".vite" / "manifest.json");
  const auto manifest = corvalen::json::parse(text);
  if (text.empty() || !manifest || !manifest->is_object()) {
    std::printf("main page JavaScript at start: no build manifest in %s/.vite\n", MEMORY_WEB_DIST);
    return;
  }
  std::vector<std::string> files, seen;
  const std::string html = read_file(dist / "index.html");
  const std::regex classic(R"re(<script src="/([^"]+)">)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), classic);
       it != std::sregex_iterator(); ++it)
    files.push_back((*it)[1].str());
  static_chunks(*manifest, "index.html", files, seen);
  // The entry imports one page per window; every one but the overlay's is the
  // main window's (the bundler may merge it into a shared chunk and rename it).
  if (const auto* entry = manifest->find("index.html"))
    if (const auto* pages = entry->find("dynamicImports"); pages && pages->is_array())
      for (const auto& page : pages->as_array())
        if (page.is_string() && page.as_string().find("overlayPage") == std::string::npos)
          static_chunks(*manifest, page.as_string(), files, seen);
  std::size_t raw = 0, compressed = 0;
  for (const auto& name : files) {
    const std::string body = read_file(dist / name);
    raw += body.size();
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(body.size()) + 16);
    std::size_t size = out.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                              body.size(), reinterpret_cast<const std::uint8_t*>(body.data()),
                              &size, out.data()))
      compressed += size;
  }
  std::printf("main page JavaScript at start: %zu file(s), %.1f KB raw, %.1f KB Brotli\n",
              files.size(), static_cast<double>(raw) / 1024,
              static_cast<double>(compressed) / 1024);
}

// One kind of start: the program's first paint and usable moment, and the
// bare page's first paint, per round.
struct StartRounds {
  const char* name;
  std::vector<double> paint, usable, floor;
  // The build given as BENCH_MEMORY_BEFORE, in the same rounds.
  std::vector<double> before_paint, before_usable;
  int failures = 0;
};

// Alternating rounds of the program (until usable) and the bare page (until
// its first paint): on fresh folders, then as a returning user when a used
// state folder is given, the bare page then on a folder it used before.
std::vector<StartRounds> start_rounds(Display* display, const std::string& program,
                                      const std::string& bare, const std::string& before,
                                      const fs::path& base, int rounds, const char* returning) {
  std::vector<StartRounds> out{{"fresh start", {}, {}, {}, {}, {}}};
  if (returning) out.push_back({"returning user", {}, {}, {}, {}, {}});
  const auto note = [](StartRounds& kind, const Measured& m) {
    ++kind.failures;
    std::fprintf(stderr, "bench_memory: %s: %s", kind.name, m.failure.c_str());
  };
  for (int round = -1; round < rounds; ++round) {
    for (auto& kind : out) {
      const bool fresh = &kind == &out.front();
      const fs::path ours = base / ("s" + std::to_string(round + 1) + "-ours");
      const fs::path floor = base / ("s" + std::to_string(round + 1) + "-bare");
      if (!fresh) {
        fs::copy(returning, ours, fs::copy_options::recursive);
        // The bare page's own earlier start made this folder a used one.
        measure(display, bare, floor, std::chrono::seconds(0));
      }
      const Measured m = measure(display, program, ours, std::chrono::seconds(0), true);
      clear(ours);
      std::optional<Measured> b;
      if (!before.empty()) {
        if (!fresh) fs::copy(returning, ours, fs::copy_options::recursive);
        b = measure(display, before, ours, std::chrono::seconds(0), true);
        clear(ours);
        if (!b->sample) note(kind, *b);
      }
      const Measured f = measure(display, bare, floor, std::chrono::seconds(0));
      clear(floor);
      if (!m.sample) note(kind, m);
      if (!f.sample) note(kind, f);
      if (round < 0 || !f.sample) continue;
      if (b && b->sample) {
        kind.before_paint.push_back(b->sample->paint_ms);
        kind.before_usable.push_back(b->sample->usable_ms);
      }
      if (!m.sample) continue;
      kind.paint.push_back(m.sample->paint_ms);
      kind.usable.push_back(m.sample->usable_ms);
      kind.floor.push_back(f.sample->paint_ms);
    }
  }
  return out;
}

void report_starts(const std::vector<StartRounds>& starts, int rounds) {
  using corvalen::bench::figure;
  using corvalen::bench::report_goal;
  std::printf("start-up (median of up to %d rounds; ms from process start)\n", rounds);
  std::printf("  %-16s %12s %12s %18s\n", "", "first paint", "usable", "bare first paint");
  for (const auto& kind : starts)
    std::printf("  %-16s %12.0f %12.0f %18.0f%s\n", kind.name, median(kind.paint),
                median(kind.usable), median(kind.floor),
                kind.failures ? "  (some runs failed)" : "");
  // The build given as before, beside this one: the same rounds, the same
  // bare page's first paint as the floor.
  for (const auto& kind : starts) {
    if (kind.before_paint.empty() || kind.paint.empty()) continue;
    const double floor = median(kind.floor);
    std::printf(
        "  %s, before/after: first paint %.0f/%.0f ms (ratio %.3f/%.3f), "
        "usable %.0f/%.0f ms (ratio %.3f/%.3f)\n",
        kind.name, median(kind.before_paint), median(kind.paint), median(kind.before_paint) / floor,
        median(kind.paint) / floor, median(kind.before_usable), median(kind.usable),
        median(kind.before_usable) / floor, median(kind.usable) / floor);
  }
  for (const auto& kind : starts) {
    const std::string label = std::string("start-up, ") + kind.name + ": ";
    if (kind.paint.empty()) {
      report_goal(label + "rounds measured", "none", "at least one", false);
      continue;
    }
    const double floor = median(kind.floor);
    report_goal(label + "first paint ratio ours/floor", figure("%.3f", median(kind.paint) / floor),
                "<= 1.1", median(kind.paint) / floor <= 1.1);
    report_goal(label + "usable ratio ours/floor's first paint",
                figure("%.3f", median(kind.usable) / floor), "<= 1.3",
                median(kind.usable) / floor <= 1.3);
  }
  if (starts.size() < 2)
    std::printf(
        "start-up, returning user: not measured, no used state folder given "
        "(BENCH_MEMORY_RETURNING; bench/memory/returning.mjs makes one)\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const auto idle = std::chrono::seconds(argc > 2 ? std::max(0, std::atoi(argv[2])) : 20);
  const int start_rounds_wanted = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  // Always a display of our own, so nothing else on screen shares the server.
  const pid_t xvfb = start_xvfb();
  if (xvfb < 0) {
    std::fprintf(stderr, "bench_memory: Xvfb could not start\n");
    return 1;
  }
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "bench_memory: could not open the private display %s\n",
                 std::getenv("DISPLAY"));
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);
  char dir_template[] = "/tmp/corvalen-bench-memory-XXXXXX";
  const fs::path base = mkdtemp(dir_template);

  // BENCH_MEMORY_PROGRAM measures another build of the program (a copy kept
  // aside, to compare before and after while the build folder moves on).
  const char* program = std::getenv("BENCH_MEMORY_PROGRAM");
  std::vector<std::pair<const char*, std::string>> sides{
      {"corvalen-desktop", program && *program ? program : MEMORY_PROGRAM},
      {"bare WebKitGTK page", MEMORY_BARE}};
  const char* before_given = std::getenv("BENCH_MEMORY_BEFORE");
  const std::string before = before_given ? before_given : "";
  if (!before.empty()) sides.push_back({"before (given build)", before});
  std::vector<std::vector<Sample>> samples(sides.size());
  int failures = 0;
  // One warm-up round (file cache, fontconfig) without the idle wait, then
  // alternating rounds, each on a fresh state folder.
  for (int round = -1; round < rounds; ++round) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      const fs::path state = base / ("r" + std::to_string(round + 1) + "-" + std::to_string(s));
      const Measured m =
          measure(display, sides[s].second, state, round < 0 ? std::chrono::seconds(0) : idle);
      clear(state);
      if (!m.sample) {
        ++failures;
        std::fprintf(stderr, "bench_memory: round %d: %s", round + 1, m.failure.c_str());
        continue;
      }
      if (round >= 0) samples[s].push_back(*m.sample);
    }
  }
  const char* returning = std::getenv("BENCH_MEMORY_RETURNING");
  const auto starts =
      start_rounds(display, sides[0].second, sides[1].second, before, base, start_rounds_wanted,
                   returning && *returning ? returning : nullptr);
  XCloseDisplay(display);
  clear(base);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  if (std::any_of(samples.begin(), samples.end(), [](const auto& l) { return l.empty(); })) {
    std::fprintf(stderr, "bench_memory: no round reached the first paint on every side\n");
    return 1;
  }

  struct Row {
    double paint, pss, rss, uss, host, web, net, idle_pss, idle_rss;
  };
  std::vector<Row> rows;
  for (const auto& list : samples) {
    auto pick = [&](auto field) {
      std::vector<double> v;
      for (const auto& x : list) v.push_back(field(x));
      return median(v);
    };
    rows.push_back({pick([](const Sample& x) { return x.paint_ms; }),
                    pick([](const Sample& x) { return x.start.pss_mib; }),
                    pick([](const Sample& x) { return x.start.rss_mib; }),
                    pick([](const Sample& x) { return x.start.uss_mib; }),
                    pick([](const Sample& x) { return x.start.host_pss; }),
                    pick([](const Sample& x) { return x.start.web_pss; }),
                    pick([](const Sample& x) { return x.start.net_pss; }),
                    pick([](const Sample& x) { return x.idle.pss_mib; }),
                    pick([](const Sample& x) { return x.idle.rss_mib; })});
  }
  std::printf("memory (median of %zu/%zu rounds%s, idle %lld s; MiB, whole process tree)\n",
              samples[0].size(), samples[1].size(), failures ? ", some runs failed" : "",
              static_cast<long long>(idle.count()));
  std::printf("  %-22s %11s %8s %8s %8s %22s %9s %9s\n", "", "paint (ms)", "PSS", "RSS", "USS",
              "PSS host/web/network", "idle PSS", "idle RSS");
  for (std::size_t s = 0; s < sides.size(); ++s) {
    const Row& r = rows[s];
    char split[64];
    std::snprintf(split, sizeof split, "%.0f/%.0f/%.0f", r.host, r.web, r.net);
    std::printf("  %-22s %11.0f %8.1f %8.1f %8.1f %22s %9.1f %9.1f\n", sides[s].first, r.paint,
                r.pss, r.rss, r.uss, split, r.idle_pss, r.idle_rss);
  }
  const Row &ours = rows[0], &floor = rows[1];
  using corvalen::bench::figure;
  using corvalen::bench::report_goal;
  report_goal("memory: PSS ratio ours/floor after start-up", figure("%.3f", ours.pss / floor.pss),
              "<= 1.1", ours.pss / floor.pss <= 1.1);
  std::printf("memory: RSS ratio ours/floor after start-up = %.3f\n", ours.rss / floor.rss);
  // Private pages beside PSS: shared libraries other programs on the machine
  // map lower PSS, never USS.
  report_goal("memory: USS (private) ratio ours/floor after start-up",
              figure("%.3f", ours.uss / floor.uss), "<= 1.1", ours.uss / floor.uss <= 1.1);
  if (idle.count() > 0) {
    std::printf("memory: PSS ratio ours/floor after idle = %.3f\n", ours.idle_pss / floor.idle_pss);
    report_goal("memory: our PSS growth over the idle period",
                figure("%+.1f MiB", ours.idle_pss - ours.pss), "none (up to 1 MiB)",
                ours.idle_pss - ours.pss <= 1.0);
  }
  if (rows.size() > 2) {
    const Row& b = rows[2];
    std::printf("memory, before/after: PSS ratio %.3f/%.3f, USS ratio %.3f/%.3f\n",
                b.pss / floor.pss, ours.pss / floor.pss, b.uss / floor.uss, ours.uss / floor.uss);
  }
  print_start_javascript();
  report_starts(starts, start_rounds_wanted);
  return corvalen::bench::exit_status();
}
