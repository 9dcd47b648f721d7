// Records declared by field tables, read from text and from parsed values in both
// forms, and written back.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace json = corvalen::json;

namespace {

// The enumerators stand in the same order as the names in Enum<Shade>: System has the value 2, and
// "system" is at index 2.
enum class Shade { Dark, Light, System };

// Between them the fields cover the reading rules: level has the narrow range 0 to 255, position
// is signed, note may be null, tags and tokens are containers, and extra holds a JSON value as it
// is. The defaulted operator== compares all of them, so one EXPECT_EQ checks a whole record.
struct Item {
  std::string id;
  std::string label;
  std::optional<std::string> note;
  std::int64_t position = 0;
  std::string kind;
  std::vector<std::string> tags;
  std::uint8_t level = 0;
  double weight = 0;
  bool on = false;
  std::map<std::string, std::string> tokens;
  json::Value extra;

  friend bool operator==(const Item&, const Item&) = default;
};

}  // namespace

// The names are matched exactly, so "Dark" is refused, and they are listed in this order in the
// unknown variant message.
template <>
struct corvalen::json::Enum<Shade> {
  static constexpr std::string_view name = "Shade";
  static constexpr std::array<std::string_view, 3> variants{"dark", "light", "system"};
};

// The order of the table matters in three ways: it is the order members are written in, the
// position of each field in the array form, and the order in which missing required fields are
// noticed. Adding a field also changes the "11 elements" in the expected messages below.
template <>
struct corvalen::json::Record<Item> {
  static constexpr std::string_view name = "Item";
  static constexpr auto fields = std::tuple{
      required("id", &Item::id),
      required("label", &Item::label),
      optional("note", &Item::note),
      defaulted("position", &Item::position),
      defaulted("kind", &Item::kind, [] { return std::string("text"); }),
      defaulted("tags", &Item::tags),
      defaulted("level", &Item::level),
      defaulted("weight", &Item::weight),
      defaulted("on", &Item::on),
      defaulted("tokens", &Item::tokens),
      defaulted("extra", &Item::extra),
  };
};

namespace {

// A successful read gives "<read>", which no error message looks like, so an input that is wrongly
// accepted shows up as a plain mismatch.
std::string text_error(std::string_view text) {
  auto r = json::from_text<Item>(text);
  return r ? "<read>" : r.error().message;
}

// Takes the longer way, text to Value to Item. A syntax error is wrapped in its own marker so that
// it cannot pass for an error of the record reader.
std::string value_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "<unparsable: " + v.error().message + ">";
  auto r = json::from_value<Item>(*v);
  return r ? "<read>" : r.error().message;
}

TEST(JsonRecord, MissingMembersTakeTheirDefaultsAndAllAreWritten) {
  // The label comes before the id and an unknown nested member follows, yet the output below has
  // table order and no trace of the unknown member.
  auto item = json::from_text<Item>(R"({"label":"L","id":"a","unknown":{"x":[1,{"y":null}]}})");
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(item->kind, "text");
  EXPECT_FALSE(item->note);
  EXPECT_EQ(json::to_compact(*item),
            R"({"id":"a","label":"L","note":null,"position":0,"kind":"text","tags":[],"level":0,)"
            R"("weight":0.0,"on":false,"tokens":{},"extra":null})");
  // An explicit null and an absent note must give equal records.
  auto null_note = json::from_text<Item>(R"({"id":"a","label":"L","note":null})");
  EXPECT_EQ(*null_note, *item);
}

// Runs each input through both readers. They must agree on the message, and only the text reader
// can add a position.
TEST(JsonRecord, ReadingFailuresFromTextAndFromValues) {
  struct Case {
    std::string input;
    std::string from_text;   // with the position
    std::string from_value;  // the same text without it
  };
  // Columns count the bytes consumed. A scalar is reported at its last byte: in {"id":5} the 5 is
  // byte 7. An array or object of the wrong type is reported at the byte before its bracket, as it
  // has only been looked at: in "tags":["x",{}] that is the comma at 34. A missing field is
  // reported just before the closing brace: {"position":1} has 14 bytes and gives 13. In the array
  // form, the length in the message is the number of elements present, so ["a"] gives 1.
  const Case cases[] = {
      {R"({})", "missing field `id` at line 1 column 1", "missing field `id`"},
      {R"({"position":1})", "missing field `id` at line 1 column 13", "missing field `id`"},
      {R"({"label":"x"})", "missing field `id` at line 1 column 12", "missing field `id`"},
      {R"({"id":5})", "invalid type: integer `5`, expected a string at line 1 column 7",
       "invalid type: integer `5`, expected a string"},
      {R"({"id":null,"label":"x"})", "invalid type: null, expected a string at line 1 column 10",
       "invalid type: null, expected a string"},
      {R"({"id":"a","label":"b","position":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 36",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"a","label":"b","position":"3"})",
       "invalid type: string \"3\", expected i64 at line 1 column 36",
       "invalid type: string \"3\", expected i64"},
      {R"({"id":"a","label":"b","position":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 52",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"a","label":"b","level":256})",
       "invalid value: integer `256`, expected u8 at line 1 column 33",
       "invalid value: integer `256`, expected u8"},
      {R"({"id":"a","label":"b","level":-1})",
       "invalid value: integer `-1`, expected u8 at line 1 column 32",
       "invalid value: integer `-1`, expected u8"},
      {R"({"id":"a","label":"b","level":1e2})",
       "invalid type: floating point `100.0`, expected u8 at line 1 column 33",
       "invalid type: floating point `100.0`, expected u8"},
      {R"({"id":"a","label":"b","tags":null})",
       "invalid type: null, expected a sequence at line 1 column 33",
       "invalid type: null, expected a sequence"},
      {R"({"id":"a","label":"b","tags":["x",{}]})",
       "invalid type: map, expected a string at line 1 column 34",
       "invalid type: map, expected a string"},
      {R"({"id":"a","label":"b","on":0})",
       "invalid type: integer `0`, expected a boolean at line 1 column 28",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"id":"a","label":"b","tokens":[]})",
       "invalid type: sequence, expected a map at line 1 column 31",
       "invalid type: sequence, expected a map"},
      {R"({"id":"a","label":"b","weight":true})",
       "invalid type: boolean `true`, expected f64 at line 1 column 35",
       "invalid type: boolean `true`, expected f64"},
      {R"("x")", "invalid type: string \"x\", expected struct Item at line 1 column 3",
       "invalid type: string \"x\", expected struct Item"},
      {R"(7)", "invalid type: integer `7`, expected struct Item at line 1 column 1",
       "invalid type: integer `7`, expected struct Item"},
      {R"(["a"])", "invalid length 1, expected struct Item with 11 elements at line 1 column 4",
       "invalid length 1, expected struct Item with 11 elements"},
      {R"([])", "invalid length 0, expected struct Item with 11 elements at line 1 column 1",
       "invalid length 0, expected struct Item with 11 elements"},
      {R"([5])", "invalid type: integer `5`, expected a string at line 1 column 2",
       "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error(c.input), c.from_text) << c.input;
    EXPECT_EQ(value_error(c.input), c.from_value) << c.input;
  }
}

// Only the text reader is tested, since json::parse merges repeated keys before a record reader
// could see them.
TEST(JsonRecord, RepeatedKnownKeyFailsAtItsSecondOccurrenceBeforeItsValue) {
  EXPECT_EQ(text_error(R"({"id":"a","id":"a","label":"b"})"),
            "duplicate field `id` at line 1 column 14");
  // The text stops where the second value should begin. Getting the duplicate error instead of an
  // end of input error proves the key is checked first. The first note was null, so a null counts
  // as having been given.
  EXPECT_EQ(text_error(R"({"note":null,"note":)"), "duplicate field `note` at line 1 column 19");
  // Unknown keys are not tracked, so x may repeat.
  EXPECT_EQ(text_error(R"({"x":1,"x":2,"id":"a","label":"b"})"), "<read>");
}

TEST(JsonRecord, UnknownMembersAreSkippedAtAnyDepthButMustBeWellFormed) {
  // 500 levels are far beyond the 127 that json::parse accepts, so skipping must not apply that
  // limit.
  std::string deep = std::string(500, '[') + std::string(500, ']');
  EXPECT_EQ(text_error(R"({"id":"a","label":"b","deep":)" + deep + "}"), "<read>");
  // A skipped value still has its syntax checked: the brace at byte 23 follows a comma inside the
  // list.
  EXPECT_EQ(text_error(R"({"id":"a","skip":[1,2,}],"label":"b"})"),
            "trailing comma at line 1 column 23");
  EXPECT_EQ(text_error(R"({"id":"a","skip":{"k" 1},"label":"b"})"),
            "expected `:` at line 1 column 23");
}

TEST(JsonRecord, ArrayFormTakesFieldsByPositionAndRefusesSurplus) {
  // Four elements fill id, label, note and position; the fields after them take their defaults, so
  // kind becomes "text" just as in the object form.
  auto item = json::from_text<Item>(R"(["a","b",null,-3])");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->position, -3);
  EXPECT_EQ(item->kind, "text");
  auto object = json::from_text<Item>(R"({"id":"a","label":"b","position":-3})");
  EXPECT_EQ(*item, *object);

  // Holds exactly 11 elements, one for each field, in 59 bytes without the closing bracket. An
  // added comma is byte 60, so the errors below point at byte 61.
  std::string full = R"(["a","b","n",1,"k",["t"],2,0.5,true,{"x":"#000000"},{"p":1})";
  ASSERT_TRUE(json::from_text<Item>(full + "]"));
  EXPECT_EQ(text_error(full + ",0]"), "trailing characters at line 1 column 61");
  EXPECT_EQ(text_error(full + ",]"), "trailing comma at line 1 column 61");
  // The same surplus is worded differently here, because the reader of values knows the full
  // length of 12.
  EXPECT_EQ(value_error(full + ",0]"), "invalid length 12, expected fewer elements in array");
}

TEST(JsonRecord, WritesPrettyWithEmptyListsOnTheirOwnLine) {
  // kind is left empty, not "text": the default in the table applies when reading, not when an
  // Item is made in code. The tokens are given as z, a and come out sorted by the map.
  Item item{.id = "a", .label = "b\"", .tags = {}, .tokens = {{"z", "1"}, {"a", "2"}}};
  EXPECT_EQ(json::to_pretty(item),
            "{\n"
            "  \"id\": \"a\",\n"
            "  \"label\": \"b\\\"\",\n"
            "  \"note\": null,\n"
            "  \"position\": 0,\n"
            "  \"kind\": \"\",\n"
            "  \"tags\": [],\n"
            "  \"level\": 0,\n"
            "  \"weight\": 0.0,\n"
            "  \"on\": false,\n"
            "  \"tokens\": {\n"
            "    \"a\": \"2\",\n"
            "    \"z\": \"1\"\n"
            "  },\n"
            "  \"extra\": null\n"
            "}");
  // The empty kind is written out as "", so reading it back does not bring in the default "text".
  auto back = json::from_text<Item>(json::to_pretty(item));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, item);
}

// A variant is read from its name or from an object whose single key is the name and whose value
// is null.
TEST(JsonEnum, ReadFromAStringOrAOneMemberObject) {
  struct Case {
    std::string input;
    std::string from_text;
    std::string from_value;
  };
  // Unlike for records, the two readers word a wrong shape differently, so both messages are
  // spelled out in full. In {"blue":1} the unknown name is reported at its closing quote, byte 7,
  // before the wrong value 1 is looked at.
  const Case cases[] = {
      {R"("light")", "light", "light"},
      {R"({"system":null})", "system", "system"},
      {R"("Dark")",
       "unknown variant `Dark`, expected one of `dark`, `light`, `system` at line 1 column 6",
       "unknown variant `Dark`, expected one of `dark`, `light`, `system`"},
      {R"(0)", "expected value at line 1 column 1",
       "invalid type: integer `0`, expected string or map"},
      {R"(null)", "expected value at line 1 column 1",
       "invalid type: null, expected string or map"},
      {R"({})", "expected value at line 1 column 2",
       "invalid value: map, expected map with a single key"},
      {R"({"dark":null,"light":null})", "expected value at line 1 column 12",
       "invalid value: map, expected map with a single key"},
      {R"({"light":1})", "invalid type: integer `1`, expected unit at line 1 column 10",
       "invalid type: integer `1`, expected unit"},
      {R"({"blue":1})",
       "unknown variant `blue`, expected one of `dark`, `light`, `system` at line 1 column 7",
       "unknown variant `blue`, expected one of `dark`, `light`, `system`"},
  };
  auto show = [](const std::expected<Shade, json::Error>& r) {
    return r ? std::string(json::variant_text(*r)) : r.error().message;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(json::from_text<Shade>(c.input)), c.from_text) << c.input;
    // The parse result is used without a check, so inputs added to the table must be valid JSON.
    EXPECT_EQ(show(json::from_value<Shade>(*json::parse(c.input))), c.from_value) << c.input;
  }
  EXPECT_EQ(json::to_compact(Shade::System), "\"system\"");
}

// The wording depends on the count: none, one, two joined by "or", and from three on the "one of"
// list seen in the enum test.
TEST(JsonErrors, UnknownVariantListsAndStringDescriptions) {
  std::array<std::string_view, 2> two{"a", "b"};
  EXPECT_EQ(json::msg::unknown_variant("x", std::span(two)),
            "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(json::msg::unknown_variant("x", std::span(two).first(1)),
            "unknown variant `x`, expected `a`");
  EXPECT_EQ(json::msg::unknown_variant("x", {}), "unknown variant `x`, there are no variants");
  EXPECT_EQ(json::describe_string("a\"\\\t\n\r\x01\x7f\xc2\x85\xc3\xa9"),
            "string \"a\\\"\\\\\\t\\n\\r\\u{1}\\u{7f}\\u{85}\xc3\xa9\"");
}

}  // namespace
