/*
 * Compares the caller's list of executable names with the names of the running processes, without
 * regard to ASCII case. The process table is built by the first check that needs it, refreshed by
 * each later one and dropped by stop(), all under one mutex. An exception during a check is passed
 * on and leaves the detection broken, so later checks with an acceptable name fail.
 */
#include "overlay/games.hpp"

#include <corvalen/protocol/unicode.hpp>

#include <algorithm>
#include <chrono>
#include <limits>

namespace corvalen::desktop::overlay {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> accept_exe_name(std::string_view text) {
  const std::string_view trimmed = protocol::trim_white_space(text);
  if (trimmed.size() < 5 || trimmed.size() > 64) return std::nullopt;
  std::string lower = ascii_lower(trimmed);
  if (!lower.ends_with(".exe")) return std::nullopt;
  if (lower.find_first_of("/:\\") != std::string::npos) return std::nullopt;
  return lower;
}

Result<GamesRunning> GameDetection::running(const std::vector<std::string>& exes) {
  std::vector<std::string> wanted;
  // The limit counts entries looked at, not names accepted: a rejected name among the first 32
  // still uses up a place.
  for (std::size_t i = 0; i < exes.size() && i < kMaxGameNames; ++i) {
    if (auto name = accept_exe_name(exes[i])) wanted.push_back(std::move(*name));
  }
  if (wanted.empty()) return GamesRunning{};
  // Taken before the lock, so the reported time includes waiting for another check to finish.
  const auto began = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  if (broken_) return fail(ErrorCode::Unavailable, std::string(kDetectionUnavailable));
  GamesRunning out;
  try {
    if (!table_) table_ = factory_();
    table_->refresh();
    for (const std::string& process : table_->names()) {
      std::string name = ascii_lower(process);
      // Two processes "Game.exe" and "GAME.EXE" give a single "game.exe".
      if (std::find(wanted.begin(), wanted.end(), name) != wanted.end() &&
          std::find(out.running.begin(), out.running.end(), name) == out.running.end()) {
        out.running.push_back(std::move(name));
      }
    }
  } catch (...) {
    broken_ = true;
    throw;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - began)
                           .count();
  out.elapsed_us = elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
  return out;
}

void GameDetection::stop() {
  std::lock_guard lock(mutex_);
  if (!broken_) table_.reset();
}

}  // namespace corvalen::desktop::overlay
