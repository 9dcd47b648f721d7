// The `avatar`/`banner` and `status` arguments read from parsed values.
#include <gtest/gtest.h>

#include <optional>

#include "corvalen/protocol/profile_change_args.hpp"

namespace json = corvalen::json;
using namespace corvalen::protocol;

namespace {

// Keeps three outcomes apart: an error, an empty optional for null, and a value. The check on the
// parse is an EXPECT because the ASSERT macros return without a value and cannot be used in a
// function that returns one.
template <class T>
std::expected<std::optional<T>, json::Error> read(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return json::from_value<std::optional<T>>(*value);
}

// Clearing carries no path, so the path stays empty in every spelling of it.
const ImageChange kClear{ImageAction::Clear, ""};

}  // namespace

TEST(ProfileChangeArgs, ImageChangeReads) {
  // The action may be a plain string or a map with one key whose value is null. The array form is
  // the action followed by the path. An unknown member such as "size" is ignored, and an empty
  // path is kept as it is, not taken for a clear.
  const std::pair<std::string, std::optional<ImageChange>> cases[] = {
      {"null", std::nullopt},
      {R"({"action":"clear"})", kClear},
      {R"({"action":"clear","path":null})", kClear},
      {R"({"action":"set","path":"a.png","size":3})", ImageChange{ImageAction::Set, "a.png"}},
      {R"({"action":{"clear":null}})", kClear},
      {R"({"action":"set","path":""})", ImageChange{ImageAction::Set, ""}},
      {R"(["set","a.png"])", ImageChange{ImageAction::Set, "a.png"}},
      {R"(["clear",null])", kClear},
  };
  for (const auto& [text, change] : cases) {
    auto r = read<ImageChange>(text);
    ASSERT_TRUE(r) << text << ": " << r.error().message;
    EXPECT_EQ(*r, change) << text;
  }
}

TEST(ProfileChangeArgs, ImageChangeFailures) {
  // The path depends on the action: "set" needs a string, while "clear" takes an absent or null
  // path and refuses even a valid string. The array form is stricter. It needs both elements, so
  // ["clear"] fails where {"action":"clear"} reads, and its action must be a string, so the map
  // form is refused there. Variant names are case-sensitive.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"action":"clear","path":7})",
       "invalid type: integer `7`, expected unit variant ImageChange::Clear"},
      {R"({"action":"clear","path":"a.png"})",
       "invalid type: string \"a.png\", expected unit variant ImageChange::Clear"},
      {R"({"action":"set"})", "missing field `path`"},
      {R"({"path":"a.png"})", "missing field `action`"},
      {"{}", "missing field `action`"},
      {R"({"action":"set","path":null})", "invalid type: null, expected a string"},
      {R"({"action":"Set","path":"a.png"})", "unknown variant `Set`, expected `set` or `clear`"},
      {R"({"action":{"set":null,"clear":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"action":{}})", "invalid value: map, expected map with a single key"},
      {R"({"action":{"clear":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"action":{"drop":null}})", "unknown variant `drop`, expected `set` or `clear`"},
      {R"({"action":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"action":null})", "invalid type: null, expected string or map"},
      {R"(["clear"])", "invalid length 1, expected adjacently tagged enum ImageChange"},
      {"[]", "invalid length 0, expected adjacently tagged enum ImageChange"},
      {R"(["set","a.png",0])", "invalid length 3, expected fewer elements in array"},
      {R"([{"set":null},"a.png"])", "invalid type: map, expected variant identifier"},
      {R"(["Clear",null])", "unknown variant `Clear`, expected `set` or `clear`"},
      {"7", "invalid type: integer `7`, expected adjacently tagged enum ImageChange"},
      {R"("clear")", "invalid type: string \"clear\", expected adjacently tagged enum ImageChange"},
  };
  for (const auto& [text, error] : cases) {
    auto r = read<ImageChange>(text);
    // Stops here on an unexpected success, as there would be no error to look at below.
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, error) << text;
  }
}

TEST(ProfileChangeArgs, CustomStatus) {
  // The emoji may be absent or null with the same result, and the text may be empty. Unknown
  // members are ignored.
  const std::pair<std::string, std::optional<CustomStatus>> reads[] = {
      {R"({"text":"Away"})", CustomStatus{std::nullopt, "Away"}},
      {R"({"emoji":null,"text":"Away","other":1})", CustomStatus{std::nullopt, "Away"}},
      {R"([null,"Away"])", CustomStatus{std::nullopt, "Away"}},
      {R"(["x",""])", CustomStatus{"x", ""}},
      {"null", std::nullopt},
  };
  for (const auto& [text, status] : reads) {
    auto r = read<CustomStatus>(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(*r, status) << text;
  }
  // The text is required and cannot be null. Both [] and ["x"] report length 1: the emoji may be
  // absent, so the first element found missing is the text at index 1, and the number is that
  // index rather than the size of the array.
  const std::pair<std::string, std::string> failures[] = {
      {R"({"emoji":"x"})", "missing field `text`"},
      {R"({"text":null})", "invalid type: null, expected a string"},
      {R"({"emoji":5,"text":"a"})", "invalid type: integer `5`, expected a string"},
      {"[]", "invalid length 1, expected struct CustomStatus with 2 elements"},
      {R"(["x"])", "invalid length 1, expected struct CustomStatus with 2 elements"},
      {R"(["x","Away",1])", "invalid length 3, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct CustomStatus"},
      {R"("Away")", "invalid type: string \"Away\", expected struct CustomStatus"},
  };
  for (const auto& [text, error] : failures) {
    auto r = read<CustomStatus>(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, error) << text;
  }
}
