#pragma once

// A record written as a whole state file, pretty (two-space indentation, no
// final line break), through the atomic write.

#include <filesystem>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::store {

template <class T>
Result<void> write_report_json(const std::filesystem::path& target, const T& record) {
  return base::atomic_write_file(target, json::to_pretty(record));
}

}  // namespace corvalen::store
