#include "commands/returning_frame.hpp"

#include <corvalen/json/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "commands/first_frame.hpp"
#include "context/startup_trace.hpp"

namespace corvalen::desktop::commands {
namespace {

struct ReplayedAnswer {
  bool ok = false;
  std::string json;
};

// One page's HTML waiting for the frame's calls. The replies fill `replies`
// from whichever thread they come on; the outcome is settled on the main
// loop, once, by the last reply or by the ceiling, whichever is first.
struct FrameCheck : std::enable_shared_from_this<FrameCheck> {
  FirstFrame frame;
  std::string html;
  std::function<void(std::string)> answer;
  std::function<void(std::function<void()>)> to_main;

  std::mutex mutex;
  std::vector<std::optional<ReplayedAnswer>> replies;
  std::size_t waiting = 0;

  bool settled = false;  // main loop only

  void refuse(std::string_view why) {
    if (settled) return;
    settled = true;
    trace_startup("returning frame refused: " + std::string(why));
    answer(std::move(html));
  }

  void settle() {
    if (settled) return;
    std::vector<std::optional<ReplayedAnswer>> got;
    {
      const std::lock_guard lock(mutex);
      got = replies;
    }
    for (std::size_t i = 0; i < frame.calls.size(); ++i) {
      const auto& call = frame.calls[i];
      if (!got[i]) return refuse(call.command + " did not answer");
      if (!got[i]->ok) return refuse(call.command + " failed");
      auto now = json::parse(got[i]->json);
      if (!now || *now != call.answer) return refuse(call.command + " answers otherwise");
    }
    settled = true;
    trace_startup("returning frame served");
    answer(inject_first_frame(html, frame));
  }

  void arrived(std::size_t index, bool ok, std::string json) {
    bool last = false;
    {
      const std::lock_guard lock(mutex);
      if (replies[index]) return;
      replies[index] = ReplayedAnswer{ok, std::move(json)};
      last = --waiting == 0;
    }
    if (last) to_main([self = shared_from_this()] { self->settle(); });
  }
};

class CollectingReply final : public desktop::Reply {
 public:
  CollectingReply(std::shared_ptr<FrameCheck> check, std::size_t index)
      : check_(std::move(check)), index_(index) {}
  void send(bool ok, std::string json) override { check_->arrived(index_, ok, std::move(json)); }

 private:
  std::shared_ptr<FrameCheck> check_;
  std::size_t index_;
};

}  // namespace

void serve_returning_frame(const ReturningFrameServing& serving, std::string html,
                           std::function<void(std::string)> answer) {
  auto kept = load_first_frame(serving.state_dir);
  if (!kept) return answer(std::move(html));
  if (!*kept) {
    trace_startup("returning frame refused: " + kept->error().message);
    return answer(std::move(html));
  }

  auto check = std::make_shared<FrameCheck>();
  check->frame = std::move(**kept);
  check->html = std::move(html);
  check->answer = std::move(answer);
  check->to_main = serving.to_main;
  check->replies.resize(check->frame.calls.size());
  check->waiting = check->frame.calls.size();

  serving.after(serving.ceiling, [check] { check->refuse("no answers in time"); });
  for (std::size_t i = 0; i < check->frame.calls.size(); ++i) {
    const FrameCall& kept_call = check->frame.calls[i];
    CommandCall call{.name = kept_call.command,
                     .args = kept_call.args,
                     .window = "main",
                     .from_own_page = true,
                     .reply = std::make_shared<CollectingReply>(check, i)};
    if (!serving.dispatch(std::move(call))) {
      check->arrived(i, false, "\"no such command\"");
    }
  }
}

}  // namespace corvalen::desktop::commands
