// The chat records in both JSON forms, their defaults, failures and written form.
#include <gtest/gtest.h>

#include "corvalen/protocol/chat.hpp"

namespace json = corvalen::json;
using namespace corvalen::protocol;

namespace {

// Success comes back as "<read>", so a text that should have been refused shows up as an ordinary
// mismatch instead of an access to a missing error.
template <class T>
std::string chat_read_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "<read>" : r.error().message;
}

TEST(ChatRecords, ChannelWithOnlyRequiredKeysTakesDefaultsAndWritesAllMembers) {
  // Four members are enough for a channel. The other four take their defaults and are still
  // written, with a null categoryId rather than an absent one.
  auto c = json::from_text<ChannelInfo>(
      R"({"id":"chn_1","workspaceId":"wks_1","name":"general","createdAt":"2026-01-01T00:00:00Z"})");
  ASSERT_TRUE(c);
  EXPECT_EQ(
      write_channel_json(*c),
      R"({"id":"chn_1","workspaceId":"wks_1","name":"general","createdAt":"2026-01-01T00:00:00Z",)"
      R"("categoryId":null,"position":0,"kind":"text","topic":""})");
  // The array form goes by position: the four required values come first, and a shorter array
  // leaves the later fields at their defaults.
  auto from_array =
      json::from_text<ChannelInfo>(R"(["chn_1","wks_1","general","2026-01-01T00:00:00Z"])");
  ASSERT_TRUE(from_array);
  EXPECT_EQ(*from_array, *c);
  // The fifth element is the category, where null is accepted, and the sixth is the position,
  // which is signed and may be negative.
  auto negative = json::from_text<ChannelInfo>(R"(["a","b","c","d",null,-3])");
  ASSERT_TRUE(negative);
  EXPECT_EQ(write_channel_json(*negative),
            R"({"id":"a","workspaceId":"b","name":"c","createdAt":"d","categoryId":null,)"
            R"("position":-3,"kind":"text","topic":""})");
}

TEST(ChatRecords, MessageDefaultsAndWrittenForm) {
  auto m = json::from_text<MessageInfo>(
      R"({"id":"msg_1","channelId":"chn_1","authorId":"usr_1","body":"hi","sentAt":"t","editedAt":null})");
  ASSERT_TRUE(m);
  EXPECT_EQ(write_message_json(*m),
            R"({"id":"msg_1","channelId":"chn_1","authorId":"usr_1","body":"hi","sentAt":"t",)"
            R"("editedAt":null,"reactions":[],"attachments":[],"replyToId":null})");
  // Fills the two lists and the reply id, which the first text left at their defaults, so that the
  // round trip also covers nested records and non-ASCII text.
  MessageInfo full = *m;
  full.reactions = {{"👍", {"usr_1", "usr_2"}}};
  full.attachments = {{"att_1", "a.png", "image/png", 12, "attachments/a.png"}};
  full.reply_to_id = "msg_0";
  auto back = json::from_text<MessageInfo>(write_message_json(full));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, full);
  EXPECT_EQ(
      write_attachment_json(full.attachments[0]),
      R"({"id":"att_1","name":"a.png","mime":"image/png","size":12,"path":"attachments/a.png"})");
}

TEST(ChatRecords, ReadingFailures) {
  // The column is part of the expected text. For a missing field or a short array it is the last
  // character before the closing bracket: the first text has 44 characters and reports 43. For a
  // bad value it is the end of that value, 69 for both position cases. When several fields are
  // missing, the first in field order is named, so workspaceId comes before name.
  const std::pair<std::string, std::string> channel_cases[] = {
      {R"({"id":"a","workspaceId":"b","createdAt":"d"})",
       "missing field `name` at line 1 column 43"},
      {R"({"id":"a","createdAt":"d"})", "missing field `workspaceId` at line 1 column 25"},
      {R"({"id":"a","workspaceId":"b","name":"c","createdAt":"d","position":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 69"},
      {R"({"id":"a","workspaceId":"b","name":"c","createdAt":"d","position":"3"})",
       "invalid type: string \"3\", expected i64 at line 1 column 69"},
      {R"(["a","b","c"])",
       "invalid length 3, expected struct ChannelInfo with 8 elements at line 1 column 12"},
  };
  for (const auto& [text, error] : channel_cases)
    EXPECT_EQ(chat_read_error<ChannelInfo>(text), error);

  // Leaving reactions out gives an empty list, but an explicit null is an error.
  EXPECT_EQ(
      chat_read_error<MessageInfo>(
          R"({"id":"m","channelId":"c","authorId":"u","body":"","sentAt":"t","reactions":null})"),
      "invalid type: null, expected a sequence at line 1 column 80");
  EXPECT_EQ(chat_read_error<MessageInfo>(
                R"({"id":"m","channelId":"c","authorId":"u","body":"","sentAt":"t",)"
                R"("attachments":[{"id":"a","name":"n","mime":"image/png","path":"p"}]})"),
            "missing field `size` at line 1 column 129");
  EXPECT_EQ(chat_read_error<Attachment>(R"({"id":"a","name":"n","mime":"m","size":-1,"path":"p"})"),
            "invalid value: integer `-1`, expected u64 at line 1 column 41");
  // Reading checks the types of the members, not the attachment rules, so this size and this path
  // are both accepted.
  EXPECT_EQ(chat_read_error<Attachment>(
                R"({"id":"a","name":"n","mime":"m","size":26214401,"path":"../x"})"),
            "<read>");
  // The length in the message counts the fields of the whole record, optional ones included,
  // although five elements would be enough.
  EXPECT_EQ(chat_read_error<MessageInfo>(R"(["m","c","u","b"])"),
            "invalid length 4, expected struct MessageInfo with 9 elements at line 1 column 16");
  EXPECT_EQ(chat_read_error<Reaction>(R"(["x"])"),
            "invalid length 1, expected struct Reaction with 2 elements at line 1 column 4");
  EXPECT_EQ(chat_read_error<ChannelRead>(R"(["c"])"),
            "invalid length 1, expected struct ChannelRead with 2 elements at line 1 column 4");
  EXPECT_EQ(chat_read_error<Attachment>(R"(["a","n","m",1])"),
            "invalid length 4, expected struct Attachment with 5 elements at line 1 column 14");
  EXPECT_EQ(chat_read_error<MessageInfo>("5"),
            "invalid type: integer `5`, expected struct MessageInfo at line 1 column 1");
}

TEST(ChatRecords, AttachmentsArgumentReadFromAParsedValue) {
  // One list may mix the object and the array form of its records.
  auto args =
      json::parse(R"([{"id":"a","name":"n","mime":"m","size":1,"path":"p"},["b","n","m",2,"q"]])");
  auto list = json::from_value<std::vector<Attachment>>(*args);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->at(1).size, 2u);
  // Errors from an already parsed value carry no line and column. Six elements for a five-field
  // record are refused as surplus, with a different text from an array that is too short.
  auto bad = json::from_value<std::vector<Attachment>>(*json::parse(R"([["b","n","m",2,"q",0]])"));
  EXPECT_EQ(bad.error().message, "invalid length 6, expected fewer elements in array");
}

}  // namespace
