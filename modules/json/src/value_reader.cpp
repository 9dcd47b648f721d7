/*
 * Walks a parsed Value tree with the same kind of pull calls a text reader would offer. current_
 * points at the value to be read next, and frames_ remembers the containers entered, each with the
 * index of its next child. Stepping with next_element or next_key moves current_ to that child.
 * The reader holds pointers into the tree, so the tree must outlive it and stay unchanged
 * meanwhile.
 */
#include "corvalen/json/reader.hpp"

namespace corvalen::json {

bool ValueReader::peek(Token& token) {
  if (error_) return false;
  switch (current_->kind()) {
    case Value::Kind::Null:
      token = Token::Null;
      break;
    case Value::Kind::Bool:
      token = Token::Bool;
      break;
    case Value::Kind::Unsigned:
    case Value::Kind::Negative:
    case Value::Kind::Float:
      token = Token::Number;
      break;
    case Value::Kind::String:
      token = Token::String;
      break;
    case Value::Kind::Array:
      token = Token::Array;
      break;
    case Value::Kind::Object:
      token = Token::Object;
      break;
  }
  return true;
}

// The default branch treats whatever is left as Float, so peek must have reported Token::Number
// first.
bool ValueReader::take_number(Number& out) {
  switch (current_->kind()) {
    case Value::Kind::Unsigned:
      out.cls = Number::Class::Unsigned;
      out.u = current_->as_unsigned();
      break;
    case Value::Kind::Negative:
      out.cls = Number::Class::Negative;
      out.i = current_->as_negative();
      break;
    default:
      out.cls = Number::Class::Float;
      out.d = current_->as_float();
      break;
  }
  return true;
}

bool ValueReader::begin_array() {
  frames_.push_back({current_, 0});
  return true;
}

bool ValueReader::next_element(bool& has) {
  if (error_) return false;
  auto& frame = frames_.back();
  const auto& items = frame.container->as_array();
  has = frame.next < items.size();
  if (has) current_ = &items[frame.next++];
  return true;
}

// Only a surplus fails here: 12 items after 11 fields read gives "invalid length 12", while a
// shorter array passes.
bool ValueReader::end_record_array(std::size_t fields_read) {
  if (error_) return false;
  const auto& items = frames_.back().container->as_array();
  if (items.size() > fields_read)
    return fail(msg::invalid_length(items.size(), msg::kFewerElements));
  frames_.pop_back();
  return true;
}

bool ValueReader::begin_object() {
  frames_.push_back({current_, 0});
  return true;
}

bool ValueReader::next_key(bool& has, std::string_view& key) {
  if (error_) return false;
  auto& frame = frames_.back();
  const auto& members = frame.container->as_object();
  has = frame.next < members.size();
  if (has) {
    // The key is a view into the tree. An unwanted value needs no skipping, since the next call
    // goes by index.
    const auto& member = members[frame.next++];
    key = member.first;
    current_ = &member.second;
  }
  return true;
}

bool ValueReader::invalid_type(std::string_view expected) {
  return fail(msg::invalid_type(describe(*current_), expected));
}

// The first error wins, so a later failure cannot hide the cause. The constant false lets callers
// return the call directly.
bool ValueReader::fail(std::string text) {
  if (!error_) error_ = invalid(std::move(text));
  return false;
}

}  // namespace corvalen::json
