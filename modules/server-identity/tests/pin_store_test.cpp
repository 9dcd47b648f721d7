// The pins file: its exact text, what loads and what reads as an empty store,
// adding and replacing pins, and save failures.
#include <gtest/gtest.h>

#include <fstream>

#include "corvalen/server-identity/pin_store.hpp"
#include "test_keys.hpp"

using namespace corvalen::server_identity;
using namespace test_keys;
namespace fs = std::filesystem;

namespace {

// The defaults let a test spell out only what it is about. The public key is the fixed text "P",
// which is enough because the store does not check that it is a key.
Pin pin(std::string name, std::string key_id = "K", PinOrigin origin = PinOrigin::Invite,
        std::string at = "2026-01-01T00:00:00Z") {
  return {std::move(name), std::move(key_id), "P", origin, std::move(at)};
}

// The stream is a temporary, so it is closed, and the text written out, by the end of the
// statement. Opening it also cuts off any earlier content.
void write_text(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string read_store_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the names the pins are stored under, not the name field inside each pin; the two can
// differ, as the "outer" and "inner" test shows.
std::vector<std::string> names_in(const PinStore& store) {
  std::vector<std::string> out;
  for (const auto& [name, p] : store.pins) out.push_back(name);
  return out;
}

// A compact document with one valid pin. Cases below add text before or after it to see what is
// tolerated around a good document.
constexpr std::string_view kOnePin =
    R"({"pins":{"a":{"name":"a","keyId":"K","publicKey":"P","origin":"invite","learnedAt":"T"}}})";

TEST(PinStore, WritesPrettyDocumentInByteOrderOfNames) {
  // An empty store keeps its braces on one line, and the document has no final newline.
  EXPECT_EQ(write_pins_document({}), "{\n  \"pins\": {}\n}");
  PinStore store;
  // "alpha" is added first but must be written second, because "B" (0x42) sorts before "a" (0x61).
  ASSERT_TRUE(add_pin(store, pin("alpha")));
  ASSERT_TRUE(add_pin(store, pin("Beta", "K2", PinOrigin::ManualAddress)));
  EXPECT_EQ(write_pins_document(store),
            "{\n"
            "  \"pins\": {\n"
            "    \"Beta\": {\n"
            "      \"name\": \"Beta\",\n"
            "      \"keyId\": \"K2\",\n"
            "      \"publicKey\": \"P\",\n"
            "      \"origin\": \"manualAddress\",\n"
            "      \"learnedAt\": \"2026-01-01T00:00:00Z\"\n"
            "    },\n"
            "    \"alpha\": {\n"
            "      \"name\": \"alpha\",\n"
            "      \"keyId\": \"K\",\n"
            "      \"publicKey\": \"P\",\n"
            "      \"origin\": \"invite\",\n"
            "      \"learnedAt\": \"2026-01-01T00:00:00Z\"\n"
            "    }\n"
            "  }\n"
            "}");
  PinStore odd;
  // Covers the quote, the backslash, the control characters with short escapes, one without
  // (0x01), and two characters that need no escape: 0x7f and a non-ASCII letter.
  ASSERT_TRUE(add_pin(odd, pin("q\"\\\b\t\n\f\r\x01\x7f\u00e9")));
  EXPECT_NE(write_pins_document(odd).find(R"("q\"\\\b\t\n\f\r\u0001)"
                                          "\x7f\u00e9\""),
            std::string::npos);
}

TEST(PinStore, LoadsWhatItSavesAndEveryOriginBack) {
  TempDir dir;
  PinStore store;
  // Stores one pin per origin, with the origin's number in its name, so that none replaces
  // another.
  for (auto origin :
       {PinOrigin::Invite, PinOrigin::Attested, PinOrigin::FirstUse, PinOrigin::ManualAddress})
    ASSERT_TRUE(add_pin(store, pin("n" + std::to_string(static_cast<int>(origin)), "K", origin)));
  // The "nested" folder does not exist yet; saving has to create it.
  auto file = dir.path() / "nested" / "server-pins.json";
  ASSERT_TRUE(save_pins(store, file));
  EXPECT_EQ(load_pins(file), store);
}

TEST(PinStore, ReadsTheDocumentStrictlyOrNotAtAll) {
  const std::string p =
      R"({"name":"a","keyId":"K","publicKey":"P","origin":"invite","learnedAt":"T"})";
  // Unknown members and trailing blanks are ignored, and the document and each pin may also be
  // arrays in field order. An origin may be an object with a null value. Past that, one fault
  // discards everything: the case with a good pin "a" beside a name that is not UTF-8 loads no
  // pins at all, not just the good one.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {std::string(kOnePin), {"a"}},
      {std::string(kOnePin) + " \n\t\r", {"a"}},
      {R"({"other":[1,{"x":null}],"pins":{"a":)" + p + "}}", {"a"}},
      {R"([{"a":)" + p + "}]", {"a"}},
      {R"({"pins":{"a":["a","K","P",{"firstUse":null},"T"]}})", {"a"}},
      {R"({"pins":{"b":)" + p + R"(,"a":)" + p + "}}", {"a", "b"}},
      {R"({"pins":{},"x":1})", {}},
      // Everything below reads as an empty store.
      {"", {}},
      {"{}", {}},
      {"[]", {}},
      {"[{}, {}]", {}},
      {std::string(kOnePin) + "x", {}},
      {R"({"pins":{},"pins":{}})", {}},
      {R"({"pins":[]})", {}},
      {R"({"pins":{"a":{"name":"a","keyId":"K","publicKey":"P","origin":"Invite","learnedAt":"T"}}})",
       {}},
      {R"({"pins":{"a":{"name":"a","keyId":"K","publicKey":"P","origin":"pasted","learnedAt":"T"}}})",
       {}},
      {R"({"pins":{"a":{"name":"a","keyId":1,"publicKey":"P","origin":"invite","learnedAt":"T"}}})",
       {}},
      {R"({"pins":{"a":{"name":"a","keyId":"K","publicKey":"P","origin":"invite"}}})", {}},
      {R"({"pins":{"a":{"name":"a","name":"a","keyId":"K","publicKey":"P","origin":"invite","learnedAt":"T"}}})",
       {}},
      {R"({"pins":{"a":["a","K","P","invite"]}})", {}},
      {"{\"pins\":{\"a\":" + p + ",\"\xff\":" + p + "}}", {}},
      {"\xef\xbb\xbf" + std::string(kOnePin), {}},
  };
  TempDir dir;
  auto file = dir.path() / "server-pins.json";
  // The same file is rewritten for each case, and nothing of a longer earlier text stays behind.
  for (const auto& [text, names] : cases) {
    write_text(file, text);
    EXPECT_EQ(names_in(load_pins(file)), names) << text;
  }
  // A missing file and a folder in its place both give an empty store, the same result as
  // unreadable text.
  fs::remove(file);
  EXPECT_EQ(load_pins(file), PinStore{});
  fs::create_directory(file);  // unreadable as a file
  EXPECT_EQ(load_pins(file), PinStore{});
}

// Repeated names inside "pins" are accepted, unlike a repeated field within a pin. Loading also
// does not apply add_pin's refusal: K2 takes the place of K1 here, where add_pin would keep K1.
TEST(PinStore, LaterMemberOfTheSameNameWins) {
  TempDir dir;
  auto file = dir.path() / "server-pins.json";
  write_text(file, R"({"pins":{"a":["a","K1","P","invite","T"],"a":["a","K2","P","invite","T"]}})");
  EXPECT_EQ(find_pin(load_pins(file), "a")->key_id, "K2");
}

// The member name decides lookups, byte for byte. The name field inside the pin is plain data: it
// may differ, is not corrected on loading, and is written back as it was.
TEST(PinStore, PinsAreFoundAndKeptUnderTheirMemberName) {
  TempDir dir;
  auto file = dir.path() / "server-pins.json";
  write_text(file, R"({"pins":{"outer":["inner","K","P","attested","T"]}})");
  auto store = load_pins(file);
  EXPECT_FALSE(find_pin(store, "inner"));
  ASSERT_TRUE(find_pin(store, "outer"));
  EXPECT_EQ(find_pin(store, "outer")->name, "inner");
  EXPECT_FALSE(find_pin(store, "Outer"));
  ASSERT_TRUE(save_pins(store, file));
  EXPECT_NE(read_store_file(file).find("\"outer\": {\n      \"name\": \"inner\""),
            std::string::npos);
}

TEST(PinStore, SameKeyReplacesAndAnotherKeyIsRefused) {
  PinStore store;
  ASSERT_TRUE(add_pin(store, pin("a", "K1", PinOrigin::Attested, "first")));
  // With the same key id the whole entry is replaced, so the origin changes from attested to
  // invite along with the time.
  ASSERT_TRUE(add_pin(store, pin("a", "K1", PinOrigin::Invite, "second")));
  EXPECT_EQ(*find_pin(store, "a"), pin("a", "K1", PinOrigin::Invite, "second"));

  auto refused = add_pin(store, pin("a", "K2"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "a is already pinned to K1 and this is K2");
  // The refusal leaves the stored pin as it was, including its origin and time.
  EXPECT_EQ(*find_pin(store, "a"), pin("a", "K1", PinOrigin::Invite, "second"));

  // Removing a name that is not there, even one that differs only in case, changes nothing and
  // reports nothing.
  remove_pin(store, "A");
  remove_pin(store, "nobody");
  EXPECT_EQ(store.pins.size(), 1u);
  remove_pin(store, "a");
  EXPECT_TRUE(store.pins.empty());
}

TEST(PinStore, SaveFailuresSayWhatCouldNotBeDone) {
  TempDir dir;
  write_text(dir.path() / "plain-file", "x");
  // A regular file stands where the folder should be, so the failure comes while creating folders,
  // before any writing.
  auto no_room = save_pins({}, dir.path() / "plain-file" / "server-pins.json");
  ASSERT_FALSE(no_room);
  // Only the start is compared, because the rest of the message depends on the system.
  EXPECT_TRUE(no_room.error().message.starts_with("could not make room for the pins: "))
      << no_room.error().message;

  // The folder exists here, so that step succeeds. A name of 300 characters is longer than the 255
  // bytes that common file systems allow, so the write itself fails.
  auto no_write = save_pins({}, dir.path() / std::string(300, 'x'));
  ASSERT_FALSE(no_write);
  EXPECT_TRUE(no_write.error().message.starts_with("could not write the pins: "))
      << no_write.error().message;
}

}  // namespace
