/*
 * Decides whether the page may open with the kept first screen, by running that screen's calls
 * again and comparing the answers. begin_returning_frame_check dispatches the calls with replies
 * that know their index; arrived() fills the slots under a mutex, and the last one posts settle()
 * to the main loop. The page comes in separately through serve_checked_frame, and send_page()
 * answers it once both page and outcome are there, in either order. Outcome, page and callback
 * belong to the main loop and so have no lock.
 */
#include "commands/returning_frame.hpp"

#include <corvalen/json/json.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "commands/first_frame.hpp"
#include "context/startup_trace.hpp"

namespace corvalen::desktop::commands {
namespace {

// Needs a number, as the default branch reads a float. Whole numbers above 2^53 are rounded as in
// the page: 9007199254740993 becomes 9007199254740992.
double number_of(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::Unsigned:
      return static_cast<double>(v.as_unsigned());
    case json::Value::Kind::Negative:
      return static_cast<double>(v.as_negative());
    default:
      return v.as_float();
  }
}

}  // namespace

bool same_answer(const json::Value& a, const json::Value& b) {
  // Must come before the kind test: an unsigned 3 and a float 3.0 differ in kind but both become
  // 3.0 here and match.
  if (a.is_number() && b.is_number()) return number_of(a) == number_of(b);
  if (a.kind() != b.kind()) return false;
  if (a.is_array()) {
    const auto &x = a.as_array(), &y = b.as_array();
    // Recurses instead of using ==, so that numbers deep inside are compared by value too. Arrays
    // of different lengths are unequal.
    return std::ranges::equal(x, y, same_answer);
  }
  if (a.is_object()) {
    const auto &x = a.as_object(), &y = b.as_object();
    return std::ranges::equal(x, y, [](const auto& m, const auto& n) {
      return m.first == n.first && same_answer(m.second, n.second);
    });
  }
  return a == b;
}

// The kept frame's calls run again, and what they say. The replies fill
// `replies` from whichever thread they come on; the outcome is settled on the
// main loop, once: by the last reply, or by the page's ceiling if the page
// asks first and the replies are late.
class ReturningFrameCheck : public std::enable_shared_from_this<ReturningFrameCheck> {
 public:
  struct ReplayedAnswer {
    bool ok = false;
    std::string json;
  };

  // The position of a call in `frame.calls` is also its index in `replies`.
  FirstFrame frame;
  std::function<void(std::function<void()>)> to_main;

  // Guards `replies` and `waiting`, the two members that reply threads share.
  std::mutex mutex;
  std::vector<std::optional<ReplayedAnswer>> replies;
  std::size_t waiting = 0;

  // Main loop only from here.
  enum class Outcome { Checking, Holds, Refused };
  Outcome outcome = Outcome::Checking;
  // The page waiting for the outcome, once it has asked.
  std::string html;
  // Empty before the page asks and again once it is answered, which is how send_page() knows
  // whether there is anyone to answer.
  std::function<void(std::string)> answer;

  // The first decision stands. A ceiling that fires after the replies were settled, or replies
  // settled after the ceiling, end at the first line.
  void decide(Outcome what, std::string_view why = {}) {
    if (outcome != Outcome::Checking) return;
    outcome = what;
    trace_startup(what == Outcome::Holds ? std::string("returning frame served")
                                         : "returning frame refused: " + std::string(why));
    send_page();
  }

  void send_page() {
    if (!answer || outcome == Outcome::Checking) return;
    // Emptied before it is called, so a second pass through here finds nothing to answer.
    auto page = std::exchange(answer, nullptr);
    page(outcome == Outcome::Holds ? inject_first_frame(html, frame) : std::move(html));
  }

  void settle() {
    std::vector<std::optional<ReplayedAnswer>> got;
    {
      const std::lock_guard lock(mutex);
      // Copied so that parsing, comparing and the page's callback run without holding the lock.
      got = replies;
    }
    for (std::size_t i = 0; i < frame.calls.size(); ++i) {
      const auto& call = frame.calls[i];
      if (!got[i]) return decide(Outcome::Refused, call.command + " did not answer");
      if (!got[i]->ok) return decide(Outcome::Refused, call.command + " failed");
      auto now = json::parse(got[i]->json);
      if (!now || !same_answer(*now, call.answer))
        return decide(Outcome::Refused, call.command + " answers otherwise");
    }
    decide(Outcome::Holds);
  }

  void arrived(std::size_t index, bool ok, std::string json) {
    bool last = false;
    {
      const std::lock_guard lock(mutex);
      // A repeated reply must not count. With two calls, call 0 answering twice would take
      // `waiting` from 2 to 0 while slot 1 is still empty.
      if (replies[index]) return;
      replies[index] = ReplayedAnswer{ok, std::move(json)};
      last = --waiting == 0;
    }
    // Posted after the lock is released, since settle() takes the same mutex and would deadlock if
    // to_main ran it at once. The captured pointer keeps the check alive until the task runs.
    if (last) to_main([self = shared_from_this()] { self->settle(); });
  }
};

namespace {

// Carries one call's answer to its slot and shares ownership of the check, which therefore
// outlives a slow reply.
class CollectingReply final : public desktop::Reply {
 public:
  CollectingReply(std::shared_ptr<ReturningFrameCheck> check, std::size_t index)
      : check_(std::move(check)), index_(index) {}
  void send(bool ok, std::string json) override { check_->arrived(index_, ok, std::move(json)); }

 private:
  std::shared_ptr<ReturningFrameCheck> check_;
  std::size_t index_;
};

}  // namespace

std::shared_ptr<ReturningFrameCheck> begin_returning_frame_check(
    const ReturningFrameServing& serving) {
  auto kept = load_first_frame(serving.state_dir);
  // No kept frame is the ordinary case and leaves no trace; one that fails to load is traced. Both
  // give null, so the page goes out as built.
  if (!kept) return nullptr;
  if (!*kept) {
    trace_startup("returning frame refused: " + kept->error().message);
    return nullptr;
  }

  auto check = std::make_shared<ReturningFrameCheck>();
  check->frame = std::move(**kept);
  check->to_main = serving.to_main;
  // Slots and count are complete before the first dispatch, because a reply may arrive while the
  // loop below is still running.
  check->replies.resize(check->frame.calls.size());
  check->waiting = check->frame.calls.size();
  for (std::size_t i = 0; i < check->frame.calls.size(); ++i) {
    const FrameCall& kept_call = check->frame.calls[i];
    CommandCall call{.name = kept_call.command,
                     .args = kept_call.args,
                     .window = "main",
                     .from_own_page = true,
                     .reply = std::make_shared<CollectingReply>(check, i)};
    // Without this entry an unknown command could leave `waiting` above zero, and the page would
    // sit out the whole ceiling.
    if (!serving.dispatch(std::move(call))) {
      check->arrived(i, false, "\"no such command\"");
    }
  }
  return check;
}

void serve_checked_frame(const std::shared_ptr<ReturningFrameCheck>& check,
                         const ReturningFrameServing& serving, std::string html,
                         std::function<void(std::string)> answer) {
  if (!check) return answer(std::move(html));
  check->html = std::move(html);
  check->answer = std::move(answer);
  // The check may have finished before the page asked; it is then answered now and no timer is
  // started.
  if (check->outcome != ReturningFrameCheck::Outcome::Checking) return check->send_page();
  // The ceiling runs from the page's request, not from the start of the check. The timer is not
  // cancelled: if the outcome is in by then, decide() does nothing.
  serving.after(serving.ceiling, [check] {
    check->decide(ReturningFrameCheck::Outcome::Refused, "no answers in time");
  });
}

void serve_returning_frame(const ReturningFrameServing& serving, std::string html,
                           std::function<void(std::string)> answer) {
  serve_checked_frame(begin_returning_frame_check(serving), serving, std::move(html),
                      std::move(answer));
}

}  // namespace corvalen::desktop::commands
