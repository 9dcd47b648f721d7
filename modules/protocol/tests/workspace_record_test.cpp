// New workspaces and chat records as their constructors make them.
#include <gtest/gtest.h>

#include "corvalen/protocol/chat_constructors.hpp"
#include "corvalen/protocol/workspace.hpp"

using namespace corvalen::protocol;
namespace json = corvalen::json;

TEST(Constructors, NewWorkspace) {
  const WorkspaceInfo w = new_workspace("  Mine ");
  EXPECT_TRUE(w.id.starts_with("wks_"));
  // Four characters of prefix and 36 of generated id.
  EXPECT_EQ(w.id.size(), 40u);
  // The constructor keeps the name as given, outer spaces included; it neither trims nor refuses.
  EXPECT_EQ(w.name, "  Mine ");
  EXPECT_EQ(w.icon, "\xF0\x9F\x90\x86");
  EXPECT_EQ(w.created_at.back(), 'Z');
}

TEST(Constructors, NewChannelAndMessageWrittenForms) {
  const ChannelInfo c = new_channel("wks_1", " general ");
  EXPECT_TRUE(c.id.starts_with("chn_"));
  // The id and time differ on each run, so they are spliced into the expected text. Everything
  // else is compared byte for byte, which fixes the key order and the defaults.
  EXPECT_EQ(write_channel_json(c),
            R"({"id":")" + c.id + R"(","workspaceId":"wks_1","name":" general ","createdAt":")" +
                c.created_at + R"(","categoryId":null,"position":0,"kind":"text","topic":""})");
  const MessageInfo m = new_message("chn_1", "usr_1", "hi");
  EXPECT_TRUE(m.id.starts_with("msg_"));
  // Unset optional fields are written as null and empty lists as [], not left out.
  EXPECT_EQ(write_message_json(m),
            R"({"id":")" + m.id +
                R"(","channelId":"chn_1","authorId":"usr_1","body":"hi","sentAt":")" + m.sent_at +
                R"(","editedAt":null,"reactions":[],"attachments":[],"replyToId":null})");
}
