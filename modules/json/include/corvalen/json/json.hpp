#pragma once

// The JSON layer's entry points: parse text into a Value, read any type with a
// codec (records, lists, texts, numbers, enumerations) from JSON text or from a
// parsed Value, and write it compact or pretty.

#include <expected>
#include <string>
#include <string_view>

#include "corvalen/json/codec.hpp"
#include "corvalen/json/error.hpp"
#include "corvalen/json/reader.hpp"
#include "corvalen/json/record.hpp"
#include "corvalen/json/shape.hpp"
#include "corvalen/json/value.hpp"
#include "corvalen/json/writer.hpp"

namespace corvalen::json {

// Parses one JSON value; only whitespace may surround it.
std::expected<Value, Error> parse(std::string_view text);

// Reads a whole JSON text as a T. Errors carry " at line L column C".
template <class T>
std::expected<T, Error> from_text(std::string_view text) {
  TextReader in(text);
  T out{};
  if (!read_into(in, out) || !in.finish()) return std::unexpected(in.take_error());
  return out;
}

// Reads a parsed value as a T. Errors carry no position.
template <class T>
std::expected<T, Error> from_value(const Value& value) {
  ValueReader in(value);
  T out{};
  if (!read_into(in, out)) return std::unexpected(in.take_error());
  return out;
}

template <class T>
std::string to_compact(const T& value) {
  Writer w(Layout::Compact);
  write_into(w, value);
  return w.take();
}

template <class T>
std::string to_pretty(const T& value) {
  Writer w(Layout::Pretty);
  write_into(w, value);
  return w.take();
}

}  // namespace corvalen::json
