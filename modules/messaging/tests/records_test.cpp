// The JSON forms the pages receive, and the `attachments` argument of send_message.
#include <gtest/gtest.h>

#include "corvalen/messaging/records.hpp"

namespace corvalen::messaging {
namespace {

TEST(ChatJson, EveryKeyAlwaysWritten) {
  // The quote in the name must come out escaped, the absent category as null rather than a dropped
  // key, and the position keeps its sign.
  protocol::ChannelInfo c{"chn_1", "wks_1", "a\"b", "t", std::nullopt, -1, "text", ""};
  EXPECT_EQ(protocol::write_channel_json(c),
            R"({"id":"chn_1","workspaceId":"wks_1","name":"a\"b","createdAt":"t",)"
            R"("categoryId":null,"position":-1,"kind":"text","topic":""})");
  // The values follow the field order of MessageInfo: after the send time come editedAt, the empty
  // reactions and attachments, and replyToId. The final true is the page's hasMore.
  MessagePage page{{{"msg_1", "chn_1", "usr_1", "x\n", "t", std::nullopt, {}, {}, std::nullopt}},
                   true};
  EXPECT_EQ(write_message_page_json(page),
            R"({"messages":[{"id":"msg_1","channelId":"chn_1","authorId":"usr_1","body":"x\n",)"
            R"("sentAt":"t","editedAt":null,"reactions":[],"attachments":[],"replyToId":null}],)"
            R"("hasMore":true})");
  EXPECT_EQ(write_message_page_json({}), R"({"messages":[],"hasMore":false})");
  EXPECT_EQ(
      write_channel_summary_json({"chn_1", "general", 0, std::nullopt, std::nullopt}),
      R"({"channelId":"chn_1","name":"general","unread":0,"lastPreview":null,"lastAt":null})");
  // 4294967295 is the largest 32-bit unsigned value; passing through a signed 32-bit type would
  // turn it into -1.
  EXPECT_EQ(json::to_compact(std::vector<ChannelSummary>{{"c", "n", 4294967295u, "p", "t"}}),
            R"([{"channelId":"c","name":"n","unread":4294967295,"lastPreview":"p","lastAt":"t"}])");
  EXPECT_EQ(write_channel_read_json({"chn_1", "2026-01-01T00:00:00Z"}),
            R"({"channelId":"chn_1","lastReadAt":"2026-01-01T00:00:00Z"})");
}

// Runs argument texts through the reader and compares either the whole list or the exact error
// text, so a reworded message fails here too.
TEST(AttachmentArgument, ShapeAndTypesOnly) {
  using AttachmentList = std::vector<protocol::Attachment>;
  // The size is the largest 64-bit unsigned value, which a double cannot hold exactly. The path
  // "../x" is accepted because this reader checks shape and types, not where a path leads.
  const protocol::Attachment a{"att_1", "a.png", "image/png", 18446744073709551615u, "../x"};
  // Null counts as an empty list. An object may carry unknown keys such as preview, while an array
  // gives the five fields by position: four elements are too few and six too many, each with its
  // own message. A size must be written as an unsigned integer, so "3", -1 and even 1e0, whose
  // value is whole, are refused.
  const std::pair<const char*, std::expected<AttachmentList, std::string>> cases[] = {
      {"null", AttachmentList{}},
      {"[]", AttachmentList{}},
      {R"([{"preview":"blob:x","id":"att_1","name":"a.png","mime":"image/png",)"
       R"("size":18446744073709551615,"path":"../x"}])",
       AttachmentList{a}},
      {R"([["att_1","a.png","image/png",18446744073709551615,"../x"]])", AttachmentList{a}},
      {R"("att_1")", std::unexpected("invalid type: string \"att_1\", expected a sequence")},
      {R"([{"id":"att_1","name":"a","mime":"m","path":"p"}])",
       std::unexpected("missing field `size`")},
      {R"([{"id":"i","name":"a","mime":"m","size":"3","path":"p"}])",
       std::unexpected("invalid type: string \"3\", expected u64")},
      {R"([{"id":"i","name":"a","mime":"m","size":-1,"path":"p"}])",
       std::unexpected("invalid value: integer `-1`, expected u64")},
      {R"([{"id":"i","name":"a","mime":"m","size":1e0,"path":"p"}])",
       std::unexpected("invalid type: floating point `1.0`, expected u64")},
      {R"([["i","a","m",3]])",
       std::unexpected("invalid length 4, expected struct Attachment with 5 elements")},
      {R"([["i","a","m",3,"p","q"]])",
       std::unexpected("invalid length 6, expected fewer elements in array")},
  };
  for (const auto& [text, expected] : cases) {
    auto value = json::parse(text);
    // Each text must be valid JSON, so that a refusal below comes from the attachment reader and
    // not from the parser.
    ASSERT_TRUE(value) << text;
    auto read = read_attachment_argument(*value);
    if (read) {
      // Stops before the dereference below when the case expected an error but the reader gave a
      // list.
      ASSERT_TRUE(expected) << text;
      EXPECT_EQ(*read, *expected) << text;
    } else {
      EXPECT_EQ(read.error().code, ErrorCode::Invalid) << text;
      // Wrapping the message in unexpected lets it be compared with the whole expected value: the
      // check fails if the case holds a list, without reading an error that is not there.
      EXPECT_EQ(std::unexpected(read.error().message), expected) << text;
    }
  }
}

}  // namespace
}  // namespace corvalen::messaging
