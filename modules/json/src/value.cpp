#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports a false "maybe uninitialized" on moves of std::variant alternatives here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "corvalen/json/value.hpp"

#include <algorithm>

namespace corvalen::json {

namespace {
bool key_less(const Value::Member& a, const Value::Member& b) {
  // std::string compares char by char as unsigned bytes through char_traits, which
  // is the order the records need.
  return a.first < b.first;
}
}  // namespace

void normalize_members(Value::Object& members) {
  if (members.size() <= 16) {
    // Insertion sort: stable, allocation-free, and quick for the small objects
    // records are made of.
    for (auto it = members.begin(); it != members.end(); ++it) {
      auto pos = std::upper_bound(members.begin(), it, *it, key_less);
      std::rotate(pos, it, it + 1);
    }
  } else {
    std::stable_sort(members.begin(), members.end(), key_less);
  }
  // Keep the last of each run of equal keys: a later duplicate replaces an earlier one.
  auto out = members.begin();
  for (auto it = members.begin(); it != members.end();) {
    auto last = it;
    while (last + 1 != members.end() && (last + 1)->first == it->first) ++last;
    if (out != last) *out = std::move(*last);
    ++out;
    it = last + 1;
  }
  members.erase(out, members.end());
}

Value::Value(Object members) {
  normalize_members(members);
  data_ = std::move(members);
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& members = as_object();
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, std::string_view k) { return m.first < k; });
  if (it == members.end() || it->first != key) return nullptr;
  return &it->second;
}

void Value::set(std::string key, Value value) {
  auto& members = as_object();
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const Member& m, const std::string& k) { return m.first < k; });
  if (it != members.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    members.emplace(it, std::move(key), std::move(value));
  }
}

void ObjectBuilder::add(std::string key, Value value) {
  add(std::move(key)) = std::move(value);
}

Value& ObjectBuilder::add(std::string key) {
  if (sorted_ && !members_.empty() && !(members_.back().first < key)) sorted_ = false;
  return members_.emplace_back(std::move(key), Value()).second;
}

Value ObjectBuilder::finish() {
  if (!sorted_) normalize_members(members_);
  sorted_ = true;
  return Value(std::move(members_), Value::SortedTag{});
}

}  // namespace corvalen::json
