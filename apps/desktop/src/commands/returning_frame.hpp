#pragma once
// The main page's HTML for a returning user: with the first screen kept at the
// last start in it, when the host's answers that drew it are still the
// answers now; as built otherwise.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <corvalen/json/json.hpp>

#include "shell/command_call.hpp"

namespace corvalen::desktop::commands {

struct ReturningFrameServing {
  std::filesystem::path state_dir;
  // Runs a call as the program runs a page's; false when no command has its
  // name. Its reply may come on any thread.
  std::function<bool(CommandCall)> dispatch;
  // Runs a task on the main loop, from any thread.
  std::function<void(std::function<void()>)> to_main;
  // Runs a task on the main loop once the time has passed.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
  // How long the page's HTML may wait for the answers: past it the page is
  // sent as built, and draws its first screen itself.
  std::chrono::milliseconds ceiling{500};
};

// Whether an answer now says what the page was told then: numbers by their
// value, as the page holds them (it writes a whole float back as an integer).
bool same_answer(const json::Value& now, const json::Value& then);

// A check of the kept frame: its calls run again as the main window's page,
// and whether every one answers as it did. Begun ahead of the page's request
// (at start, while the web process comes up), its outcome is in by the time
// the page asks. Null when no frame is kept.
class ReturningFrameCheck;
std::shared_ptr<ReturningFrameCheck> begin_returning_frame_check(
    const ReturningFrameServing& serving);

// Answers `html` through `answer`, once and on the main loop: with the frame in
// it when the check holds, as built when it does not or when no answer is in
// by the ceiling. A null check answers the page as built at once.
void serve_checked_frame(const std::shared_ptr<ReturningFrameCheck>& check,
                         const ReturningFrameServing& serving, std::string html,
                         std::function<void(std::string)> answer);

// Answers `html` through `answer`, exactly once and on the main loop (at once
// when no frame is kept): with the kept frame in it when every one of its calls,
// run again as the main window's page, resolves to the answer kept with it.
void serve_returning_frame(const ReturningFrameServing& serving, std::string html,
                           std::function<void(std::string)> answer);

}  // namespace corvalen::desktop::commands
