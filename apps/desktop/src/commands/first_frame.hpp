#pragma once
// The main window's first screen as the page last drew it, kept for the next
// start: its markup, what the small head script checks before it shows it
// (`look`, `gate`) and the host's answers that drew it (`calls`). The host
// puts it into the main page's HTML only when the same calls answer the same
// now, so the screen shown is the one the live page is about to draw.
#include <corvalen/json/value.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

struct FrameCall {
  std::string command;
  json::Value args;
  json::Value answer;
};

struct FirstFrame {
  std::string markup;
  json::Value look;
  json::Value gate;
  std::vector<FrameCall> calls;
};

inline constexpr std::size_t kMaxFrameMarkup = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxFrameCalls = 32;

// The commands a kept frame may name: reads only, since each is run again at
// the next start before the page is there.
bool frame_call_allowed(std::string_view command);

// The frame the page handed over, checked whole; the error says what is wrong.
Result<FirstFrame> read_first_frame(const json::Value& value);

// Whether the markup can be shown as it is, inside a wrapper element, before
// the page's code runs (its head script holds the user's input back then):
// its tags nest as written (so nothing ends up outside the wrapper), and it
// holds nothing that runs, loads a document or changes the page around it.
// Strict on purpose: markup a browser would take in some other shape is
// refused rather than guessed at.
bool markup_is_safe(std::string_view markup);

// The page's HTML with the frame in it: its look and gate as a JSON data block
// before the head script that shows it, its markup as the first child of the
// root, in a wrapper. Either place missing: the HTML as it is.
std::string inject_first_frame(std::string_view html, const FirstFrame& frame);

std::filesystem::path first_frame_path(const std::filesystem::path& state_dir);

// The kept frame, or the reason there is none to use (nullopt: no file).
std::optional<Result<FirstFrame>> load_first_frame(const std::filesystem::path& state_dir);

// Keeps the frame for the next start (null forgets it). A frame that does not
// check out is refused and the file is left as it was.
Result<void> keep_first_frame(json::Value frame, const StateDir& state_dir);

}  // namespace corvalen::desktop::commands
