/*
 * Loads JSON case files and looks up their members, turning an unreadable file or a missing key
 * into a recorded test failure and a null value.
 */
#pragma once

// Reads a case file of tests/fixtures/, which the page tests run too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "corvalen/json/json.hpp"

namespace fixture_file {

inline corvalen::json::Value read(std::string_view name) {
  const auto path =
      std::filesystem::path(CORVALEN_PROTOCOL_TESTS_DIR) / "../../../tests/fixtures" / name;
  // A file that does not open leaves the text empty, which then fails to parse below.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = corvalen::json::parse(text.str());
  if (!parsed) {
    ADD_FAILURE() << "unreadable " << path << ": " << parsed.error().message;
    return corvalen::json::Value();
  }
  return std::move(*parsed);
}

inline const corvalen::json::Value& member(const corvalen::json::Value& object,
                                           std::string_view key) {
  // Static because a reference to it is returned; a found member lives only as long as its object.
  static const corvalen::json::Value missing;
  const auto* found = object.find(key);
  if (!found) ADD_FAILURE() << "case file lacks \"" << key << "\"";
  return found ? *found : missing;
}

}  // namespace fixture_file
