#pragma once

// The command arguments that change the profile: `avatar` and `banner`
// (ImageChange: {"action": "set", "path": …} or {"action": "clear"}, or the
// array form [action, content]) and `status` (a CustomStatus). They arrive as
// parsed JSON values; read them with
//   json::from_value<std::optional<ImageChange>>(value)
//   json::from_value<std::optional<CustomStatus>>(value)
// where null means "not given". CustomStatus reads by its field table.

#include <expected>
#include <string>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/profile.hpp"

namespace corvalen::protocol {

enum class ImageAction { Set, Clear };

struct ImageChange {
  ImageAction action = ImageAction::Clear;
  std::string path;  // the image file to import, for Set; taken as given

  friend bool operator==(const ImageChange&, const ImageChange&) = default;
};

std::expected<ImageChange, json::Error> read_image_change(const json::Value& value);

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Enum<corvalen::protocol::ImageAction> {
  static constexpr std::string_view name = "ImageAction";
  static constexpr std::array<std::string_view, 2> variants{"set", "clear"};
};

// {"action": "set", "path": …}, {"action": "clear"} or [action, content].
template <>
struct corvalen::json::Shape<corvalen::protocol::ImageChange> {
  static Value of(ShapeBook& book) {
    const Value action = shape_of<corvalen::protocol::ImageAction>(book);
    const auto field = [](std::string_view key, Value type, std::string_view presence) {
      return Value::object({{"key", key}, {"type", std::move(type)}, {"presence", presence}});
    };
    book.add("ImageChange",
             shape_node("oneOf", Value::array({
                                     shape_node("record", Value::array({
                                                              field("action", action, "required"),
                                                              field("path", "string", "optional"),
                                                          })),
                                     shape_node("tuple", Value::array({action, "unknown"})),
                                 })));
    return shape_node("ref", Value("ImageChange"));
  }
};

// An adjacently tagged enumeration, read from parsed values only (command
// arguments); never written.
template <>
struct corvalen::json::Codec<corvalen::protocol::ImageChange> {
  static constexpr std::string_view expected() { return "adjacently tagged enum ImageChange"; }
  template <class In>
  static bool read(In& in, corvalen::protocol::ImageChange& out) {
    static_assert(std::is_same_v<In, ValueReader>, "ImageChange is read from parsed values");
    auto change = corvalen::protocol::read_image_change(in.current());
    if (!change) return in.fail(std::move(change.error().message));
    out = std::move(*change);
    return true;
  }
};
