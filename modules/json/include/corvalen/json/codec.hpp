/*
 * Chooses at compile time how a type is converted to and from JSON, for texts, booleans, numbers,
 * free-form values, optionals, lists, maps and enumerations. Calls enter through read_into and
 * write_into, and the container codecs call the codec of their content, so nested types become
 * nested calls on one shared reader or writer. A read peeks at the kind of the next value, refuses
 * a wrong kind, and only then takes the value. A false result means the reader holds the error:
 * callers pass it up and stop, and the output may be partly filled by then.
 */
#pragma once

// Codecs: how each C++ type is read from either input (JSON text or a parsed
// Value) and written. Records are declared once as a field table
// (see record.hpp); everything else here is generic.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvalen/json/error.hpp"
#include "corvalen/json/reader.hpp"
#include "corvalen/json/value.hpp"
#include "corvalen/json/writer.hpp"

namespace corvalen::json {

// Declared but never defined here, so using a type that no specialisation matches fails to compile
// instead of failing at run time.
template <class T, class Enable = void>
struct Codec;

// Tests only that expected() can be called. A vector satisfies it even when its element type has
// no codec, and the error then comes when read or write is instantiated.
template <class T>
concept HasCodec = requires {
  Codec<T>::expected();
};

template <class T, class In>
bool read_into(In& in, T& out) {
  return Codec<T>::read(in, out);
}

template <class T>
void write_into(Writer& w, const T& value) {
  Codec<T>::write(w, value);
}

// ---- text -------------------------------------------------------------------

template <>
struct Codec<std::string> {
  static constexpr std::string_view expected() { return "a string"; }
  template <class In>
  static bool read(In& in, std::string& out) {
    Token t;
    if (!in.peek(t)) return false;
    // The kind must be settled before taking: ValueReader::take_string calls as_string() on the
    // current value without looking at its kind. The other codecs check first for the same reason.
    if (t != Token::String) return in.invalid_type(expected());
    return in.take_string(out);
  }
  static void write(Writer& w, const std::string& s) { w.string(s); }
};

// ---- boolean ----------------------------------------------------------------

template <>
struct Codec<bool> {
  static constexpr std::string_view expected() { return "a boolean"; }
  template <class In>
  static bool read(In& in, bool& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Bool) return in.invalid_type(expected());
    return in.take_bool(out);
  }
  static void write(Writer& w, bool b) { w.boolean(b); }
};

// ---- integers ---------------------------------------------------------------

template <class I>
constexpr std::string_view integer_name() {
  // The name follows width and sign, not the spelling of the type, so two distinct 8-byte signed
  // types are both "i64" in error texts.
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

// bool is excluded because it has its own codec above; char is excluded too, so a lone char has no
// codec here and isn't silently read as a small number.
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool> &&
         !std::is_same_v<I, char>) struct Codec<I> {
  static constexpr std::string_view expected() { return integer_name<I>(); }
  template <class In>
  static bool read(In& in, I& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Number) return in.invalid_type(expected());
    Number n;
    if (!in.take_number(n)) return false;
    switch (n.cls) {
      case Number::Class::Unsigned:
        // The comparison is made in 64 bits before narrowing. For a u8, 300 > 255 fails as an
        // invalid value, while 255 passes and the cast loses nothing.
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
          return in.fail(msg::invalid_value(n.describe(), expected()));
        out = static_cast<I>(n.u);
        return true;
      case Number::Class::Negative:
        // An unsigned target has no branch to take here, so a negative number falls through to the
        // invalid value error. For an i8, -128 is accepted and -129 falls through as well.
        if constexpr (std::is_signed_v<I>) {
          if (n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
            out = static_cast<I>(n.i);
            return true;
          }
        }
        return in.fail(msg::invalid_value(n.describe(), expected()));
      // A number classed as Float is refused whatever its value, and as a wrong type rather than
      // an out-of-range value.
      case Number::Class::Float:
        break;
    }
    return in.fail(msg::invalid_type(n.describe(), expected()));
  }
  static void write(Writer& w, I n) {
    // Widening by sign keeps the full range: a u64 above the i64 maximum would turn negative if it
    // went through the signed cast.
    if constexpr (std::is_signed_v<I>)
      w.number(static_cast<std::int64_t>(n));
    else
      w.number(static_cast<std::uint64_t>(n));
  }
};

// ---- floating point -----------------------------------------------------------

template <>
struct Codec<double> {
  static constexpr std::string_view expected() { return "f64"; }
  template <class In>
  static bool read(In& in, double& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Number) return in.invalid_type(expected());
    Number n;
    if (!in.take_number(n)) return false;
    // All three number classes are accepted, so an integer in the input can fill a double.
    out = n.to_double();
    return true;
  }
  static void write(Writer& w, double d) { w.number(d); }
};

// ---- free form ------------------------------------------------------------------

template <>
struct Codec<Value> {
  static constexpr std::string_view expected() { return "any valid JSON value"; }
  template <class In>
  static bool read(In& in, Value& out) {
    // TextReader::read_value requires a null target, so whatever the caller left in `out` is
    // cleared first.
    out = Value();
    return in.read_value(out);
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

// ---- optional: null or absent means no value --------------------------------------

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expected() { return Codec<T>::expected(); }
  template <class In>
  static bool read(In& in, std::optional<T>& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t == Token::Null) {
      out.reset();
      return in.take_null();
    }
    // The content is read in place, so a value must exist before its codec runs. If that read
    // fails, the optional stays engaged with whatever was read.
    out.emplace();
    return Codec<T>::read(in, *out);
  }
  static void write(Writer& w, const std::optional<T>& v) {
    // An empty optional and a null share one form. With nested optionals, an outer one holding an
    // empty inner one is written as null and reads back as an empty outer one.
    if (v)
      Codec<T>::write(w, *v);
    else
      w.null();
  }
};

// ---- lists ------------------------------------------------------------------------

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expected() { return "a sequence"; }
  template <class In>
  static bool read(In& in, std::vector<T>& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Array) return in.invalid_type(expected());
    if (!in.begin_array()) return false;
    out.clear();
    bool has;
    // The loop ends either at the end of the array or on a failure; the failed() check after it
    // tells the two apart before the array is closed.
    while (in.next_element(has) && has) {
      out.emplace_back();
      if (!Codec<T>::read(in, out.back())) return false;
    }
    if (in.failed()) return false;
    return in.end_array();
  }
  static void write(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const auto& item : items) Codec<T>::write(w, item);
    w.end_array();
  }
};

// ---- maps with text keys, written in key order ------------------------------------

template <class T>
struct Codec<std::map<std::string, T>> {
  static constexpr std::string_view expected() { return "a map"; }
  template <class In>
  static bool read(In& in, std::map<std::string, T>& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Object) return in.invalid_type(expected());
    if (!in.begin_object()) return false;
    out.clear();
    bool has;
    std::string_view key;
    while (in.next_key(has, key) && has) {
      // The key must be copied before the value is read, since the view lasts only until the next
      // call on the reader.
      std::string owned(key);
      T value{};
      if (!Codec<T>::read(in, value)) return false;
      // A repeated key isn't an error here, and the last value wins: {"a": 1, "a": 2} gives a = 2.
      // Records refuse repeats instead.
      out.insert_or_assign(std::move(owned), std::move(value));
    }
    if (in.failed()) return false;
    return in.end_object();
  }
  static void write(Writer& w, const std::map<std::string, T>& map) {
    w.begin_object();
    for (const auto& [k, v] : map) {
      w.key(k);
      Codec<T>::write(w, v);
    }
    w.end_object();
  }
};

// ---- enumerations without data ------------------------------------------------------
//
// Declared by specialising Enum<E> with the record name and its variant texts, in
// the order of E's enumerators (which must be 0, 1, 2, ...):
//   template <> struct corvalen::json::Enum<Theme> {
//     static constexpr std::string_view name = "Theme";
//     static constexpr std::array<std::string_view, 3> variants{"dark", "light", "system"};
//   };
// They are read from a string naming the variant, or from an object of one member
// whose key names it and whose value is null; they are written as the string.

template <class E>
struct Enum;

template <class E>
concept JsonEnum = std::is_enum_v<E> && requires {
  Enum<E>::variants;
};

template <class E>
std::string_view variant_text(E value) {
  // The enumerator's number is used directly as an index without a bounds check, so `value` must
  // be one of the listed enumerators.
  return Enum<E>::variants[static_cast<std::size_t>(value)];
}

template <class E>
std::optional<E> variant_from_text(std::string_view text) {
  const auto& variants = Enum<E>::variants;
  // The match is exact, including case: with variants "dark" and "light", "light" gives enumerator
  // 1 and "Light" gives none.
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (variants[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

template <JsonEnum E>
struct Codec<E> {
  static constexpr std::string_view expected() { return "string or map"; }

  template <class In>
  static bool read(In& in, E& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t == Token::String) {
      std::string text;
      return in.take_string(text) && variant(in, text, out);
    }
    if (t != Token::Object) {
      // JSON text reports what it could not start to read as an enumeration.
      if constexpr (std::is_same_v<In, TextReader>) return in.expected_value();
      return in.invalid_type(expected());
    }
    // A parsed value knows its member count, so an empty object or one with two members is refused
    // up front. This is the only such check for ValueReader, whose end_enum_object() just leaves
    // the object.
    if constexpr (std::is_same_v<In, ValueReader>) {
      if (in.current().as_object().size() != 1)
        return in.fail(msg::invalid_value("map", "map with a single key"));
    }
    if (!in.begin_object()) return false;
    bool has;
    std::string_view key;
    if (!in.next_key(has, key)) return false;
    if (!has) return in.expected_value();
    // The name is checked before its value is looked at, so an unknown name with a non-null value
    // is reported as an unknown variant.
    if (!variant(in, std::string(key), out)) return false;
    Token unit;
    if (!in.peek(unit)) return false;
    if (unit != Token::Null) return in.invalid_type("unit");
    if (!in.take_null()) return false;
    return in.end_enum_object();
  }

  static void write(Writer& w, E value) { w.string(variant_text(value)); }

 private:
  template <class In>
  static bool variant(In& in, const std::string& text, E& out) {
    // On an unknown text `out` is left as it was, and the error is built from the text and the
    // full list of variants.
    auto found = variant_from_text<E>(text);
    if (!found) return in.fail(msg::unknown_variant(text, Enum<E>::variants));
    out = *found;
    return true;
  }
};

}  // namespace corvalen::json
