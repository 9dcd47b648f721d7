#pragma once

// The shape of a type's JSON form, read off the same codecs and record tables
// that read and write it, for tools that hand the program's calls to another
// language. A shape is a Value:
//   "string" | "number" | "boolean" | "null" | "unknown"   (a json::Value)
//   {"list": S}   {"map": S}   {"nullable": S}   {"tuple": [S...]}
//   {"literal": "text"}   {"oneOf": [S...]}   {"ref": "Name"}
//   {"record": [{"key", "type", "presence"}]}   (an unnamed record)
// A record or an enumeration is a reference to its name in the book, which
// holds each once: a record as {"fields": [{"key", "type", "presence"}]}, an
// enumeration as {"oneOf": [{"literal": ...}, ...]}. A codec of its own says
// its shape by specialising Shape<T> with `static Value of(ShapeBook&)`.

#include <concepts>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvalen/json/codec.hpp"
#include "corvalen/json/record.hpp"
#include "corvalen/json/value.hpp"

namespace corvalen::json {

// The named shapes met while describing, each kept once.
struct ShapeBook {
  std::map<std::string, Value, std::less<>> named;

  // Files `shape` under `name`; a second, different shape under one name is
  // refused, since the other language would see only one of them.
  void add(std::string_view name, Value shape) {
    auto [at, added] = named.try_emplace(std::string(name), shape);
    if (!added && !(at->second == shape))
      throw std::logic_error("two different shapes are named " + std::string(name));
  }
};

template <class T>
struct Shape;

template <class T>
concept HasOwnShape = requires(ShapeBook& book) {
  { Shape<T>::of(book) } -> std::same_as<Value>;
};

inline Value shape_node(std::string_view kind, Value inner) {
  Value node = Value::object({});
  node.set(std::string(kind), std::move(inner));
  return node;
}

template <class T>
Value shape_of(ShapeBook& book);

namespace detail {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsNullable : std::false_type {};
template <class T>
struct IsNullable<std::optional<T>> : std::true_type {};

inline std::string_view presence_name(Presence presence) {
  switch (presence) {
    case Presence::Required:
      return "required";
    case Presence::Defaulted:
      return "defaulted";
    case Presence::Optional:
      return "optional";
  }
  return "required";
}

template <class T>
Value record_shape(ShapeBook& book) {
  Value::Array fields;
  std::apply(
      [&](const auto&... field) {
        (fields.push_back(Value::object({
             {"key", Value(field.key)},
             {"type", shape_of<typename std::remove_cvref_t<decltype(field)>::Member>(book)},
             {"presence", Value(presence_name(field.presence))},
         })),
         ...);
      },
      Record<T>::fields);
  return Value::object({{"fields", Value(std::move(fields))}});
}

}  // namespace detail

template <class T>
Value shape_of(ShapeBook& book) {
  if constexpr (HasOwnShape<T>) {
    return Shape<T>::of(book);
  } else if constexpr (std::same_as<T, void>) {
    return "null";
  } else if constexpr (std::same_as<T, std::string>) {
    return "string";
  } else if constexpr (std::same_as<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return "number";
  } else if constexpr (std::same_as<T, Value>) {
    return "unknown";
  } else if constexpr (detail::IsNullable<T>::value) {
    return shape_node("nullable", shape_of<typename T::value_type>(book));
  } else if constexpr (detail::IsList<T>::value) {
    return shape_node("list", shape_of<typename T::value_type>(book));
  } else if constexpr (detail::IsMap<T>::value) {
    return shape_node("map", shape_of<typename T::mapped_type>(book));
  } else if constexpr (JsonEnum<T>) {
    Value::Array variants;
    for (auto text : Enum<T>::variants) variants.push_back(shape_node("literal", Value(text)));
    book.add(Enum<T>::name, shape_node("oneOf", Value(std::move(variants))));
    return shape_node("ref", Value(Enum<T>::name));
  } else {
    static_assert(JsonRecord<T>, "a type the JSON layer writes without a shape");
    // Filed before its fields, so that a record that holds itself ends.
    if (!book.named.contains(Record<T>::name)) {
      book.named.emplace(std::string(Record<T>::name), Value());
      book.named[std::string(Record<T>::name)] = detail::record_shape<T>(book);
    }
    return shape_node("ref", Value(Record<T>::name));
  }
}

}  // namespace corvalen::json
