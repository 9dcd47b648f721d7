/*
 * Pins down the text a report is hashed over and the hash itself. A changed expectation here means
 * that hashes stored with earlier approvals no longer match.
 */
#include <gtest/gtest.h>

#include "corvalen/report/payload_hash.hpp"

namespace corvalen::report {
namespace {

// FNV-1a starts from its offset basis and changes it once per byte, so with no bytes the basis
// comes back unchanged.
TEST(PayloadHash, EmptyTextIsTheOffsetBasis) {
  EXPECT_EQ(hash_hex(fnv1a64("")), "cbf29ce484222325");
}

TEST(PayloadHash, MinimalReportCanonicalTextAndHash) {
  const BugReport r{.title = "t", .what_happened = "w"};
  EXPECT_EQ(json::write_compact(to_value(r)),
            R"({"attachments":[],"contact":"","diagnostics":null,"events":[],"expected":"",)"
            R"("redactions":{},"screenshot":null,"screenshotUnavailable":false,"steps":"",)"
            R"("title":"t","whatHappened":"w"})");
  // Computed independently (Python) over the canonical text above.
  EXPECT_EQ(report_payload_hash(r), "0c00431a6fca904c");
}

// Objects are written with sorted keys at every depth, so both spellings of the diagnostics give
// one text. Lists keep their order, so swapping two events changes the hash.
TEST(PayloadHash, KeyOrderDoesNotMatterButListOrderDoes) {
  BugReport a{.title = "t", .what_happened = "w"};
  a.diagnostics = *json::parse(R"({"b":1,"a":{"y":2.5,"x":null}})");
  BugReport b = a;
  b.diagnostics = *json::parse(R"({"a":{"x":null,"y":2.5},"b":1})");
  EXPECT_EQ(report_payload_hash(a), report_payload_hash(b));

  a.events = {{"1", DiagEventKind::Error, "s", "c", "", ""},
              {"2", DiagEventKind::Error, "s", "c", "", ""}};
  b.events = {a.events[1], a.events[0]};
  EXPECT_NE(report_payload_hash(a), report_payload_hash(b));
}

// Whole floats keep ".0" so that they stay distinct from integers. The newline is escaped, while
// the slash, DEL and non-ASCII bytes are written as they are.
TEST(PayloadHash, EscapesAndFloats) {
  json::Value v = json::Value::object(
      {{"t", "a\nb\xc3\xa9/\x7f"}, {"f", json::Value::array({0.0, 1e16, 2.5e-7, 1234.5, -1.0})}});
  EXPECT_EQ(json::write_compact(v),
            "{\"f\":[0.0,1e+16,2.5e-7,1234.5,-1.0],\"t\":\"a\\nb\xc3\xa9/\x7f\"}");
}

}  // namespace
}  // namespace corvalen::report
