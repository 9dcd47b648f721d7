// The one-time import of the older chat files: what a file must look like to be
// taken, how its time values are stored, and what survives a failed import.
#include <gtest/gtest.h>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/older_files.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using Strings = std::vector<std::string>;

class Import : public test_support::StoreTest {
 protected:
  // Each row becomes one text with its fields joined by bars. In SQL, joining with NULL gives NULL
  // for the whole text, so ifnull turns an unset edited_at into "-". Sorting by id keeps the
  // expected lists independent of the order of storage.
  Strings message_rows() const {
    return column(
        "SELECT id || '|' || body || '|' || sent_at || '|' || ifnull(edited_at, '-') FROM messages "
        "ORDER BY id");
  }
};

// Both record forms stand in one file: an object with named fields and an array with the same
// fields by position. The two times differ as well. "1500" is a count of milliseconds written as a
// string, and the second is a date with a padded fraction and an offset.
constexpr const char* kMessages =
    R"([{"id":"msg_1","channelId":"chn_x","authorId":"usr_1","body":"one","sentAt":"1500"},)"
    R"(["msg_2","chn_x","usr_1","two","2026-05-01T10:00:00.500+02:00"]])";

// Opening the store is what runs the import, so no import call appears here. The connection lives
// in its own braces and is closed before the rows are looked at.
TEST_F(Import, OlderFilesAreImportedOnceWithTheirTimesInClockForm) {
  write_file("channels.json",
             R"([{"id":"chn_1","workspaceId":"wks_1","name":"general","createdAt":"0","x":[{}]}])");
  write_file("messages.json", kMessages);
  write_file("reads.json",
             R"([{"channelId":"chn_gone","lastReadAt":"2026-01-01T00:00:00+00:00"}])");
  { Connection db = open(); }
  // The record names neither category, position, kind nor topic, so the row shows their defaults:
  // no category, 0, "text" and an empty topic. createdAt "0" is zero milliseconds, the start of
  // 1970, and the unknown key "x" is passed over.
  EXPECT_EQ(column("SELECT id||'|'||workspace_id||'|'||name||'|'||created_at||'|'||"
                   "ifnull(category_id,'-')||'|'||position||'|'||kind||'|'||topic FROM channels"),
            Strings{"chn_1|wks_1|general|1970-01-01T00:00:00Z|-|0|text|"});
  // 1500 milliseconds become 1.5 seconds after the start of 1970. In the second stamp .500 loses
  // its trailing zeros, but +02:00 stays, so the time is not converted to UTC.
  EXPECT_EQ(message_rows(), (Strings{"msg_1|one|1970-01-01T00:00:01.5Z|-",
                                     "msg_2|two|2026-05-01T10:00:00.5+02:00|-"}));
  // No channel chn_gone exists, yet its read mark is kept. The offset +00:00 is rewritten as Z.
  EXPECT_EQ(column("SELECT channel_id || '|' || last_read_at FROM reads"),
            Strings{"chn_gone|2026-01-01T00:00:00Z"});
  expect_intact();

  // Done once: later changes to the files are never read.
  write_file("messages.json", "[]");
  write_file("channels.json", "[]");
  { Connection db = open(); }
  EXPECT_EQ(message_rows().size(), 2u);
}

TEST_F(Import, UnusableFileIsSkippedAndTheOthersStillCount) {
  // The comma after the record breaks the JSON, so the file is dropped as a whole, even though the
  // record before the comma is complete.
  write_file("channels.json", R"([{"id":"chn_1","workspaceId":"w","name":"n","createdAt":"t"},])");
  write_file("messages.json", kMessages);
  { Connection db = open(); }
  EXPECT_EQ(column("SELECT count(*) FROM channels"), Strings{"0"});
  EXPECT_EQ(message_rows().size(), 2u);
  // The import counts as done although one file was skipped, so a later open does not try
  // channels.json again.
  EXPECT_EQ(column("SELECT value FROM meta WHERE key='json_import_done'"), Strings{"1"});
}

TEST_F(Import, RepeatedIdKeepsTheLaterRecord) {
  // The first record has a reaction and att_1; the second has the same id, no reactions and att_2.
  // The later one must replace the earlier with all that hangs on it, not be merged into it.
  write_file("messages.json",
             R"([{"id":"msg_1","channelId":"c","authorId":"u","body":"early words","sentAt":"t",)"
             R"("reactions":[{"emoji":"👍","userIds":["usr_1"]}],)"
             R"("attachments":[["att_1","a.png","image/png",3,"attachments/a.png"]]},)"
             R"({"id":"msg_1","channelId":"c","authorId":"u","body":"late words","sentAt":"t",)"
             R"("attachments":[["att_2","b.png","image/png",4,"attachments/../../x"]]}])");
  { Connection db = open(); }
  // "t" cannot be read as a time, so it is stored just as it came.
  EXPECT_EQ(message_rows(), Strings{"msg_1|late words|t|-"});
  EXPECT_EQ(column("SELECT count(*) FROM reactions"), Strings{"0"});
  // The import stores the path as written, without the path check that sending a message applies.
  EXPECT_EQ(column("SELECT id || ' ' || path FROM attachments"),
            Strings{"att_2 attachments/../../x"});
  // The search index has to follow the replacement too, otherwise a search for "early" would still
  // lead to a row that no longer has that word.
  EXPECT_EQ(column("SELECT rowid FROM messages_fts WHERE messages_fts MATCH 'early'"), Strings{});
  expect_intact();
}

TEST_F(Import, FlagWithAnyValueMeansDone) {
  {
    // The first open finds no files but still sets the flag. The UPDATE depends on that: without a
    // row to change, the next open would import both messages.
    Connection db = open();
    ASSERT_TRUE(db.execute("UPDATE meta SET value='0' WHERE key='json_import_done'"));
  }
  write_file("messages.json", kMessages);
  { Connection db = open(); }
  EXPECT_EQ(column("SELECT count(*) FROM messages"), Strings{"0"});
}

TEST_F(Import, FailedWriteFailsTheOpenAndTheImportRunsAgain) {
  {
    Connection db = open();
    // Emptying meta removes the done flag, so the next open imports again. The trigger then
    // refuses the first read mark, which stands for a write that fails partway.
    ASSERT_TRUE(
        db.execute("DELETE FROM meta; CREATE TRIGGER no_reads BEFORE INSERT ON reads BEGIN "
                   "SELECT RAISE(ABORT, 'reads are refused'); END;"));
  }
  write_file("messages.json", kMessages);
  write_file("reads.json", R"([["chn_1","2026-01-01T00:00:00Z"]])");
  auto failed = open_messaging_db(store());
  ASSERT_FALSE(failed);
  // The text raised by the trigger comes back unchanged as the error of the open.
  EXPECT_EQ(failed.error().message, "reads are refused");
  EXPECT_EQ(message_rows().size(), 2u);  // written before the failure, and kept
  // With the flag still unset, the next open starts the import over.
  EXPECT_EQ(column("SELECT count(*) FROM meta WHERE key='json_import_done'"), Strings{"0"});
  expect_intact();

  {
    // This goes past open_messaging_db, which would run the import and fail on the trigger again
    // before it could be dropped.
    auto raw = db::Connection::open(db_file());
    ASSERT_TRUE(raw->execute("DROP TRIGGER no_reads"));
  }
  { Connection db = open(); }
  // The second run meets the rows kept from the first one. The count stays at 2 because a record
  // with a known id replaces its row.
  EXPECT_EQ(message_rows().size(), 2u);
  EXPECT_EQ(column("SELECT count(*) FROM reads"), Strings{"1"});
  expect_intact();
}

// What makes a whole file unusable, and what is still read.
TEST(OlderFiles, FileRules) {
  corvalen::testing::TempDir dir;
  const auto file = dir.path() / "messages.json";
  struct Case {
    std::string text;
    bool usable;
  };
  // The shortest usable array form: five values, with everything after the send time left out.
  const std::string m5 = R"(["msg_1","c","u","b","t"])";
  // In the object form unknown keys are passed over at any depth, but a known key given twice
  // spoils the file. editedAt and replyToId may be null; reactions may be left out but not null.
  // The array form takes nine values at most, so a tenth is refused. An attachment size must be a
  // whole number written without a fraction, so both -1 and 1.0 fail.
  const Case cases[] = {
      {"[]", true},
      {" \n[" + m5 + "]\t\r\n", true},
      {"\xEF\xBB\xBF[" + m5 + "]", false},  // byte-order mark
      {"[" + m5 + ",]", false},             // trailing comma
      {"[" + m5 + "] []", false},           // a second value
      {"{}", false},
      {R"([{"id":"m","channelId":"c","authorId":"u","body":"b","sentAt":1500}])", false},
      {R"([{"id":"m","channelId":"c","authorId":"u","body":"b","sentAt":"t","body":"b"}])", false},
      {R"([{"id":"m","channelId":"c","authorId":"u","body":"b","sentAt":"t","reactions":null}])",
       false},
      {R"([{"id":"m","channelId":"c","authorId":"u","body":"b","sentAt":"t","editedAt":null,)"
       R"("replyToId":null,"extra":{"deep":[1,{"x":null}]}}])",
       true},
      {R"([["m","c","u","b","t",null,[["👍"]]]])", false},  // reaction with one value
      {R"([["m","c","u","b","t",null,[],[["a","n","image/png",-1,"p"]]]])", false},
      {R"([["m","c","u","b","t",null,[],[["a","n","image/png",1.0,"p"]]]])", false},
      {R"([["m","c","u","b","t",null,[],[],null,"surplus"]])", false},
      {"[[\"m\",\"c\",\"u\",\"\xC3\",\"t\"]]", false},  // not UTF-8
  };
  for (const auto& c : cases) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before it is
    // read back. Binary mode keeps the bytes, line ends included, as the case gives them.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(read_older_chat_file<protocol::MessageInfo>(file).has_value(), c.usable) << c.text;
  }
  EXPECT_FALSE(read_older_chat_file<protocol::MessageInfo>(dir.path() / "missing.json"));
  // A folder where the file should be.
  std::filesystem::create_directory(dir.path() / "channels.json");
  EXPECT_FALSE(read_older_chat_file<protocol::ChannelInfo>(dir.path() / "channels.json"));

  const auto channels = dir.path() / "c.json";
  // Position and topic have defaults when they are left out, but an explicit null is not the same
  // as leaving them out and makes the file unusable.
  for (const char* text :
       {R"([{"id":"a","workspaceId":"b","name":"c","createdAt":"d","position":null}])",
        R"([{"id":"a","workspaceId":"b","name":"c","createdAt":"d","topic":null}])"}) {
    std::ofstream(channels, std::ios::trunc) << text;
    EXPECT_FALSE(read_older_chat_file<protocol::ChannelInfo>(channels)) << text;
  }
  // The smallest 64-bit number has no positive counterpart, so a reader that parsed the digits
  // first and negated them afterwards would overflow here.
  std::ofstream(channels, std::ios::trunc)
      << R"([{"id":"a","workspaceId":"b","name":"c","createdAt":"d","categoryId":null,"position":-9223372036854775808}])";
  auto read = read_older_chat_file<protocol::ChannelInfo>(channels);
  // The size check must stop the test, since front() on an empty list is undefined.
  ASSERT_TRUE(read && read->size() == 1);
  EXPECT_EQ(read->front().position, INT64_MIN);
  EXPECT_EQ(read->front().kind, "text");
}

}  // namespace
}  // namespace corvalen::messaging
