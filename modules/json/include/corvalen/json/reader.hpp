#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/error.hpp"
#include "corvalen/json/value.hpp"

namespace corvalen::json {

// The two inputs that record readers run over: JSON text and an already parsed
// Value. Both offer the same pull interface, so one codec per type serves both.
// Errors are sticky: the first failure is kept, every method returns false from
// then on, and error() holds the one text the caller reports.
//
// Protocol for a value: peek() its kind, then take it with the matching take_*,
// begin_* or skip_value(), or report it with invalid_type().

enum class Token : std::uint8_t { Null, Bool, Number, String, Array, Object };

struct Number {
  enum class Class : std::uint8_t { Unsigned, Negative, Float };
  Class cls = Class::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;

  std::string describe() const;
  double to_double() const;
};

// Nesting limit of values that are read: 127 levels; the 128th fails.
inline constexpr int kMaxDepth = 128;

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }
  Error take_error() { return std::move(*error_); }

  bool peek(Token& token);
  bool take_null();
  bool take_bool(bool& out);
  bool take_number(Number& out);
  bool take_string(std::string& out);
  // Reads any value into `out`, which must be null.
  bool read_value(Value& out);
  bool skip_value();

  bool begin_array();
  bool next_element(bool& has);
  bool end_array();
  // Ends an array read as a record's fields: surplus elements are refused.
  bool end_record_array(std::size_t fields_read);

  bool begin_object();
  // The key stays valid until the next call on this reader.
  bool next_key(bool& has, std::string_view& key);
  bool end_object();

  // Reports the next value as the wrong type for `expected`. Always false.
  bool invalid_type(std::string_view expected);
  // Fails with `text` at the current position. Always false.
  bool fail(std::string text);
  // Fails with "expected value" at the next character. Always false.
  bool expected_value() { return peek_error("expected value"); }
  // Closes an enumeration written as an object of one member.
  bool end_enum_object();
  // Checks that only whitespace follows the value read.
  bool finish();

 private:
  bool error_at(std::string_view text, std::size_t index);
  bool error_here(std::string_view text) { return error_at(text, index_); }
  bool peek_error(std::string_view text) {
    return error_at(text, index_ < text_.size() ? index_ + 1 : index_);
  }
  bool skip_whitespace();  // false at the end of the text
  bool consume_colon();
  bool ident(std::string_view rest);
  bool scan_number(Number& out, bool convert);
  bool scan_string(std::string& out, bool validate);
  bool escape(std::string& out);
  bool hex4(std::uint16_t& out);
  bool enter();
  void leave() { ++remaining_depth_; }

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = kMaxDepth;
  bool pending_colon_ = false;
  bool first_ = false;  // the next element or member is the first of its container
  std::string key_scratch_;
  std::optional<Error> error_;
};

class ValueReader {
 public:
  explicit ValueReader(const Value& root) : current_(&root) {}

  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }
  Error take_error() { return std::move(*error_); }

  bool peek(Token& token);
  bool take_null() { return true; }
  bool take_bool(bool& out) {
    out = current_->as_bool();
    return true;
  }
  bool take_number(Number& out);
  bool take_string(std::string& out) {
    out = current_->as_string();
    return true;
  }
  bool read_value(Value& out) {
    out = *current_;
    return true;
  }
  bool skip_value() { return true; }

  bool begin_array();
  bool next_element(bool& has);
  bool end_array() {
    frames_.pop_back();
    return true;
  }
  bool end_record_array(std::size_t fields_read);

  bool begin_object();
  bool next_key(bool& has, std::string_view& key);
  bool end_object() {
    frames_.pop_back();
    return true;
  }

  bool invalid_type(std::string_view expected);
  bool fail(std::string text);
  bool expected_value() { return fail("expected value"); }
  bool end_enum_object() { return end_object(); }
  bool finish() { return true; }

  // The value that the next take or begin call reads.
  const Value& current() const { return *current_; }

 private:
  struct Frame {
    const Value* container;
    std::size_t next = 0;
  };
  const Value* current_;
  std::vector<Frame> frames_;
  std::optional<Error> error_;
};

}  // namespace corvalen::json
