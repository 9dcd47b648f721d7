/*
 * Parses one value and accepts nothing but whitespace after it, else returns the reader's error.
 */
#include "corvalen/json/json.hpp"

namespace corvalen::json {

std::expected<Value, Error> parse(std::string_view text) {
  TextReader in(text);
  Value out;
  if (!in.read_value(out) || !in.finish()) return std::unexpected(in.take_error());
  return out;
}

}  // namespace corvalen::json
