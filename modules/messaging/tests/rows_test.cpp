// Rows to records: defaults of old channel rows, column-type failures, and the
// user-id list text.
#include <gtest/gtest.h>

#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/schema.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

// No SetUp here: the migration test has to build the database itself, starting from an older
// schema.
class Rows : public test_support::StoreTest {};

TEST_F(Rows, ChannelRowFromBeforeTheChannelModelTakesTheColumnDefaults) {
  // Versions 1 to 3 only, a channel row, then the rest.
  auto steps = messaging_migrations();
  // Nothing has created the workspace folder yet, and the database file needs it.
  std::filesystem::create_directories(folder());
  ASSERT_TRUE(db::run_migrations(db_file(), steps, 3));
  {
    // Opened directly rather than through open(), which would run the remaining migrations first.
    // At version 3 the table has just four columns, as the insert shows.
    auto raw = db::Connection::open(db_file());
    ASSERT_TRUE(raw->execute("INSERT INTO channels VALUES('chn_1','wks_1','old','t')"));
  }
  // This open brings the schema up to date, so the old row gains its category, position, kind and
  // topic from the column defaults.
  Connection db = open();
  auto select = db.prepare(kSelectChannels);
  ASSERT_TRUE(select);
  auto channels = collect_rows(*select, channel_from_row);
  ASSERT_TRUE(channels);
  ASSERT_EQ(channels->size(), 1u);
  EXPECT_EQ(channels->front(),
            (protocol::ChannelInfo{"chn_1", "wks_1", "old", "t", std::nullopt, 0, "text", ""}));

  // X'41' is a blob holding the byte of "A". SQLite does not convert blobs to text on insert, so
  // the name column really stores a blob.
  ASSERT_TRUE(
      db.execute("INSERT INTO channels VALUES('chn_2','wks_1',X'41','t',NULL,-1,'text','')"));
  select = db.prepare(kSelectChannels);
  // One unreadable row fails the whole collection, although chn_1 still reads. The index in the
  // message counts from 0: id, workspace, name.
  auto failed = collect_rows(*select, channel_from_row);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "invalid column type BLOB at index 2 (name), expected TEXT");
}

TEST(UserIds, ListTextRules) {
  using Ids = std::vector<std::string>;
  EXPECT_EQ(user_ids_to_json({}), "[]");
  const Ids odd{"usr_\"1\"", "usr_\\", "usr_\n\x01\x7f", "usr_é", "usr_2", "usr_2"};
  const std::string text = user_ids_to_json(odd);
  // Only what JSON demands is escaped: quote, backslash and characters below 0x20. DEL and é stay
  // raw, and the repeated usr_2 is kept.
  EXPECT_EQ(
      text,
      "[\"usr_\\\"1\\\"\",\"usr_\\\\\",\"usr_\\n\\u0001\x7f\",\"usr_é\",\"usr_2\",\"usr_2\"]");
  EXPECT_EQ(user_ids_from_json(text), odd);

  // An unreadable list is nullopt, distinct from the empty list. One element that is not a string
  // voids the whole list.
  const std::pair<const char*, std::optional<Ids>> cases[] = {
      {"[]", Ids{}},        {" [ \"a\" , \"b\" ] ", Ids{"a", "b"}}, {"not json", std::nullopt},
      {"{}", std::nullopt}, {"[\"a\", 1]", std::nullopt},           {"[null]", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(user_ids_from_json(in), out) << in;
}

}  // namespace
}  // namespace corvalen::messaging
