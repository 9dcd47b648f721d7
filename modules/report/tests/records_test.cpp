/*
 * Pins down how report records are read from and written to JSON. There are two ways in, from a
 * parsed value and straight from text, and they differ in the order in which errors are found and
 * in how repeated keys are treated. There are also two ways out: records written directly keep the
 * order of their fields, while those turned into a value first come out with sorted keys. The
 * error texts are compared word for word.
 */
#include <gtest/gtest.h>

#include "corvalen/report/records.hpp"

namespace corvalen::report {
namespace {

// Parses the text first and then converts the value, so syntax errors cannot be confused with the
// conversion errors under test. Returns "ok" when the record is accepted.
template <class T>
std::string value_error(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto r = json::from_value<T>(*value);
  return r ? "ok" : r.error().message;
}

template <class T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (r) return "ok";
  const auto& m = r.error().message;
  // Drops the position at the end of the message so that the cases need not count columns. Without
  // a position, find returns npos and the whole message is kept.
  return m.substr(0, m.find(" at line"));
}

// Only title and whatHappened are required. The other nine members take defaults and are still
// written out, so the text does not depend on which of them were given.
TEST(ReportRecords, MinimalReportTakesDefaultsAndWritesAllElevenMembers) {
  auto r = json::from_value<BugReport>(*json::parse(R"({"title":"t","whatHappened":"w"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (BugReport{.title = "t", .what_happened = "w"}));
  // Direct writing follows the field order, with title first; the sorted order used for hashing
  // would start with attachments.
  EXPECT_EQ(json::to_compact(*r),
            R"({"title":"t","whatHappened":"w","expected":"","steps":"","contact":"",)"
            R"("diagnostics":null,"attachments":[],"events":[],"screenshot":null,)"
            R"("redactions":{},"screenshotUnavailable":false})");
  // The positional form with only the required members reads the same.
  EXPECT_EQ(json::from_value<BugReport>(*json::parse(R"(["t","w"])")), *r);
}

// Covers names with the wrong case, null where a string is needed, arrays that are too short or
// too long, and errors inside nested records. Null is refused even for a field with a default, as
// the default applies only when the key is absent. The redaction count 4294967296 is one more than
// a u32 can hold. Unknown keys are ignored.
TEST(ReportRecords, ValueFormMessages) {
  struct Case {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {R"({"Title":"t","whatHappened":"w"})", "missing field `title`"},
      {R"({"title":null,"whatHappened":"w"})", "invalid type: null, expected a string"},
      {R"({"title":"t","whatHappened":"w","expected":null})",
       "invalid type: null, expected a string"},
      // ascending key order: title is reported before whatHappened
      {R"({"whatHappened":1,"title":null})", "invalid type: null, expected a string"},
      {R"(["t"])", "invalid length 1, expected struct BugReport with 11 elements"},
      {R"(["t","w","","","",null,[],[],null,{},false,1])",
       "invalid length 12, expected fewer elements in array"},
      {R"("t")", R"(invalid type: string "t", expected struct BugReport)"},
      {R"({"title":"t","whatHappened":"w","screenshot":{"surface":"Overlay","included":true}})",
       "missing field `capturedAt`"},
      {R"({"title":"t","whatHappened":"w","redactions":{"key":4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"title":"t","whatHappened":"w","screenshot":null,"unknown":{"x":[1]}})", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<BugReport>(c.json), c.message) << c.json;
}

// The largest byte count accepted is 18446744073709551615, the top of the u64 range; negative,
// fractional and quoted numbers are refused. The kind can be a plain string or an object with
// exactly one key, and its name must match in case.
TEST(ReportRecords, AttachmentBytesAndKinds) {
  struct Case {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {R"({"id":"a","kind":"logs","label":"l","bytes":18446744073709551615})", "ok"},
      {R"({"id":"a","kind":"logs","label":"l","bytes":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"id":"a","kind":"logs","label":"l","bytes":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"id":"a","kind":"logs","label":"l","bytes":"12"})",
       R"(invalid type: string "12", expected u64)"},
      {R"({"id":"a","kind":"Logs","label":"l","bytes":1})",
       "unknown variant `Logs`, expected one of `logs`, `diagnostics`, `screenshot`"},
      {R"({"id":"a","kind":{"logs":null},"label":"l","bytes":1})", "ok"},
      {R"({"id":"a","kind":{},"label":"l","bytes":1})",
       "invalid value: map, expected map with a single key"},
      {R"({"id":"a","kind":3,"label":"l","bytes":1})",
       "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<ReportAttachment>(c.json), c.message) << c.json;

  // The object form is read once more to show that it gives the same kind as the string and that
  // redacted and content fall back to their defaults.
  auto a = json::from_value<ReportAttachment>(
      *json::parse(R"({"id":"a","kind":{"logs":null},"label":"l","bytes":3})"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, AttachmentKind::Logs);
  EXPECT_FALSE(a->redacted);
  EXPECT_EQ(a->content, "");
}

TEST(ReportRecords, TextFormReportsInDocumentOrderAndRefusesRepeats) {
  // From text, the first bad member in the document is reported, so whatHappened fails before
  // title. The same input read as a value complains about the null title, as its keys are visited
  // in ascending order.
  EXPECT_EQ(text_error<BugReport>(R"({"whatHappened":1,"title":null})"),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(text_error<BugReport>(R"({"title":"a","title":"a","whatHappened":"w"})"),
            "duplicate field `title`");
  // A repeated redactions key: the later count wins.
  auto r = json::from_text<BugReport>(
      R"({"title":"t","whatHappened":"w","redactions":{"key":1,"key":2}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->redactions.at("key"), 2u);
}

// Each of these records is given only its required members, to show which ones may be absent and
// what they then hold.
TEST(ReportRecords, DefaultsOfReceiptEventAndEnvelope) {
  auto receipt = json::from_value<ReportReceipt>(
      *json::parse(R"({"reportId":"r","receivedAt":"t","submissionId":"s"})"));
  ASSERT_TRUE(receipt);
  EXPECT_FALSE(receipt->owner_notified);
  auto event = json::from_value<DiagEvent>(
      *json::parse(R"({"at":"t","kind":"error","subsystem":"s","code":"c"})"));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->correlation_id, "");
  EXPECT_EQ(event->detail, "");
  auto envelope = json::from_value<ReportEnvelope>(*json::parse(
      R"({"submissionId":"s","payloadHash":"h","sentAt":"t","report":{"title":"t","whatHappened":"w"}})"));
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->client, "");
  EXPECT_EQ(value_error<ReportEnvelope>(R"({"submissionId":"s","payloadHash":"h","sentAt":"t"})"),
            "missing field `report`");
  // The defaulted client comes before the required report, so the array form
  // needs all five; the count names the position of the missing field.
  EXPECT_EQ(value_error<ReportEnvelope>(R"(["s","h","t"])"),
            "invalid length 4, expected struct ReportEnvelope with 5 elements");
}

TEST(ReportRecords, EnvelopeRecordOrderAndValueOrder) {
  ReportEnvelope e{"s", "h", "t", "c", BugReport{.title = "x", .what_happened = "y"}};
  // Keys are ordered by byte value, so the capital "Z" comes before "b" although it was listed
  // second.
  e.report.redactions = {{"b", 1}, {"Z", 2}};
  const std::string compact = json::to_compact(e);
  EXPECT_TRUE(compact.starts_with(R"({"submissionId":"s","payloadHash":"h","sentAt":"t",)"
                                  R"("client":"c","report":{"title":"x")"))
      << compact;
  EXPECT_NE(compact.find(R"("redactions":{"Z":2,"b":1})"), std::string::npos);
  // As a value the same envelope starts with client and ends with submissionId, and the report
  // inside it is sorted too, so attachments replaces title at its start.
  const std::string from_value = json::write_compact(to_value(e));
  EXPECT_TRUE(from_value.starts_with(R"({"client":"c","payloadHash":"h","report":{"attachments":)"))
      << from_value;
  EXPECT_TRUE(from_value.ends_with(R"(},"sentAt":"t","submissionId":"s"})")) << from_value;
}

}  // namespace
}  // namespace corvalen::report
