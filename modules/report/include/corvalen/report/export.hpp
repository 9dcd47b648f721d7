#pragma once

// The export document: one stored draft as a self-contained JSON object that
// the user can hand on by other means. Objects are in byte order of their keys
// at every depth; attempts and the last error are not part of it.

#include <string>

#include "corvalen/json/value.hpp"
#include "corvalen/report/stored_report.hpp"

namespace corvalen::report {

inline constexpr std::uint64_t kExportFormatVersion = 1;

json::Value export_report(const StoredReport& record, std::string exported, std::string client);

}  // namespace corvalen::report
