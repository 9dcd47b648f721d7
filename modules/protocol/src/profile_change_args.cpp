/*
 * Reads an image change from JSON, given either as an object with "action" and "path" or as an
 * array of the same two values in that order. The entry point picks the form by the value's type.
 * Both forms settle the variant first and then share one content check, under which set needs a
 * string and clear needs null.
 */
#include "corvalen/protocol/profile_change_args.hpp"

namespace corvalen::protocol {
namespace {

using json::Value;

constexpr std::string_view kExpected = "adjacently tagged enum ImageChange";

std::unexpected<json::Error> error(std::string text) {
  return std::unexpected(json::invalid(std::move(text)));
}

std::unexpected<json::Error> invalid_type(const Value& found, std::string_view expected) {
  return error(json::msg::invalid_type(json::describe(found), expected));
}

// The content beside the variant name: a path for set, null for clear.
std::expected<ImageChange, json::Error> read_content(ImageAction action, const Value& content) {
  if (action == ImageAction::Set) {
    if (!content.is_string()) return invalid_type(content, "a string");
    // The path is taken as it is, even when empty.
    return ImageChange{ImageAction::Set, content.as_string()};
  }
  if (!content.is_null()) return invalid_type(content, "unit variant ImageChange::Clear");
  return ImageChange{ImageAction::Clear, {}};
}

std::expected<ImageChange, json::Error> read_map(const Value& object) {
  const Value* action_value = object.find("action");
  if (!action_value) return error(json::msg::missing_field("action"));
  // The name may be a string or a one-member map {"clear": null}.
  auto action = json::from_value<ImageAction>(*action_value);
  if (!action) return std::unexpected(std::move(action.error()));
  // A path that is present is checked for clear too: {"action": "clear", "path": "x"} fails, while
  // a null or absent path gives Clear.
  if (const Value* content = object.find("path")) return read_content(*action, *content);
  if (*action == ImageAction::Set) return error(json::msg::missing_field("path"));
  return ImageChange{ImageAction::Clear, {}};
}

// Takes exactly two items, such as ["set", "a.png"] or ["clear", null]. Unlike the object form,
// clear cannot leave out its null here.
std::expected<ImageChange, json::Error> read_seq(const Value::Array& items) {
  if (items.empty()) return error(json::msg::invalid_length(0, kExpected));
  // Only a string names the variant here; the one-member map of the object form is refused.
  if (!items[0].is_string()) return invalid_type(items[0], "variant identifier");
  auto action = json::variant_from_text<ImageAction>(items[0].as_string());
  if (!action)
    return error(
        json::msg::unknown_variant(items[0].as_string(), json::Enum<ImageAction>::variants));
  if (items.size() < 2) return error(json::msg::invalid_length(1, kExpected));
  auto change = read_content(*action, items[1]);
  // Checked after the content, so an array with both a wrong content and extra items reports the
  // content error.
  if (change && items.size() > 2)
    return error(json::msg::invalid_length(items.size(), json::msg::kFewerElements));
  return change;
}

}  // namespace

std::expected<ImageChange, json::Error> read_image_change(const Value& value) {
  if (value.is_object()) return read_map(value);
  if (value.is_array()) return read_seq(value.as_array());
  return invalid_type(value, kExpected);
}

}  // namespace corvalen::protocol
