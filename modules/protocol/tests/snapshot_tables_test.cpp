// Checks run over every snapshot record: the empty object, the array form
// against the object form, and a surplus element.
#include <gtest/gtest.h>

#include <map>

#include "snapshot_fixture.hpp"

namespace {

using namespace snapshot_test;

// The first required key of each record, in the order its fields are read.
const std::map<std::string_view, std::string_view> kFirstRequiredKey = {
    {"OpsSnapshot", "seq"},
    {"Operation", "id"},
    {"Unit", "id"},
    {"Participation", "operationId"},
    {"Mission", "id"},
    {"MissionMember", "accountId"},
    {"AssetDefinition", "id"},
    {"CrewStation", "station"},
    {"EventAsset", "id"},
    {"Order", "id"},
    {"OrderReceipt", "accountId"},
    {"TacticalRequest", "id"},
    {"CommsGroup", "id"},
    {"RoomTemplate", "id"},
    {"LifecycleEntry", "seq"},
    {"Qualification", "id"},
    {"MemberQualification", "accountId"},
    {"LogisticsLocation", "id"},
    {"LogisticsItem", "id"},
    {"InventoryPosition", "id"},
    {"LogisticsRequest", "id"},
    {"Reservation", "id"},
    {"Transfer", "id"},
    {"TransferLine", "reservationId"},
    {"LogisticsRequirement", "id"},
};

// Folds success into the text "<read>", so a value that reads when it should fail shows up as a
// plain string mismatch, and error() is reached only on a failed result.
template <class T>
std::string table_read_error(const json::Value& value) {
  auto r = json::from_value<T>(value);
  return r ? "<read>" : r.error().message;
}

template <class T>
class SnapshotRecordTable : public ::testing::Test {};

// gtest calls GetName with a type and its index; the index is dropped, so failures carry the
// record's table name instead of a number.
struct RecordName {
  template <class T>
  static std::string GetName(int) {
    return std::string(json::Record<T>::name);
  }
};

TYPED_TEST_SUITE(SnapshotRecordTable, AllRecords, RecordName);

TYPED_TEST(SnapshotRecordTable, EmptyObjectNamesTheFirstRequiredKey) {
  const auto key = kFirstRequiredKey.find(json::Record<TypeParam>::name);
  // Must be fatal: a record in AllRecords with no entry in the map above would otherwise have
  // end() dereferenced below.
  ASSERT_NE(key, kFirstRequiredKey.end());
  EXPECT_EQ(table_read_error<TypeParam>(json::Value(json::Value::Object{})),
            "missing field `" + std::string(key->second) + "`");
}

// Both reads are asserted before the comparison, because each result is dereferenced there.
TYPED_TEST(SnapshotRecordTable, ArrayFormsReadAsTheObjectForm) {
  constexpr auto name = json::Record<TypeParam>::name;
  auto from_object = json::from_value<TypeParam>(object_fixture(name));
  ASSERT_TRUE(from_object) << from_object.error().message;

  // Written by hand in field order, not taken from the table: catches a table
  // out of order.
  auto from_hand_array = json::from_value<TypeParam>(array_fixture(name));
  ASSERT_TRUE(from_hand_array) << from_hand_array.error().message;
  EXPECT_EQ(*from_hand_array, *from_object);
}

TYPED_TEST(SnapshotRecordTable, OneElementTooManyIsRefusedWhateverItHolds) {
  auto items = array_fixture(json::Record<TypeParam>::name).as_array();
  // The expected length counts the surplus element: a fixture of 5 elements is refused with
  // "invalid length 6".
  const auto n = items.size() + 1;
  // Null is tried as well as a string, so a reader that skips trailing nulls or treats them as
  // absent fields fails here.
  for (auto surplus : {json::Value(nullptr), json::Value(std::string("x"))}) {
    // A fresh copy for each surplus value keeps the length at n on the second pass.
    auto longer = items;
    longer.push_back(surplus);
    EXPECT_EQ(table_read_error<TypeParam>(json::Value(std::move(longer))),
              "invalid length " + std::to_string(n) + ", expected fewer elements in array");
  }
}

}  // namespace
