// The managed zone as the environment and the zone file make it, and what the
// pages learn of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "corvalen/server-identity/zone.hpp"
#include "test_keys.hpp"

using namespace corvalen::server_identity;
namespace fs = std::filesystem;

namespace {

// Clears both variables before and after each test, so neither the shell that runs the tests nor
// an earlier test can put a zone or suffix in force.
class Zone : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(kZoneFileVariable);
    unsetenv(kSuffixVariable);
  }
  void TearDown() override { SetUp(); }

  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the variable names the file. A second call replaces the earlier content.
  fs::path write_zone(std::string_view text) {
    std::ofstream(file_, std::ios::binary) << text;
    setenv(kZoneFileVariable, file_.c_str(), 1);
    return file_;
  }

  test_keys::TempDir dir_;
  // Built from dir_, so it must stay declared after it.
  fs::path file_ = dir_.path() / "zone.json";
};

// What zone_info() gives when neither a zone nor a suffix override applies.
const ZoneInfo kNoZone{"public-dns", {}, ""};

TEST_F(Zone, FileContentDecidesWhetherAZoneIsInForce) {
  // Each text is paired with the expected info, where std::nullopt stands for no zone at all. An
  // array is read by position: authority, records, then an optional suffix. Names come back in
  // byte order, so "B" precedes "a".
  const std::pair<std::string, std::optional<ZoneInfo>> cases[] = {
      {R"({"authorityPem":"PEM","records":{"a":"127.0.0.1:1"},"suffix":"  .corp "})",
       ZoneInfo{"local-zone", {"a"}, ".corp"}},
      {R"({"records":{"b":"x:1","B":"x:2","a":"x:3"},"authorityPem":"PEM","more":{"k":[null]}})",
       ZoneInfo{"local-zone", {"B", "a", "b"}, ""}},
      {R"(["PEM",{"a":"x:1"}])", ZoneInfo{"local-zone", {"a"}, ""}},
      {R"(["PEM",{"a":"x:1"},"s"])", ZoneInfo{"local-zone", {"a"}, "s"}},
      {"{\"authorityPem\":\"PEM\",\"records\":{\"a\":\"x:1\"}}\n \t",
       ZoneInfo{"local-zone", {"a"}, ""}},
      // No zone.
      {R"({"authorityPem":" \n ","records":{"a":"x:1"}})", std::nullopt},
      {R"({"authorityPem":"PEM","records":{}})", std::nullopt},
      {R"({"authorityPem":"PEM","records":{"a":"x:1"},"suffix":null})", std::nullopt},
      {R"({"authorityPem":"PEM","records":{"a":"x:1"}} x)", std::nullopt},
      {R"({"authorityPem":"PEM","authorityPem":"PEM","records":{"a":"x:1"}})", std::nullopt},
      {R"({"authorityPem":"PEM","records":{"a":1}})", std::nullopt},
      {R"({"authorityPem":"PEM"})", std::nullopt},
      {R"({"records":{"a":"x:1"}})", std::nullopt},
      {R"(["PEM"])", std::nullopt},
      {R"(["PEM",{"a":"x:1"},"s","t"])", std::nullopt},
      {R"("PEM")", std::nullopt},
      {"null", std::nullopt},
      {"\xef\xbb\xbf"
       R"({"authorityPem":"PEM","records":{"a":"x:1"}})",
       std::nullopt},
      {"{\"authorityPem\":\"P\xc3\",\"records\":{\"a\":\"x:1\"}}", std::nullopt},
  };
  // Both entry points must agree: whenever zone_info() falls back to kNoZone, read_local_zone() is
  // empty too.
  for (const auto& [text, info] : cases) {
    write_zone(text);
    EXPECT_EQ(zone_info(), info.value_or(kNoZone)) << text;
    EXPECT_EQ(read_local_zone().has_value(), info.has_value()) << text;
  }
}

TEST_F(Zone, VariableIsTrimmedAndBlankMeansNoZone) {
  write_zone(R"({"authorityPem":"PEM","records":{"a":"x:1"}})");
  setenv(kZoneFileVariable, (" \t" + file_.string() + "\n").c_str(), 1);
  EXPECT_EQ(zone_info().resolver, "local-zone");
  setenv(kZoneFileVariable, "  \n", 1);
  EXPECT_EQ(zone_info(), kNoZone);
  setenv(kZoneFileVariable, (dir_.path() / "missing.json").c_str(), 1);
  EXPECT_EQ(zone_info(), kNoZone);
  setenv(kZoneFileVariable, dir_.path().c_str(), 1);  // a folder, not a file
  EXPECT_EQ(zone_info(), kNoZone);
  // The added byte makes the value invalid UTF-8, and it also names no existing file.
  setenv(kZoneFileVariable, (file_.string() + "\xff").c_str(), 1);
  EXPECT_EQ(zone_info(), kNoZone);
}

TEST_F(Zone, RelativePathIsTakenFromTheCurrentFolder) {
  write_zone(R"({"authorityPem":"PEM","records":{"a":"x:1"}})");
  // The current folder belongs to the whole process, so it is put back before the check and later
  // tests do not inherit it.
  auto before = fs::current_path();
  fs::current_path(dir_.path());
  setenv(kZoneFileVariable, "zone.json", 1);
  auto info = zone_info();
  fs::current_path(before);
  EXPECT_EQ(info.resolver, "local-zone");
}

TEST_F(Zone, SuffixOverrideWinsWhenNotBlank) {
  setenv(kSuffixVariable, "  .override\t", 1);
  // The override applies even without a zone: the suffix is set while the resolver stays
  // "public-dns".
  EXPECT_EQ(zone_info(), (ZoneInfo{"public-dns", {}, ".override"}));
  write_zone(R"({"authorityPem":"PEM","records":{"a":"x:1"},"suffix":" .zone "})");
  EXPECT_EQ(zone_info().suffix, ".override");
  // A blank override counts as unset, so the suffix of the file, trimmed, shows through.
  setenv(kSuffixVariable, "   ", 1);
  EXPECT_EQ(zone_info().suffix, ".zone");
  unsetenv(kSuffixVariable);
  EXPECT_EQ(zone_info().suffix, ".zone");
}

TEST_F(Zone, IsReadAfreshOnEveryCall) {
  write_zone(R"({"authorityPem":"PEM","records":{"a":"x:1"}})");
  EXPECT_EQ(zone_info().names, std::vector<std::string>{"a"});
  // Path and variable stay the same and only the content changes, so a result cached by path would
  // fail here.
  write_zone(R"({"authorityPem":"PEM","records":{"c":"x:1","b":"x:2"}})");
  EXPECT_EQ(zone_info().names, (std::vector<std::string>{"b", "c"}));
}

// A repeated record name is accepted, unlike the repeated authorityPem field refused above: the
// later address wins and the name is listed once.
TEST_F(Zone, ResolvesExactNamesOnlyAndTheLastOfARepeatedName) {
  write_zone(
      R"({"authorityPem":"PEM","records":{"chat.corp":"10.0.0.1:443","chat.corp":"[::1]:8443"},"suffix":".corp"})");
  auto zone = read_local_zone();
  // Stops the test here, since the lines below dereference the zone.
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->authority_pem, "PEM");
  EXPECT_EQ(zone_info().names, std::vector<std::string>{"chat.corp"});
  EXPECT_EQ(resolve_in_zone(*zone, "chat.corp"), "[::1]:8443");
  // The lookup neither folds case, trims, nor adds or strips the zone's suffix: "chat" is not
  // completed to "chat.corp".
  for (auto other : {"Chat.corp", "chat", "chat.corp.corp", " chat.corp", ""})
    EXPECT_FALSE(resolve_in_zone(*zone, other)) << other;
}

}  // namespace
