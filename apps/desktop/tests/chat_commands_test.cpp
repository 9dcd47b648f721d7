/*
 * Drives the chat commands as a page would, with JSON arguments in and JSON or an error text out,
 * against a state directory in the fixture's temporary folder. The tests follow the order in which
 * a command can fail: reading the arguments, loading the profile, loading the workspace, opening
 * the database and finally the store's own rules. Between them, one long conversation and a paging
 * test pin down the normal answers. Several tests also look at the files on disk, since a failed
 * command must not overwrite damaged data.
 */
#include <gtest/gtest.h>

#include <string>

#include "command_fixture.hpp"

namespace corvalen::desktop::testing {
namespace {

class ChatCommands : public CommandTest {
 protected:
  // The name is pasted into the JSON text unescaped, so callers must pass one without quotes or
  // backslashes; the same holds for the body in send.
  std::string channel(std::string_view name) {
    return call("create_channel", R"({"name":")" + std::string(name) + R"("})")
        .value()
        .find("id")
        ->as_string();
  }
  json::Value send(const std::string& channel_id, std::string_view body) {
    return call("send_message",
                R"({"channelId":")" + channel_id + R"(","body":")" + std::string(body) + R"("})")
        .value();
  }
  std::string id_of(const json::Value& record) { return record.find("id")->as_string(); }
  // A channel without a summary is reported as a failure and counted as 0. ADD_FAILURE is used
  // because the ASSERT macros return without a value and cannot stand in a function that returns
  // one.
  std::uint64_t unread(const std::string& channel_id) {
    const auto summaries = call("get_channel_summaries").value();
    for (const auto& s : summaries.as_array()) {
      if (s.find("channelId")->as_string() == channel_id) return s.find("unread")->as_unsigned();
    }
    ADD_FAILURE() << "no summary for " << channel_id;
    return 0;
  }
};

TEST_F(ChatCommands, ArgumentsThatCannotBeReadNeverReachTheStore) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string_view error;
  };
  // The cases cover a missing key, a number of the wrong sign or kind, a wrong container, a
  // missing field inside a list element, and null where a string is required. The whole text is
  // compared, so the wording is part of the contract with the pages.
  const Case cases[] = {
      {"mark_read", "{}",
       "invalid args `channelId` for command `mark_read`: command mark_read missing required key "
       "channelId"},
      {"get_messages", R"({"channelId":"c","limit":-1})",
       "invalid args `limit` for command `get_messages`: invalid value: integer `-1`, expected "
       "u64"},
      {"get_messages", R"({"channelId":"c","limit":1.5})",
       "invalid args `limit` for command `get_messages`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"send_message", R"({"channelId":"c","body":"x","attachments":{}})",
       "invalid args `attachments` for command `send_message`: invalid type: map, expected a "
       "sequence"},
      {"send_message", R"({"channelId":"c","body":"x","attachments":[{"id":"att_1"}]})",
       "invalid args `attachments` for command `send_message`: missing field `name`"},
      {"send_message", R"({"channelId":"c"})",
       "invalid args `body` for command `send_message`: command send_message missing required key "
       "body"},
      {"search_messages", R"({"query":"x","hasAttachment":"yes"})",
       "invalid args `hasAttachment` for command `search_messages`: invalid type: string \"yes\", "
       "expected a boolean"},
      {"toggle_reaction", R"({"messageId":null,"emoji":"x"})",
       "invalid args `messageId` for command `toggle_reaction`: invalid type: null, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(std::string(c.command), c.args).error(), c.error) << c.command << c.args;
  }
  // Not even the workspace was looked at, let alone the profile.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST_F(ChatCommands, AConversationFromAnEmptyStateDirectory) {
  EXPECT_EQ(call("get_channels").json, "[]");
  const auto workspace = call("get_workspace").value();

  // Channel names are trimmed, whereas the message body " hi " further down keeps its spaces.
  const auto general = call("create_channel", R"({"name":"  General  "})").value();
  EXPECT_EQ(general.find("name")->as_string(), "General");
  EXPECT_EQ(general.find("workspaceId")->as_string(), id_of(workspace));
  EXPECT_EQ(call("get_channels").value(), json::Value(json::Value::Array{general}));
  const std::string general_id = id_of(general);

  // No profile exists up to this point; sending the first message needs an author and so creates
  // one with the default name.
  ASSERT_FALSE(std::filesystem::exists(state("profile.json")));
  const auto first = call("send_message", R"({"channelId":")" + general_id +
                                              R"(","body":" hi ","attachments":null})")
                         .value();
  const auto profile = call("get_profile").value();
  EXPECT_EQ(profile.find("displayName")->as_string(), "New User");
  EXPECT_EQ(first.find("authorId")->as_string(), id_of(profile));
  EXPECT_EQ(first.find("body")->as_string(), " hi ");
  // The user's own message counts as unread until mark_read is called.
  EXPECT_EQ(unread(general_id), 1u);

  const auto edited =
      call("edit_message", R"({"messageId":")" + id_of(first) + R"(","body":"hello there"})")
          .value();
  EXPECT_EQ(edited.find("body")->as_string(), "hello there");
  EXPECT_TRUE(edited.find("editedAt")->is_string());

  // The escaped surrogate pair is left for the JSON parser to decode, as the raw string literal
  // passes it on unchanged. The same arguments are sent twice: the first call adds the reaction,
  // the second takes it away along with its now empty entry.
  const std::string toggle = R"({"messageId":")" + id_of(first) + R"(","emoji":"\ud83d\udc4d"})";
  const auto reacted = call("toggle_reaction", toggle).value();
  ASSERT_EQ(reacted.find("reactions")->as_array().size(), 1u);
  EXPECT_EQ(reacted.find("reactions")->as_array()[0].find("userIds")->as_array()[0].as_string(),
            id_of(profile));
  EXPECT_EQ(call("toggle_reaction", toggle).value().find("reactions")->as_array().size(), 0u);

  // A null channelId is accepted like an absent one and searches without a channel filter.
  const auto found = call("search_messages", R"({"query":"there","channelId":null})").value();
  ASSERT_EQ(found.as_array().size(), 1u);
  EXPECT_EQ(id_of(found.as_array()[0]), id_of(first));
  EXPECT_EQ(call("search_messages", R"({"query":"there","hasAttachment":true})").json, "[]");

  const auto read = call("mark_read", R"({"channelId":")" + general_id + R"("})").value();
  EXPECT_EQ(read.find("channelId")->as_string(), general_id);
  EXPECT_EQ(unread(general_id), 0u);

  // Deleting answers what is left in every channel, not only this one.
  const std::string random_id = channel("random");
  const auto other = send(random_id, "elsewhere");
  const auto second = send(general_id, "second");
  const auto left = call("delete_message", R"({"messageId":")" + id_of(first) + R"("})").value();
  // The remaining messages come in the order they were sent, across channels: other, then second.
  EXPECT_EQ(left, json::Value(json::Value::Array{other, second}));
}

TEST_F(ChatCommands, PagesHoldFiftyMessagesUnlessAskedOtherwise) {
  const std::string id = channel("busy");
  std::vector<std::string> ids;
  // With 55 messages and a page of 50, the newest are kept and listed oldest first, so the page
  // starts at ids[5] and the five before it make hasMore true.
  for (int i = 0; i < 55; ++i) ids.push_back(id_of(send(id, "m" + std::to_string(i))));

  const std::string args = R"({"channelId":")" + id + R"(")";
  // An absent limit and an explicit null must both give the default.
  for (const auto& limit : {std::string(), std::string(R"(,"limit":null)")}) {
    const auto page = call("get_messages", args + limit + "}").value();
    ASSERT_EQ(page.find("messages")->as_array().size(), 50u) << limit;
    EXPECT_EQ(id_of(page.find("messages")->as_array().front()), ids[5]);
    EXPECT_TRUE(page.find("hasMore")->as_bool());
  }
  // Only ids[0] to ids[4] precede ids[5], so a limit of 10 yields five messages and nothing more
  // to fetch.
  const auto before =
      call("get_messages", args + R"(,"limit":10,"before":")" + ids[5] + R"("})").value();
  ASSERT_EQ(before.find("messages")->as_array().size(), 5u);
  EXPECT_FALSE(before.find("hasMore")->as_bool());
  // A limit of zero is valid: the page is empty, yet hasMore still tells that messages exist.
  EXPECT_EQ(call("get_messages", args + R"(,"limit":0})").json,
            R"({"messages":[],"hasMore":true})");
}

TEST_F(ChatCommands, ADamagedWorkspaceFileStopsEveryChatCommandAndStaysAsItWas) {
  // The text stops in the middle of an object, so it cannot be parsed as JSON.
  const std::string damaged = "{\"id\":\"wks_1\",\"name\":";
  put(state("workspace.json"), damaged);
  // These arguments are all well formed, so each call gets past argument reading and fails on the
  // workspace. The ids need not exist, because no store is reached.
  const std::pair<std::string_view, std::string_view> calls[] = {
      {"get_channels", "{}"},
      {"create_channel", R"({"name":"x"})"},
      {"get_messages", R"({"channelId":"c"})"},
      {"send_message", R"({"channelId":"c","body":"x"})"},
      {"edit_message", R"({"messageId":"m","body":"x"})"},
      {"delete_message", R"({"messageId":"m"})"},
      {"search_messages", R"({"query":"x"})"},
      {"toggle_reaction", R"({"messageId":"m","emoji":"x"})"},
      {"mark_read", R"({"channelId":"c"})"},
      {"get_channel_summaries", "{}"},
      {"attach_file", R"({"sourcePath":"/etc/hostname"})"},
  };
  for (const auto& [name, args] : calls) {
    const std::string error = call(std::string(name), args).error();
    EXPECT_TRUE(error.starts_with("The local workspace could not be loaded: ")) << name << error;
  }
  // The damaged file must survive byte for byte, as replacing it with a fresh workspace would lose
  // the user's data.
  EXPECT_EQ(slurp(state("workspace.json")), damaged);
  EXPECT_FALSE(std::filesystem::exists(state("workspaces")));
  // The two that need an author read the profile first, and keep it.
  EXPECT_TRUE(std::filesystem::exists(state("profile.json")));
}

TEST_F(ChatCommands, AProfileThatCannotBeReadStopsSendingAndReacting) {
  const std::string id = channel("general");
  // A directory in the file's place makes the profile present but unreadable, which differs from a
  // missing one that would simply be created.
  std::filesystem::create_directory(state("profile.json"));
  // The second argument text is wrapped in std::string so that both pairs have the same type,
  // which the braced list needs.
  for (const auto& [name, args] :
       {std::pair{"send_message", R"({"channelId":")" + id + R"(","body":"x"})"},
        std::pair{"toggle_reaction", std::string(R"({"messageId":"m","emoji":"x"})")}}) {
    const std::string error = call(name, args).error();
    EXPECT_TRUE(error.starts_with("could not load the profile: ")) << error;
  }
  // Reading messages needs no author, so it still works with the broken profile.
  EXPECT_EQ(call("get_messages", R"({"channelId":")" + id + R"("})").json,
            R"({"messages":[],"hasMore":false})");
}

TEST_F(ChatCommands, ADatabaseThatCannotBeOpenedListsNothingAndRefusesChanges) {
  // get_workspace is called first because its id names the folder. A directory called messaging.db
  // then keeps the database from being opened.
  const auto folder = dir / "workspaces" / id_of(call("get_workspace").value());
  std::filesystem::create_directories(folder / "messaging.db");
  // Reading commands answer with empty results, while the changing ones below must report an error
  // so that the page does not take a lost change for a saved one.
  EXPECT_EQ(call("get_channels").json, "[]");
  EXPECT_EQ(call("get_channel_summaries").json, "[]");
  EXPECT_EQ(call("search_messages", R"({"query":"x"})").json, "[]");
  EXPECT_EQ(call("get_messages", R"({"channelId":"c"})").json,
            R"({"messages":[],"hasMore":false})");
  // Only the presence of an error is checked, not its wording.
  EXPECT_FALSE(call("create_channel", R"({"name":"x"})").error().empty());
  EXPECT_FALSE(call("mark_read", R"({"channelId":"c"})").error().empty());
}

TEST_F(ChatCommands, TheStoresOwnRefusalsReachThePageUnchanged) {
  const std::string id = channel("general");
  // A name of spaces is empty after trimming and so counts as missing.
  EXPECT_EQ(call("create_channel", R"({"name":"   "})").error(), "name: required");
  EXPECT_EQ(call("edit_message", R"({"messageId":"msg_none","body":"x"})").error(),
            "message not found: msg_none");
  // A body of spaces alone counts as empty too, and without an attachment the message is refused.
  EXPECT_EQ(call("send_message", R"({"channelId":")" + id + R"(","body":"  "})").error(),
            "message: body or attachment required");
}

}  // namespace
}  // namespace corvalen::desktop::testing
