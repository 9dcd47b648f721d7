#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvalen::json {

// A parsed JSON value. Numbers keep the class they were written in, because the
// records tell them apart: an unsigned 64-bit integer, a negative signed 64-bit
// integer, or a double (any number with a fraction or exponent, -0, or an integer
// outside both ranges). Objects hold unique keys in ascending unsigned-byte order,
// which is also the order in which readers visit them.
class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) Value(I n) {
    if constexpr (std::is_signed_v<I>) {
      if (n < 0) {
        data_ = static_cast<std::int64_t>(n);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(n);
  }
  Value(double d) : data_(d) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  // Takes members in any order; a later member with the same key replaces an
  // earlier one.
  Value(Object members);

  static Value object(std::initializer_list<Member> members) { return Value(Object(members)); }
  static Value array(std::initializer_list<Value> items) { return Value(Array(items)); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_number() const {
    return kind() == Kind::Unsigned || kind() == Kind::Negative || kind() == Kind::Float;
  }

  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_negative() const { return std::get<std::int64_t>(data_); }
  double as_float() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // The member with this key of an object, or null when there is none or this
  // is not an object.
  const Value* find(std::string_view key) const;
  // Inserts or replaces a member, keeping the key order. This must be an object.
  void set(std::string key, Value value);

  friend bool operator==(const Value&, const Value&) = default;

 private:
  friend class ObjectBuilder;
  friend class TextReader;
  struct SortedTag {};
  Value(Object members, SortedTag) : data_(std::move(members)) {}

  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      data_;
};

// Builds an object from members arriving in document order, as a reader does:
// cheap appends, one sort at the end only when the keys came out of order.
class ObjectBuilder {
 public:
  void add(std::string key, Value value);
  // Appends a member whose value the caller fills in place.
  Value& add(std::string key);
  Value finish();

 private:
  Value::Object members_;
  bool sorted_ = true;
};

// Sorts members by key and keeps the last of each run of equal keys.
void normalize_members(Value::Object& members);

}  // namespace corvalen::json
