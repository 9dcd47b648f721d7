// Checks run over every snapshot record through its field table: the empty
// object, the array forms against the object form, and a surplus element.
#include <gtest/gtest.h>

#include "snapshot_fixture.hpp"

namespace {

using namespace snapshot_test;

template <class T>
std::string_view first_required_key() {
  std::string_view key;
  std::apply(
      [&](const auto&... field) {
        ((key = key.empty() && field.presence == json::Presence::Required ? field.key : key), ...);
      },
      json::Record<T>::fields);
  return key;
}

// The record's object fixture laid out by position in the table's key order.
template <class T>
json::Value array_in_table_order(const json::Value& object) {
  json::Value::Array items;
  std::apply([&](const auto&... field) { (items.push_back(*object.find(field.key)), ...); },
             json::Record<T>::fields);
  return json::Value(std::move(items));
}

template <class T>
std::string read_error(const json::Value& value) {
  auto r = json::from_value<T>(value);
  return r ? "<read>" : r.error().message;
}

template <class T>
class SnapshotRecordTable : public ::testing::Test {};

struct RecordName {
  template <class T>
  static std::string GetName(int) {
    return std::string(json::Record<T>::name);
  }
};

TYPED_TEST_SUITE(SnapshotRecordTable, AllRecords, RecordName);

TYPED_TEST(SnapshotRecordTable, EmptyObjectNamesTheFirstRequiredKey) {
  EXPECT_EQ(read_error<TypeParam>(json::Value(json::Value::Object{})),
            "missing field `" + std::string(first_required_key<TypeParam>()) + "`");
}

TYPED_TEST(SnapshotRecordTable, ArrayFormsReadAsTheObjectForm) {
  constexpr auto name = json::Record<TypeParam>::name;
  auto from_object = json::from_value<TypeParam>(object_fixture(name));
  ASSERT_TRUE(from_object) << from_object.error().message;

  // By hand, in the order the record is specified in: catches a table out of order.
  auto from_hand_array = json::from_value<TypeParam>(array_fixture(name));
  ASSERT_TRUE(from_hand_array) << from_hand_array.error().message;
  EXPECT_EQ(*from_hand_array, *from_object);

  auto from_table_array =
      json::from_value<TypeParam>(array_in_table_order<TypeParam>(object_fixture(name)));
  ASSERT_TRUE(from_table_array) << from_table_array.error().message;
  EXPECT_EQ(*from_table_array, *from_object);
}

TYPED_TEST(SnapshotRecordTable, OneElementTooManyIsRefusedWhateverItHolds) {
  auto items = array_fixture(json::Record<TypeParam>::name).as_array();
  const auto n = items.size() + 1;
  for (auto surplus : {json::Value(nullptr), json::Value(std::string("x"))}) {
    auto longer = items;
    longer.push_back(surplus);
    EXPECT_EQ(read_error<TypeParam>(json::Value(std::move(longer))),
              "invalid length " + std::to_string(n) + ", expected fewer elements in array");
  }
}

}  // namespace
