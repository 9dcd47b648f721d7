// The pin and invite commands over a real pins file: the order of their checks,
// what they write and when, and that a crash in the middle of pinning never
// costs the pins confirmed before it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "corvalen/server-identity/invite.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "corvalen/server-identity/pin_commands.hpp"
#include "corvalen/server-identity/pin_store.hpp"
#include "test_keys.hpp"

namespace json = corvalen::json;
using namespace corvalen::server_identity;
using namespace test_keys;
namespace fs = std::filesystem;

namespace {

// An empty answer and one made only of separators get this same text, so a user who types nothing
// is refused just like one who types a wrong digit.
const std::string kWrongFingerprint =
    "that is not the fingerprint this invite carries. Nothing has been saved. Check it again with "
    "whoever runs the server \u2014 if it still does not match, the invite did not come from them.";

// Builds an intact invite for any name and key, in the same shape as kRfc1Invite. The last part is
// computed from both the name and the key text, so it has to be made again for each name; reusing
// one invite's check under another name would fail as altered.
std::string invite_of(std::string_view name, const KeyPair& key) {
  auto text = key.public_text();
  return std::string(kInvitePrefix) + ":" + std::string(name) + ":" + text + ":" +
         invite_check(name, text);
}

// Returns the exact bytes, because several tests compare the whole file before and after a
// command. A file that cannot be opened gives an empty string and no error.
std::string read_pin_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the order in which list_pins returns the pins, so the tests can check the order as well as
// the names.
std::vector<std::string> listed_names(const fs::path& file) {
  std::vector<std::string> out;
  for (const auto& pin : list_pins(file)) out.push_back(pin.name);
  return out;
}

class PinCommands : public ::testing::Test {
 protected:
  // Must stay declared before file_, whose initializer calls dir_.path(); members are initialized
  // in the order they are declared.
  TempDir dir_;
  // The "state" folder does not exist at the start of a test. That lets a test prove that nothing
  // was written by checking that the folder is still missing.
  fs::path file_ = dir_.path() / "state" / "server-pins.json";
};

// Case, spaces, dashes, dots and outer blanks do not count in the typed fingerprint: all four
// forms come down to the same 16 hex digits. The invite is also passed with blanks and a newline
// around it, as pasted text often has.
TEST_F(PinCommands, ConfirmPinsTheKeyForAnyWayOfTypingTheFingerprint) {
  for (auto typed : {"21FE 31DF A154 A261", "21fe31dfa154a261", "21fe-31df-a154-a261",
                     " 21FE.31DF.A154.A261 "}) {
    // Starts each round without a pin, so that a later round cannot pass merely by replacing what
    // an earlier one stored. In the first round there is no file yet, and forgetting must still
    // succeed.
    ASSERT_TRUE(forget_pin(file_, "chat.example.org"));
    auto confirmed =
        confirm_invite(file_, "chat.example.org", "  " + std::string(kRfc1Invite) + "\n", typed,
                       "2026-03-04T05:06:07Z");
    ASSERT_TRUE(confirmed) << typed << ": " << confirmed.error().message;
    // The fingerprint is the start of the key id in another notation: "If4x36FUomFi" decodes to
    // the bytes 21 FE 31 DF A1 54 A2 61 62, and the first eight of them are shown in groups of
    // two.
    EXPECT_EQ(json::to_compact(*confirmed),
              R"({"name":"chat.example.org","keyId":"If4x36FUomFia_hUBG_SJxt77UtqvkWqWId-9H-XIbk",)"
              R"("fingerprint":"21FE 31DF A154 A261"})");
  }
  // The stored pin also holds the full public key, the origin and the time passed in by the
  // caller, none of which are in the reply. Four rounds leave a single entry.
  EXPECT_EQ(json::to_compact(list_pins(file_)),
            R"([{"name":"chat.example.org","keyId":"If4x36FUomFia_hUBG_SJxt77UtqvkWqWId-9H-XIbk",)"
            R"("publicKey":"11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=","origin":"invite",)"
            R"("learnedAt":"2026-03-04T05:06:07Z"}])");
}

TEST_F(PinCommands, RefusalsComeInCheckOrderAndWriteNothing) {
  // Used for both confirm_invite and review_invite, which must refuse a foreign invite in the same
  // words. The two names differ only in the case of one letter, so the comparison is exact.
  const std::string other_name =
      "that invite is for chat.example.org, and you are connecting to Chat.example.org. An invite "
      "is only good for the server it names.";
  struct Case {
    std::string name, invite, typed, error;
  };
  // Rows with two faults pin down the order. The unknown format comes with a wrong fingerprint and
  // is reported as no invite; the wrong name with "0000" is reported as the wrong name. The
  // fingerprint is judged only once the invite itself fits. "A260" differs from the right "A261"
  // in one digit.
  const Case cases[] = {
      {"chat.example.org", "corvalen-invite:v2:x", "0000", "that is not a Corvalen invite"},
      {"chat.example.org", std::string(kRfc1Invite) + "x", "21FE 31DF A154 A261",
       "that invite has been altered or did not arrive intact. Ask for it again rather than "
       "correcting it by hand."},
      {"Chat.example.org", std::string(kRfc1Invite), "21FE 31DF A154 A261", other_name},
      {"Chat.example.org", std::string(kRfc1Invite), "0000", other_name},
      {"chat.example.org", std::string(kRfc1Invite), "21FE 31DF A154 A260", kWrongFingerprint},
      {"chat.example.org", std::string(kRfc1Invite), "", kWrongFingerprint},
      {"chat.example.org", std::string(kRfc1Invite), " - - ", kWrongFingerprint},
  };
  for (const auto& c : cases) {
    auto confirmed = confirm_invite(file_, c.name, c.invite, c.typed, "t");
    ASSERT_FALSE(confirmed) << c.invite;
    EXPECT_EQ(confirmed.error().message, c.error);
    // A refused confirmation must not even create the folder, so checking the parent covers the
    // pins file and anything that might be left beside it.
    EXPECT_FALSE(fs::exists(file_.parent_path())) << c.invite;
  }
  // Reviewing takes no fingerprint and no file, yet gives the same refusals for a foreign name and
  // for text that is no invite.
  auto reviewed = review_invite("Chat.example.org", kRfc1Invite);
  ASSERT_FALSE(reviewed);
  EXPECT_EQ(reviewed.error().message, other_name);
  EXPECT_EQ(review_invite("chat.example.org", "nonsense").error().message,
            "that is not a Corvalen invite");
}

TEST_F(PinCommands, ReviewAcceptsTheRightInviteAndNeverWrites) {
  auto reviewed = review_invite("chat.example.org", kRfc1Invite);
  ASSERT_TRUE(reviewed) << reviewed.error().message;
  EXPECT_EQ(json::to_compact(*reviewed), R"({"name":"chat.example.org","usable":true})");
  EXPECT_FALSE(fs::exists(file_.parent_path()));

  // Repeats the review with a pin in place: it still succeeds for a name that is already pinned,
  // and the file keeps its bytes.
  ASSERT_TRUE(confirm_invite(file_, "chat.example.org", kRfc1Invite, "21FE31DFA154A261", "t"));
  auto before = read_pin_file(file_);
  ASSERT_TRUE(review_invite("chat.example.org", kRfc1Invite));
  EXPECT_EQ(read_pin_file(file_), before);
}

TEST_F(PinCommands, AnotherKeyIsRefusedUntilTheOldPinIsForgotten) {
  ASSERT_TRUE(confirm_invite(file_, "s", invite_of("s", kRfc1), "21FE 31DF A154 A261", "first"));
  // Confirming the same key again is no conflict. The entry is replaced, which shows in its time
  // moving from "first" to "second".
  ASSERT_TRUE(confirm_invite(file_, "s", invite_of("s", kRfc1), "21FE 31DF A154 A261", "second"));
  EXPECT_EQ(list_pins(file_).at(0).learned_at, "second");

  // This is the right fingerprint for the second key, so the refusal below can come only from the
  // existing pin and not from the fingerprint check.
  const auto second_fingerprint = display_fingerprint(kRfc2.public_text());
  const auto before = read_pin_file(file_);
  auto refused = confirm_invite(file_, "s", invite_of("s", kRfc2), second_fingerprint, "third");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "s is already pinned to " + std::string(kRfc1KeyId) +
                                         " and this is " + key_id_of(kRfc2.public_key));
  EXPECT_EQ(read_pin_file(file_), before);

  // Forgetting is the step that frees the name; the confirmation refused above then succeeds with
  // the same arguments.
  ASSERT_TRUE(forget_pin(file_, "s"));
  ASSERT_TRUE(confirm_invite(file_, "s", invite_of("s", kRfc2), second_fingerprint, "third"));
  EXPECT_EQ(list_pins(file_).at(0).key_id, key_id_of(kRfc2.public_key));
}

TEST_F(PinCommands, ListsInByteOrderAndForgetAlwaysWrites) {
  EXPECT_TRUE(list_pins(file_).empty());
  // Even with no file and nothing to remove, forgetting creates the folder and writes an empty
  // document.
  ASSERT_TRUE(forget_pin(file_, "nobody"));
  EXPECT_EQ(read_pin_file(file_), "{\n  \"pins\": {}\n}");

  // Added out of order on purpose. Names sort by byte value, so "B" (0x42) comes before "a" (0x61)
  // and "c" (0x63).
  for (auto name : {"c", "a", "B"})
    ASSERT_TRUE(confirm_invite(file_, name, invite_of(name, kRfc1), "21fe31dfa154a261", "t"));
  EXPECT_EQ(listed_names(file_), (std::vector<std::string>{"B", "a", "c"}));

  ASSERT_TRUE(forget_pin(file_, "A"));  // names match byte for byte only
  EXPECT_EQ(listed_names(file_), (std::vector<std::string>{"B", "a", "c"}));
  ASSERT_TRUE(forget_pin(file_, "a"));
  EXPECT_EQ(listed_names(file_), (std::vector<std::string>{"B", "c"}));

  // A compact file is rewritten pretty even when nothing is removed.
  std::ofstream(file_, std::ios::binary) << R"({"pins":{"x":["x","K","P","firstUse","T"]}})";
  ASSERT_TRUE(forget_pin(file_, "nobody"));
  // The short array form comes back as an object with named members. "K" and "P" are no real key
  // texts, but loading accepts them.
  EXPECT_EQ(read_pin_file(file_), write_pins_document(load_pins(file_)));
  EXPECT_NE(read_pin_file(file_).find("\n      \"origin\": \"firstUse\""), std::string::npos);
}

// The order of a directory listing is unspecified, so callers should count the results and index
// them only when there is exactly one.
std::vector<fs::path> corrupt_copies(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("server-pins.json.corrupt-"))
      out.push_back(entry.path());
  return out;
}

TEST_F(PinCommands, AFileThatDoesNotLoadIsKeptAsideBeforeTheNextSave) {
  fs::create_directories(file_.parent_path());
  // The capital in "Invite" is enough to make the whole file unreadable, since origins are matched
  // exactly.
  std::ofstream(file_, std::ios::binary) << R"({"pins":{"a":["a","K","P","Invite","T"]}})";
  EXPECT_TRUE(list_pins(file_).empty());
  ASSERT_TRUE(confirm_invite(file_, "s", invite_of("s", kRfc1), "21FE31DFA154A261", "t"));
  // The old pin "a" is not carried over. It survives only in the copy, whose bytes are checked
  // below.
  EXPECT_EQ(listed_names(file_), std::vector<std::string>{"s"});
  auto copies = corrupt_copies(file_.parent_path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_pin_file(copies[0]), R"({"pins":{"a":["a","K","P","Invite","T"]}})");
  auto seconds =
      copies[0].filename().string().substr(std::string("server-pins.json.corrupt-").size());
  EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << seconds;

  // A good file is simply replaced; a folder where the file belongs is moved
  // aside like any other unreadable file.
  ASSERT_TRUE(forget_pin(file_, "s"));
  EXPECT_EQ(corrupt_copies(file_.parent_path()).size(), 1u);
  fs::remove(file_);
  // Gives the folder some content, so it cannot be treated as an empty one.
  fs::create_directories(file_ / "inside");
  ASSERT_TRUE(forget_pin(file_, "s"));
  EXPECT_EQ(read_pin_file(file_), "{\n  \"pins\": {}\n}");
  // The two copies are made moments apart and must still end up under different names.
  EXPECT_EQ(corrupt_copies(file_.parent_path()).size(), 2u);
}

// A child confirms invites for fresh names in a loop and is killed at a random
// moment. Whatever the moment, the file must still load with every pin that was
// there before and a run of the new ones in the order they were confirmed.
TEST_F(PinCommands, KillingAConfirmationLoopNeverLosesEarlierPins) {
  constexpr int kRuns = 100;
  constexpr int kEarlier = 20;
  // Kills land anywhere in the first few confirmations, however fast this
  // machine flushes files.
  auto started = std::chrono::steady_clock::now();
  // Measures the average time of one confirmation on this machine, using the fixture's own file
  // and not those of the runs below.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(confirm_invite(file_, "s" + std::to_string(i),
                               invite_of("s" + std::to_string(i), kRfc1), "21FE31DFA154A261", "t"));
  auto one = std::chrono::duration_cast<std::chrono::microseconds>(
                 std::chrono::steady_clock::now() - started) /
             5;
  // With an average of 2000 microseconds, for example, the kill comes between 0 and 12000
  // microseconds after the first confirmation.
  std::uniform_int_distribution<long> delay(0, 6 * one.count());
  std::mt19937 random(20260101);
  int total_fresh = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Each run gets its own folder, so it starts with exactly the twenty earlier pins.
    TempDir dir;
    auto file = dir.path() / "server-pins.json";
    PinStore earlier;
    for (int i = 0; i < kEarlier; ++i) {
      auto name = "earlier-" + std::to_string(100 + i);
      ASSERT_TRUE(add_pin(earlier, Pin{name, std::string(kRfc1KeyId), std::string(kRfc1KeyText),
                                       PinOrigin::Invite, "t"}));
    }
    ASSERT_TRUE(save_pins(earlier, file));

    // The child says when its first confirmation is on disk, so that a slow
    // fork on a loaded machine cannot make every kill land before the loop.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      // Three-digit numbers make byte order equal to counting order, which the check for gaps
      // below relies on.
      for (int i = 100; i < 400; ++i) {
        auto name = "new-" + std::to_string(i);
        // _exit ends the child without running destructors or the test framework's shutdown.
        // Otherwise the child could delete the folder that the parent is about to inspect.
        if (!confirm_invite(file, name, invite_of(name, kRfc1), "21FE31DFA154A261", "t")) _exit(1);
        if (i == 100 && write(ready[1], "r", 1) != 1) _exit(1);
      }
      _exit(0);
    }
    // The parent has to drop its copy of the write end. If the child died before reporting, the
    // read below would otherwise wait forever instead of returning 0.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    // Besides collecting the child, this makes sure it is gone before the file is read.
    waitpid(child, &status, 0);
    // Death by the signal is the expected end, and finishing the loop with status 0 is accepted
    // too. Only a failed confirmation or a failed report exits with 1.
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the loop itself failed";

    auto text = read_pin_file(file);
    // Parses the text directly because load_pins turns an unreadable file into an empty store,
    // which would hide the reason for the damage.
    auto loaded = json::from_text<PinStore>(text);
    ASSERT_TRUE(loaded) << "run " << run << ": " << loaded.error().message;
    int fresh = 0;
    for (const auto& [name, pin] : loaded->pins) {
      if (name.starts_with("new-")) {
        // Counts up as it compares. If new-101 were missing, new-102 would be compared with
        // "new-101" and fail.
        EXPECT_EQ(name, "new-" + std::to_string(100 + fresh++)) << "run " << run;
      }
    }
    for (const auto& [name, pin] : earlier.pins)
      EXPECT_TRUE(loaded->pins.contains(name)) << "run " << run << " lost " << name;
    // A copy set aside here would mean that the child had come across an unreadable file while
    // saving.
    EXPECT_TRUE(corrupt_copies(dir.path()).empty()) << "run " << run;
    total_fresh += fresh;
  }
  // Every run saw its first confirmation through; the kills then fell anywhere
  // in the writes that followed.
  EXPECT_GE(total_fresh, kRuns);
}

}  // namespace
