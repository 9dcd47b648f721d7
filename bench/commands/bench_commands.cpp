// Commands on a channel of 100 000 messages, measured side by side in one run:
//
//  1. protocol_info's latency (from the call to its reply on the main thread)
//     while a delete, a search and 200 sends are under way, against the same
//     latency when nothing else runs: the disk commands run on the command
//     thread, so the main thread stays free. Limit: 3x.
//  2. one delete_message (the store's operation, its reply included: every
//     message left) against the raw SQLite statements it needs. Limit: 3x.
//
// Each figure is the median of its repetitions. Prints the ratios beside their
// limits and exits with 1 when one is over its limit.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <corvalen/messaging/database.hpp>
#include <corvalen/messaging/messages.hpp>
#include <corvalen/protocol/chat.hpp>
#include <corvalen/store/state_dir.hpp>

#include "commands/dispatcher.hpp"
#include "common/goal.hpp"
#include "shell/chosen_files.hpp"
#include "shell/command_thread.hpp"
#include "shell/host.hpp"
#include "shell/managed.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using corvalen::protocol::MessageInfo;
namespace desktop = corvalen::desktop;

constexpr int kMessages = 100'000;
constexpr int kSends = 200;
constexpr int kDeleteRepetitions = 9;
constexpr int kLatencySamples = 301;
constexpr double kLimit = 3.0;
// A page's calls come apart in time; so do the bench's.
constexpr std::chrono::microseconds kBetweenCalls{200};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string stamp(int i) {
  // One message a second from 2026-01-01; days stay within January to March.
  const long long day = i / 86400, rest = i % 86400;
  char text[40];
  std::snprintf(text, sizeof text, "2026-%02lld-%02lldT%02lld:%02lld:%02lldZ", day / 28 + 1,
                day % 28 + 1, rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

MessageInfo make_message(int i) {
  MessageInfo m;
  char id[32];
  std::snprintf(id, sizeof id, "msg_%07d", i);
  m.id = id;
  m.channel_id = "chn_0";
  m.author_id = "usr_" + std::to_string(i % 13);
  m.body = "message " + std::to_string(i) + " about the convoy route and fuel stops";
  if (i % 1000 == 0) m.body += " zephyr";
  m.sent_at = stamp(i);
  if (i % 10 == 0) m.reactions = {{"👍", {"usr_1", "usr_2"}}};
  if (i % 20 == 0)
    m.attachments = {{"att_" + std::to_string(i), "map.png", "image/png", 1234,
                      "attachments/att_" + std::to_string(i) + "_map.png"}};
  return m;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_commands: %s failed\n", what);
    std::exit(2);
  }
}

// A messaging store of one channel with kMessages messages, in `folder`.
void fill(const fs::path& folder) {
  auto db = corvalen::messaging::open_messaging_db(folder / "messages.json");
  check(db.has_value(), "opening the store");
  check(db->execute("BEGIN").has_value(), "BEGIN");
  check(db->execute("INSERT INTO channels VALUES('chn_0','wks','c0','t',NULL,0,'text','')")
            .has_value(),
        "the channel");
  for (int i = 0; i < kMessages; ++i)
    check(corvalen::messaging::insert_message_rows(*db, make_message(i)).has_value(), "a message");
  check(db->execute("COMMIT").has_value(), "COMMIT");
}

// ---- 2. one delete against its raw statements -------------------------------

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
}

// What a delete needs at the least: the message and what hangs on it read in
// one transaction with the three deletes, then every message left with its
// reactions and attachments, each table read once.
void raw_delete(const fs::path& database, const std::string& id) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
        "open");
  exec(db, "BEGIN IMMEDIATE");
  const char* statements[] = {
      "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages WHERE id=?1",
      "SELECT emoji,user_ids FROM reactions WHERE message_id=?1",
      "SELECT id,name,mime,size,path FROM attachments WHERE message_id=?1",
      "DELETE FROM reactions WHERE message_id=?1",
      "DELETE FROM attachments WHERE message_id=?1",
      "DELETE FROM messages WHERE id=?1",
  };
  for (const char* sql : statements) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK, sql);
    sqlite3_bind_text(stmt, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
  }
  exec(db, "COMMIT");
  const char* reads[] = {
      "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages ORDER BY "
      "sent_at, id",
      "SELECT message_id,emoji,user_ids FROM reactions",
      "SELECT id,name,mime,size,path,message_id FROM attachments",
  };
  std::size_t bytes = 0;
  for (const char* sql : reads) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK, sql);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    sqlite3_finalize(stmt);
  }
  check(bytes > 0, "reading what is left");
  sqlite3_close(db);
}

// ---- 1. a trivial command while disk commands run ---------------------------

// The host of the program as far as the dispatcher sees it: a main thread
// that runs posted tasks (here, the bench's own loop) and the real command
// thread.
class BenchHost final : public desktop::Host {
 public:
  explicit BenchHost(fs::path state) : state_(std::move(state)) {}

  void post_to_main(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      main_queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  void spawn(std::function<void()> task) override { commands_.post(std::move(task)); }
  void run_on_command_thread(std::function<void()> task) override {
    commands_.post(std::move(task));
  }
  void exit(int) override {}
  corvalen::Result<fs::path> state_dir() override { return state_; }
  desktop::Managed& managed() override { return managed_; }
  desktop::ChosenFiles& chosen_files() override { return chosen_; }
  void emit(std::string_view, std::string) override {}
  desktop::EventHub& event_hub() override { std::abort(); }
  desktop::platform::Desktop& desktop() override { std::abort(); }
  corvalen::bridge::BridgeService& bridge() override { std::abort(); }

  // Runs the main thread's tasks until `done` holds.
  void run_main_until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
      wake_.wait(lock, [&] { return !main_queue_.empty(); });
      auto task = std::move(main_queue_.front());
      main_queue_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

 private:
  fs::path state_;
  desktop::Managed managed_;
  desktop::ChosenFiles chosen_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> main_queue_;
  desktop::CommandThread commands_;  // last: joined first
};

// A reply the host hands back on the main thread, as the GTK host does.
class MainThreadReply final : public desktop::Reply {
 public:
  MainThreadReply(BenchHost& host, std::function<void(bool, std::string)> done)
      : host_(host), done_(std::move(done)) {}
  void send(bool ok, std::string json) override {
    host_.post_to_main(
        [done = done_, ok, json = std::move(json)]() mutable { done(ok, std::move(json)); });
  }

 private:
  BenchHost& host_;
  std::function<void(bool, std::string)> done_;
};

desktop::CommandCall make_call(BenchHost& host, std::string name, std::string args,
                               std::function<void(bool, std::string)> done) {
  auto value = corvalen::json::parse(args);
  check(value.has_value(), "arguments");
  return {std::move(name), std::move(*value), "main", true,
          std::make_shared<MainThreadReply>(host, std::move(done))};
}

// protocol_info from the call until its reply runs on the main thread.
double protocol_info_ms(BenchHost& host, desktop::commands::Dispatcher& dispatcher) {
  bool answered = false;
  const auto start = Clock::now();
  double ms = 0;
  dispatcher.dispatch(make_call(host, "protocol_info", "{}", [&](bool, std::string) {
    ms = ms_since(start);
    answered = true;
  }));
  host.run_main_until([&] { return answered; });
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  // "delete" measures only the delete, for a profiler.
  const bool only_delete = argc > 1 && std::string(argv[1]) == "delete";
  std::string pattern = (fs::temp_directory_path() / "corvalen-bench-commands-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  std::printf("filling a channel of %d messages...\n", kMessages);

  // ---- 2: delete -------------------------------------------------------------
  const fs::path ours = root / "ours", raw = root / "raw";
  fill(ours);
  fs::create_directories(raw);
  fs::copy_file(ours / "messaging.db", raw / "messaging.db");
  std::vector<double> ours_ms, raw_ms;
  for (int r = 0; r < kDeleteRepetitions; ++r) {
    char id[32];
    std::snprintf(id, sizeof id, "msg_%07d", 40 + r * 1000);  // with a reaction and a file
    auto start = Clock::now();
    auto left = corvalen::messaging::delete_stored_message(ours / "messages.json", ours, id);
    ours_ms.push_back(ms_since(start));
    check(left.has_value() && left->size() == static_cast<std::size_t>(kMessages - r - 1),
          "delete_stored_message");
    start = Clock::now();
    raw_delete(raw / "messaging.db", id);
    raw_ms.push_back(ms_since(start));
  }
  const double delete_ours = median(ours_ms), delete_raw = median(raw_ms);
  const double delete_ratio = delete_ours / delete_raw;
  if (only_delete) {
    std::printf("delete: ours %.1f ms, raw %.1f ms, ratio %.2f\n", delete_ours, delete_raw,
                delete_ratio);
    return 0;
  }

  // ---- 1: latency under load -------------------------------------------------
  const fs::path state = root / "state";
  auto workspace = corvalen::store::workspace_dir(state);
  check(workspace.has_value(), "the workspace");
  fill(*workspace);
  BenchHost host(state);
  desktop::commands::Dispatcher dispatcher(host, desktop::commands::command_table());
  for (int i = 0; i < 20; ++i) protocol_info_ms(host, dispatcher);  // warm up

  std::vector<double> idle;
  for (int i = 0; i < kLatencySamples; ++i) {
    idle.push_back(protocol_info_ms(host, dispatcher));
    std::this_thread::sleep_for(kBetweenCalls);
  }

  int pending = 0;
  auto count_down = [&](bool ok, std::string) {
    check(ok, "a disk command under load");
    --pending;
  };
  const auto load_start = Clock::now();
  pending = 2 + kSends;
  dispatcher.dispatch(
      make_call(host, "delete_message", R"({"messageId":"msg_0050000"})", count_down));
  dispatcher.dispatch(make_call(host, "search_messages", R"({"query":"zephyr"})", count_down));
  for (int i = 0; i < kSends; ++i)
    dispatcher.dispatch(make_call(
        host, "send_message",
        R"({"channelId":"chn_0","body":"under load )" + std::to_string(i) + "\"}", count_down));
  std::vector<double> busy;
  while (pending > 0 || busy.size() < 25) {
    busy.push_back(protocol_info_ms(host, dispatcher));
    std::this_thread::sleep_for(kBetweenCalls);
  }
  const double load_ms = ms_since(load_start);
  host.run_main_until([&] { return pending == 0; });
  const double idle_ms = median(idle), busy_ms = median(busy);
  const double latency_ratio = busy_ms / idle_ms;

  // ---- 3: delete_message through the command table, one after another ------
  // From the call until the reply, every message left, runs on the main
  // thread. The first delete reads the list afresh and is not counted.
  auto delete_through_table = [&](int i) {
    char args[64];
    std::snprintf(args, sizeof args, R"({"messageId":"msg_%07d"})", i);
    bool answered = false;
    const auto start = Clock::now();
    double ms = 0;
    dispatcher.dispatch(make_call(host, "delete_message", args, [&](bool ok, std::string json) {
      ms = ms_since(start);
      check(ok && json.size() > 1'000'000, "delete_message through the command table");
      answered = true;
    }));
    host.run_main_until([&] { return answered; });
    return ms;
  };
  delete_through_table(60);
  std::vector<double> in_a_row_ms;
  for (int r = 1; r <= kDeleteRepetitions; ++r)
    in_a_row_ms.push_back(delete_through_table(60 + r * 1000));
  const double in_a_row = median(in_a_row_ms);

  using corvalen::bench::figure;
  const std::string limit = figure("ratio <= %.0f", kLimit);
  std::printf("\n");
  corvalen::bench::report_goal(
      "protocol_info while a delete, a search and " + std::to_string(kSends) + " sends ran (" +
          figure("%.0f", load_ms) + " ms of disk work)",
      figure("median %.4f ms", busy_ms) + " of " + std::to_string(busy.size()) +
          " calls under load, " + figure("%.4f ms idle", idle_ms) +
          figure(": ratio %.2f", latency_ratio),
      limit, latency_ratio <= kLimit);
  corvalen::bench::report_goal(
      "delete_message in a channel of " + std::to_string(kMessages) + " messages (median of " +
          std::to_string(kDeleteRepetitions) + ")",
      figure("ours %.1f ms", delete_ours) + figure(", raw SQLite statements %.1f ms", delete_raw) +
          figure(": ratio %.2f", delete_ratio),
      limit, delete_ratio <= kLimit);

  corvalen::bench::report_goal(
      "delete_message through the command table, one after another, until its reply (median "
      "of " +
          std::to_string(kDeleteRepetitions) + ")",
      figure("%.1f ms", in_a_row), "under 50 ms", in_a_row < 50);

  std::error_code ignored;
  fs::remove_all(root, ignored);
  return corvalen::bench::exit_status();
}
