// Feeds arbitrary bytes to the text reader, both as a free-form value and as a
// record with every kind of member: any input must end in a value or in one error
// text, never in a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace {
struct Inner {
  std::string name;
  std::vector<std::int64_t> values;
};
struct Outer {
  std::string id;
  std::optional<std::string> note;
  std::uint8_t small = 0;
  double ratio = 0;
  bool flag = false;
  std::vector<Inner> inner;
  std::map<std::string, std::string> tokens;
  corvalen::json::Value payload;
};
}  // namespace

template <>
struct corvalen::json::Record<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields =
      std::tuple{required("name", &Inner::name), defaulted("values", &Inner::values)};
};

template <>
struct corvalen::json::Record<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr auto fields = std::tuple{
      required("id", &Outer::id),          optional("note", &Outer::note),
      defaulted("small", &Outer::small),   defaulted("ratio", &Outer::ratio),
      defaulted("flag", &Outer::flag),     defaulted("inner", &Outer::inner),
      defaulted("tokens", &Outer::tokens), defaulted("payload", &Outer::payload),
  };
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace json = corvalen::json;
  if (auto value = json::parse(text)) {
    // What was read must write and read back to the same value.
    auto again = json::parse(json::write_compact(*value));
    if (!again || !(*again == *value)) __builtin_trap();
    (void)json::from_value<Outer>(*value);
  }
  if (auto record = json::from_text<Outer>(text)) {
    auto back = json::from_text<Outer>(json::to_pretty(*record));
    if (!back) __builtin_trap();
  }
  return 0;
}
