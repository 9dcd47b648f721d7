/*
 * Turns shortcut text into modifier flags and the name of one X keysym. parse_accelerator cuts the
 * text at its plus signs, hands every part but the last to apply_modifier and the last to
 * key_name. Matching is done on trimmed, lower-cased parts, and the first part that does not fit
 * ends the parse with an Invalid error, so no partly filled shortcut is returned.
 */
#include "services/accelerator.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace corvalen::desktop::services {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into the caller's text, so it is valid only as long as that text. Blank
// text gives an empty view.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Sets the modifier a part names; false when it names none.
bool apply_modifier(const std::string& name, platform::Shortcut& shortcut) {
  // On this system "Command" and "Control" are the same key.
  if (name == "ctrl" || name == "control" || name == "cmd" || name == "command" ||
      name == "cmdorctrl" || name == "commandorcontrol") {
    shortcut.ctrl = true;
  } else if (name == "alt" || name == "option") {
    shortcut.alt = true;
  } else if (name == "shift") {
    shortcut.shift = true;
  } else if (name == "super" || name == "meta" || name == "win" || name == "windows") {
    shortcut.super = true;
  } else {
    return false;
  }
  return true;
}

// The keysym name of a key part, or nothing.
std::string key_name(std::string_view part) {
  static const std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"`", "grave"},        {"-", "minus"},      {"=", "equal"},     {"[", "bracketleft"},
      {"]", "bracketright"}, {"\\", "backslash"}, {";", "semicolon"}, {"'", "apostrophe"},
      {",", "comma"},        {".", "period"},     {"/", "slash"},     {"+", "plus"},
  };
  // The left side must be lower case, since it is compared with the lowered part. The right side
  // is an X keysym name, whose case matters: Page Up is "Prior", Page Down "Next".
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"space", "space"},
      {"tab", "Tab"},
      {"enter", "Return"},
      {"return", "Return"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"del", "Delete"},
      {"insert", "Insert"},
      {"ins", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Prior"},
      {"pagedown", "Next"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"arrowup", "Up"},
      {"arrowdown", "Down"},
      {"arrowleft", "Left"},
      {"arrowright", "Right"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"equal", "equal"},
      {"backquote", "grave"},
      {"printscreen", "Print"},
      {"scrolllock", "Scroll_Lock"},
      {"pause", "Pause"},
      {"numpadadd", "KP_Add"},
      {"numpadsubtract", "KP_Subtract"},
      {"numpadmultiply", "KP_Multiply"},
      {"numpaddivide", "KP_Divide"},
      {"numpaddecimal", "KP_Decimal"},
      {"numpadenter", "KP_Enter"},
  };
  // A letter is lowered and never implies Shift: "Alt+O" and "Alt+o" both give "o" with only alt
  // set. A single character that is no letter, digit or listed symbol fails here without reaching
  // the names.
  if (part.size() == 1) {
    const auto c = static_cast<unsigned char>(part.front());
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    if (std::isdigit(c)) return std::string(part);
    for (const auto& [symbol, name] : kSymbols) {
      if (part == symbol) return std::string(name);
    }
    return {};
  }
  const std::string name = lower(part);
  for (const auto& [text, keysym] : kNames) {
    if (name == text) return std::string(keysym);
  }
  // F1 … F24, Numpad0 … Numpad9, and the key-code forms KeyA and Digit1.
  const auto number = [](std::string_view digits, int low, int high) {
    // At most two plain digits get through, so stoi can neither throw nor overflow.
    if (digits.empty() || digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return -1;
    }
    const int n = std::stoi(std::string(digits));
    // A leading zero is refused, so "F01" is no key, while "F12" gives 12 and "F25" falls outside
    // the range.
    return n >= low && n <= high && !(digits.size() == 2 && digits[0] == '0') ? n : -1;
  };
  if (name.size() >= 2 && name[0] == 'f') {
    if (const int n = number(std::string_view(name).substr(1), 1, 24); n > 0) {
      return "F" + std::to_string(n);
    }
  }
  if (name.starts_with("numpad")) {
    // Zero is a valid digit here, hence the test against 0 where the function keys need more.
    // "Numpad7" gives "KP_7"; names such as "numpadadd" were already found in the table.
    if (const int n = number(std::string_view(name).substr(6), 0, 9); n >= 0) {
      return "KP_" + std::to_string(n);
    }
  }
  // The name is already lowered, so "KeyA" gives "a", the same result as the part "A".
  if (name.size() == 4 && name.starts_with("key") &&
      std::isalpha(static_cast<unsigned char>(name[3]))) {
    return std::string(1, name[3]);
  }
  if (name.size() == 6 && name.starts_with("digit") &&
      std::isdigit(static_cast<unsigned char>(name[5]))) {
    return std::string(1, name[5]);
  }
  return {};
}

}  // namespace

Result<platform::Shortcut> parse_accelerator(std::string_view text) {
  // Split on "+", where a "+" right after a separator (or alone) is the key.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is stored too. For "Ctrl++" the plus at 4
  // ends "Ctrl"; the one at 5 has nothing before it and is kept, so the end stores "+" as the key.
  // "Ctrl+" ends with an empty part, which is reported below as a missing key.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (text[i] == '+' && trim(text.substr(start, i - start)).size() > 0)) {
      parts.push_back(trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (parts.empty() || (parts.size() == 1 && parts.front().empty())) {
    return fail(ErrorCode::Invalid, "the shortcut is empty");
  }
  platform::Shortcut shortcut;
  // With a single part this loop does nothing, so "F9" passes without modifiers. A repeated
  // modifier only sets its flag again.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!apply_modifier(lower(parts[i]), shortcut)) {
      return fail(ErrorCode::Invalid, "\"" + std::string(parts[i]) + "\" is not a modifier");
    }
  }
  const std::string_view key = parts.back();
  if (key.empty()) return fail(ErrorCode::Invalid, "the shortcut has no key");
  // The probe is thrown away, so testing the key leaves the real flags alone. It gives
  // "Ctrl+Shift" its own message instead of "is not a key".
  if (platform::Shortcut probe; apply_modifier(lower(key), probe)) {
    return fail(ErrorCode::Invalid, "the shortcut has no key besides its modifiers");
  }
  shortcut.key = key_name(key);
  if (shortcut.key.empty())
    return fail(ErrorCode::Invalid, "\"" + std::string(key) + "\" is not a key");
  return shortcut;
}

}  // namespace corvalen::desktop::services
