// A record written as a state file through the atomic write.
#include <gtest/gtest.h>

#include "corvalen/store/json_file.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;

struct Report {
  std::string title;
  std::vector<std::string> steps;
};

// Must come before the first use of Report as JSON; the order in the tuple is the order of the
// keys in the file.
template <>
struct corvalen::json::Record<Report> {
  static constexpr std::string_view name = "Report";
  static constexpr auto fields =
      std::tuple{required("title", &Report::title), required("steps", &Report::steps)};
};

TEST(AtomicWrite, ReportJsonIsPretty) {
  TempDir dir;
  ASSERT_TRUE(write_report_json(dir / "reports/r.json", Report{"t", {}}));
  // The empty list stays on one line as "[]", and no newline follows the closing brace.
  EXPECT_EQ(slurp(dir / "reports/r.json"), "{\n  \"title\": \"t\",\n  \"steps\": []\n}");
}
