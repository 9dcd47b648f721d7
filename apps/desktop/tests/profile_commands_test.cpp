/*
 * Runs the profile commands by name with JSON arguments, as the dispatcher receives them, and
 * checks both the answer and the files left in the state directory. The fixture supplies the
 * calls, the paths and the sample picture. Where a command must change nothing, the test compares
 * the bytes of profile.json before and after, or checks that the file was never created. Error
 * texts are compared in full, so rewording a message means changing it here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "command_fixture.hpp"

namespace corvalen::desktop::testing {
namespace {

using ProfileCommands = CommandTest;

// Only the marker varies, so two plans can differ for no other reason. It is pasted in unescaped
// and must not contain quotes or backslashes.
std::string sync_args(std::string_view marker) {
  return R"({"server":"https://ops.example","accountId":"acc_1","remoteMarker":")" +
         std::string(marker) + R"("})";
}

TEST_F(ProfileCommands, WithoutAProfileTheSyncCommandsCreateNone) {
  // These calls have to come before get_profile, which creates the profile. Without one, the push
  // is an error while the two sync commands answer null.
  EXPECT_EQ(call("profile_push_payload").error(), "no local profile to apply");
  EXPECT_EQ(call("profile_sync_plan", sync_args("m1")).json, "null");
  EXPECT_EQ(call("profile_sync_recorded", sync_args("m1")).json, "null");
  EXPECT_FALSE(std::filesystem::exists(state("profile.json")));

  const auto profile = call("get_profile").value();
  EXPECT_EQ(profile.find("displayName")->as_string(), "New User");
  // A second read gives an equal profile, so the default is not made up afresh on each call.
  EXPECT_EQ(call("get_profile").value(), profile);

  // The decision follows the recorded marker. With nothing recorded it is unlinked; once m1 is
  // recorded, m1 gives up_to_date and m2, which differs, gives pull.
  EXPECT_EQ(call("profile_sync_plan", sync_args("m1")).value().find("decision")->as_string(),
            "unlinked");
  const auto recorded = call("profile_sync_recorded", sync_args("m1")).value();
  EXPECT_EQ(recorded.find("sync")->as_array().size(), 1u);
  EXPECT_EQ(call("profile_sync_plan", sync_args("m1")).value().find("decision")->as_string(),
            "up_to_date");
  EXPECT_EQ(call("profile_sync_plan", sync_args("m2")).value().find("decision")->as_string(),
            "pull");
}

TEST_F(ProfileCommands, UpdatesCheckTheRevisionAndChangeOnlyWhatIsGiven) {
  const auto created = call("get_profile").value();
  const std::string stored = slurp(state("profile.json"));

  // An update without fields is no change at all: the revision stays and the file keeps its bytes.
  EXPECT_EQ(call("update_profile").value(), created);
  EXPECT_EQ(slurp(state("profile.json")), stored);

  // The 7 plays a stale revision, so this works only while a new profile starts at some other
  // number. The message quotes both.
  EXPECT_EQ(call("update_profile", R"({"displayName":"Vex","expectedRevision":7})").error(),
            "your profile changed elsewhere while you were editing (revision " +
                std::to_string(created.find("revision")->as_unsigned()) +
                ", you had 7) — reopen it and try again");
  EXPECT_EQ(slurp(state("profile.json")), stored);

  const std::string revision = std::to_string(created.find("revision")->as_unsigned());
  // Surrounding spaces are trimmed from the name, and a null colour counts as not given. Several
  // fields changed in one call raise the revision by one, not by one per field.
  const auto renamed =
      call("update_profile", R"({"displayName":"  Vex  ","bio":"pilot","avatarColor":null,)"
                             R"("expectedRevision":)" +
                                 revision + "}")
          .value();
  EXPECT_EQ(renamed.find("displayName")->as_string(), "Vex");
  EXPECT_EQ(renamed.find("bio")->as_string(), "pilot");
  EXPECT_EQ(*renamed.find("avatarColor"), *created.find("avatarColor"));
  EXPECT_EQ(renamed.find("revision")->as_unsigned(), created.find("revision")->as_unsigned() + 1);

  // No expected revision is sent here, and the name is still checked.
  EXPECT_EQ(call("update_profile", R"({"displayName":""})").error(), "displayName: required");
}

TEST_F(ProfileCommands, ArgumentsThatCannotBeReadAreRefusedByTheDispatcher) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string_view error;
  };
  // Each error names the argument at fault: a negative or fractional number where an unsigned one
  // is needed, or a required key that is absent.
  const Case cases[] = {
      {"update_profile", R"({"expectedRevision":-1})",
       "invalid args `expectedRevision` for command `update_profile`: invalid value: integer "
       "`-1`, expected u64"},
      {"update_profile", R"({"expectedRevision":1.5})",
       "invalid args `expectedRevision` for command `update_profile`: invalid type: floating "
       "point `1.5`, expected u64"},
      {"profile_sync_plan", R"({"server":"s","accountId":"a"})",
       "invalid args `remoteMarker` for command `profile_sync_plan`: command profile_sync_plan "
       "missing required key remoteMarker"},
      {"profile_image_preview", R"({"slot":"avatar"})",
       "invalid args `sourcePath` for command `profile_image_preview`: command "
       "profile_image_preview missing required key sourcePath"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(std::string(c.command), c.args).error(), c.error) << c.args;
  }
  // The refusals come before a command can create the profile, so none of the cases leaves a file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(state("profile.json")));
}

TEST_F(ProfileCommands, TheCustomStatusIsSetAndClearedWithoutARevisionCheck) {
  const auto set =
      call("set_custom_status", R"({"status":{"emoji":"🚀","text":"on a run"}})").value();
  EXPECT_EQ(set.find("customStatus")->find("text")->as_string(), "on a run");
  // A null status and a missing one both mean clear.
  for (const auto args : {R"({"status":null})", "{}"}) {
    // Set again in each round, so that the second clear has something to remove and cannot pass on
    // the result of the first.
    call("set_custom_status", R"({"status":{"emoji":"","text":"busy"}})");
    EXPECT_TRUE(call("set_custom_status", args).value().find("customStatus")->is_null()) << args;
  }
}

// Argument text that does not read (an unpaired surrogate anywhere, nesting past
// the limit) is refused as such; it is not taken for no arguments, which would
// answer ok and save nothing, or clear the status.
TEST_F(ProfileCommands, UnreadableArgumentsAreRefusedAndChangeNothing) {
  call("set_custom_status", R"({"status":{"emoji":"🚀","text":"on a run"}})").value();
  const std::string before = slurp(state("profile.json"));
  // The brackets balance, so depth is the only reason to refuse this text.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // The text is refused as a whole, so the error may name an argument that is fine: displayName is
  // reported although the bad value sits in bio.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"update_profile", R"({"displayName":"Vex","bio":"\ud800"})",
       "invalid args `displayName` for command `update_profile`: unexpected end of hex escape"},
      {"update_profile", R"({"displayName":"Vex","bio":)" + deep + "}",
       "invalid args `displayName` for command `update_profile`: recursion limit exceeded"},
      {"set_custom_status", R"({"status":{"emoji":"\udc00","text":"x"}})",
       "invalid args `status` for command `set_custom_status`: lone leading surrogate in hex "
       "escape"},
      {"update_workspace", R"({"name":"W","icon":"\ud83d"})",
       "invalid args `name` for command `update_workspace`: unexpected end of hex escape"},
  };
  for (const auto& [command, args, error] : cases)
    EXPECT_EQ(call_text(command, args).error(), error) << args;
  EXPECT_EQ(slurp(state("profile.json")), before);
  EXPECT_FALSE(std::filesystem::exists(state("workspace.json")));
  // Commands without arguments read none, so nothing stops them.
  EXPECT_TRUE(call_text("get_profile", R"({"x":"\ud800"})").ok);
}

TEST_F(ProfileCommands, PicturesAreStoredByContentAndShownAsDataUrls) {
  const auto picture = dir / "avatar.png";
  put(picture, tiny_png());
  const std::string data_url =
      "data:image/png;base64,"
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII"
      "=";
  // Writing the path as a JSON value adds the quotes and escapes any character that would break
  // the argument text.
  const std::string source = json::to_compact(json::Value(picture.string()));

  EXPECT_EQ(call("profile_image_preview", R"({"slot":"banner","sourcePath":)" + source + "}")
                .value()
                .as_string(),
            data_url);
  // Slot names are case-sensitive: banner is accepted above, Avatar is not.
  EXPECT_EQ(
      call("profile_image_preview", R"({"slot":"Avatar","sourcePath":)" + source + "}").error(),
      "unknown profile image slot: Avatar");

  const auto profile =
      call("update_profile", R"({"avatar":{"action":"set","path":)" + source + "}}").value();
  const std::string key = profile.find("avatarImageKey")->as_string();
  EXPECT_TRUE(key.ends_with(".png")) << key;
  // The stored picture gives the same data URL as the source file, so its bytes were kept
  // unchanged.
  EXPECT_EQ(call("profile_image_src", R"({"key":")" + key + R"("})").value().as_string(), data_url);
  EXPECT_EQ(call("profile_image_src", R"({"key":"nope"})").error(), "not a media key: nope");

  // Changes only the bio; the payload below still has to carry the picture set earlier.
  call("update_profile", R"({"bio":"wingman"})");
  const auto payload = call("profile_push_payload", R"({"current":null})").value();
  // The payload holds the picture itself as a data URL, not its key. Fields that were never set go
  // out as empty strings.
  EXPECT_EQ(payload.find("avatarImage")->as_string(), data_url);
  EXPECT_EQ(payload.find("bio")->as_string(), "wingman");
  EXPECT_EQ(payload.find("callsign")->as_string(), "");
  EXPECT_EQ(payload.find("bannerImage")->as_string(), "");

  const auto cleared = call("update_profile", R"({"avatar":{"action":"clear"}})").value();
  EXPECT_EQ(cleared.find("avatarImageKey")->as_string(), "");
}

TEST_F(ProfileCommands, AnEmptyPictureKeyNeedsNoStateDirectory) {
  // A plain file stands where the state directory should be, so a command that needed the
  // directory could not use it.
  put(state("not-a-folder"), "x");
  ::setenv(store::kStateDirVariable, state("not-a-folder").c_str(), 1);
  // The answer is the JSON text of an empty string, two quote marks, and not null or an error.
  EXPECT_EQ(call("profile_image_src", R"({"key":""})").json, R"("")");
}

}  // namespace
}  // namespace corvalen::desktop::testing
