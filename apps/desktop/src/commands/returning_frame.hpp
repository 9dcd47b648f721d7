#pragma once
// The main page's HTML for a returning user: with the first screen kept at the
// last start in it, when the host's answers that drew it are still the
// answers now; as built otherwise.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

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

// Answers `html` through `answer`, exactly once and on the main loop (at once
// when no frame is kept): with the kept frame in it when every one of its calls,
// run again as the main window's page, resolves to the answer kept with it.
void serve_returning_frame(const ReturningFrameServing& serving, std::string html,
                           std::function<void(std::string)> answer);

}  // namespace corvalen::desktop::commands
