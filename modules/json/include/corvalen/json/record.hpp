#pragma once

// Records: a struct whose JSON form is declared once, as a table of fields in
// field order. The table drives reading the object form (members by key, unknown
// keys skipped, repeats refused, the first missing required key reported in field
// order) and the array form (values by position), from JSON text and from a parsed
// Value, and writing every field in order, compact or pretty.
//
//   template <> struct corvalen::json::Record<Reaction> {
//     static constexpr std::string_view name = "Reaction";
//     static constexpr auto fields = std::tuple{
//         required("emoji", &Reaction::emoji),
//         required("userIds", &Reaction::user_ids),
//     };
//   };

#include <bitset>
#include <cstring>
#include <tuple>
#include <utility>

#include "corvalen/json/codec.hpp"

namespace corvalen::json {

enum class Presence : std::uint8_t {
  Required,   // a reader fails when the field is missing
  Defaulted,  // a missing field takes its default
  Optional,   // a missing field, or null, is absent; absent is written as null
};

struct ValueInit {
  template <class M>
  M make() const {
    return M{};
  }
};

template <class F>
struct MakeWith {
  F f;
  template <class M>
  M make() const {
    return f();
  }
};

template <class T, class M, class D = ValueInit>
struct Field {
  using Record = T;
  using Member = M;
  std::string_view key;
  M T::*member;
  Presence presence;
  D fallback{};
};

template <class T, class M>
constexpr Field<T, M> required(std::string_view key, M T::*member) {
  return {key, member, Presence::Required};
}

// A field whose default is its type's empty value (empty text, 0, false, empty list).
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view key, M T::*member) {
  return {key, member, Presence::Defaulted};
}

// A field whose default `make()` gives, for example [] { return std::string("text"); }.
template <class T, class M, class F>
constexpr Field<T, M, MakeWith<F>> defaulted(std::string_view key, M T::*member, F make) {
  return {key, member, Presence::Defaulted, MakeWith<F>{make}};
}

template <class T, class M>
constexpr Field<T, std::optional<M>> optional(std::string_view key, std::optional<M> T::*member) {
  return {key, member, Presence::Optional};
}

template <class T>
struct Record;

template <class T>
concept JsonRecord = requires {
  Record<T>::name;
  Record<T>::fields;
};

namespace detail {

template <class T>
constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T, std::size_t... I>
constexpr auto field_keys(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{std::get<I>(Record<T>::fields).key...};
}

template <class T, std::size_t... I>
constexpr auto field_presence(std::index_sequence<I...>) {
  return std::array<Presence, sizeof...(I)>{std::get<I>(Record<T>::fields).presence...};
}

template <class T, class In, std::size_t... I>
constexpr auto field_readers(std::index_sequence<I...>) {
  using Fn = bool (*)(In&, T&);
  return std::array<Fn, sizeof...(I)>{+[](In& in, T& out) {
    constexpr auto& field = std::get<I>(Record<T>::fields);
    return read_into(in, out.*(field.member));
  }...};
}

template <class T, std::size_t... I>
constexpr auto field_defaulters(std::index_sequence<I...>) {
  using Fn = void (*)(T&);
  return std::array<Fn, sizeof...(I)>{+[](T& out) {
    constexpr auto& field = std::get<I>(Record<T>::fields);
    using M = typename std::remove_cvref_t<decltype(field)>::Member;
    out.*(field.member) = field.fallback.template make<M>();
  }...};
}

template <class T>
struct Table {
  static constexpr std::size_t size = field_count<T>;
  using Seq = std::make_index_sequence<size>;
  static constexpr auto keys = field_keys<T>(Seq{});
  static constexpr auto presence = field_presence<T>(Seq{});
  static constexpr auto defaulters = field_defaulters<T>(Seq{});
  template <class In>
  static constexpr auto readers = field_readers<T, In>(Seq{});
};

}  // namespace detail

// The position of the field whose key equals `key` exactly, or the field count.
template <JsonRecord T>
std::size_t field_index(std::string_view key) {
  using Tab = detail::Table<T>;
  for (std::size_t i = 0; i < Tab::size; ++i) {
    const auto& k = Tab::keys[i];
    if (k.size() == key.size() && std::memcmp(k.data(), key.data(), k.size()) == 0) return i;
  }
  return Tab::size;
}

template <JsonRecord T, class In>
bool read_record_object(In& in, T& out) {
  using Tab = detail::Table<T>;
  if (!in.begin_object()) return false;
  std::bitset<Tab::size> seen;
  bool has;
  std::string_view key;
  while (in.next_key(has, key) && has) {
    std::size_t i = field_index<T>(key);
    if (i == Tab::size) {
      if (!in.skip_value()) return false;
      continue;
    }
    if (seen[i]) return in.fail(msg::duplicate_field(key));
    if (!Tab::template readers<In>[i](in, out)) return false;
    seen[i] = true;
  }
  if (in.failed()) return false;
  for (std::size_t i = 0; i < Tab::size; ++i) {
    if (seen[i]) continue;
    if (Tab::presence[i] == Presence::Required) return in.fail(msg::missing_field(Tab::keys[i]));
    Tab::defaulters[i](out);
  }
  return in.end_object();
}

template <JsonRecord T, class In>
bool read_record_array(In& in, T& out) {
  using Tab = detail::Table<T>;
  if (!in.begin_array()) return false;
  for (std::size_t i = 0; i < Tab::size; ++i) {
    bool has;
    if (!in.next_element(has)) return false;
    if (has) {
      if (!Tab::template readers<In>[i](in, out)) return false;
    } else if (Tab::presence[i] == Presence::Required) {
      return in.fail(msg::invalid_length(i, msg::struct_with_elements(Record<T>::name, Tab::size)));
    } else {
      Tab::defaulters[i](out);
    }
  }
  return in.end_record_array(Tab::size);
}

template <JsonRecord T>
void write_record(Writer& w, const T& value) {
  w.begin_object();
  std::apply(
      [&](const auto&... field) {
        ((w.key(field.key), write_into(w, value.*(field.member))), ...);
      },
      Record<T>::fields);
  w.end_object();
}

template <JsonRecord T>
struct Codec<T> {
  static std::string expected() { return msg::struct_expected(Record<T>::name); }
  template <class In>
  static bool read(In& in, T& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t == Token::Object) return read_record_object(in, out);
    if (t == Token::Array) return read_record_array(in, out);
    return in.invalid_type(expected());
  }
  static void write(Writer& w, const T& value) { write_record(w, value); }
};

}  // namespace corvalen::json
