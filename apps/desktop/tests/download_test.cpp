// Downloads the pages offer: only data the page holds is accepted, the save
// chooser opens in the download folder with the offered name, and the file
// is written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "service_fixture.hpp"
#include "services/download_offer.hpp"
#include "temp_dir.hpp"

using namespace corvalen::desktop;
using corvalen::testing::TempDir;

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(OfferedDownload, OnlyDataUrlsAreAccepted) {
  const std::pair<std::string_view, std::expected<std::string, std::string>> cases[] = {
      {"data:text/markdown;charset=utf-8,%23%20AAR%0A", "# AAR\n"},
      {"data:,plain", "plain"},
      {"data:application/json;base64,eyJhIjoxfQ==", R"({"a":1})"},
      {"DATA:;BASE64,QUI", "AB"},
      {"data:;base64,QQ%3D%3D", "A"},
      {"data:;base64,Q", std::unexpected("failed: the data is not well encoded")},
      {"data:,%2", std::unexpected("failed: the data is not well encoded")},
      {"data:no-comma", std::unexpected("failed: the data is not well encoded")},
      {"https://example.com/aar.md",
       std::unexpected("refused: only data held by the page can be downloaded")},
      {"blob:https://example.com/0b1c",
       std::unexpected("refused: only data held by the page can be downloaded")},
      {"file:///etc/passwd",
       std::unexpected("refused: only data held by the page can be downloaded")},
      {"", std::unexpected("refused: only data held by the page can be downloaded")},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(services::offered_bytes(url), expected) << url;
}

TEST(OfferedDownload, TheNameIsOneFileName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"AAR-Op- Night-Raid-2026.md", "AAR-Op- Night-Raid-2026.md"},
      {"../../.bashrc", ".bashrc"},
      {"a\\b.json", "b.json"},
      {"line\nbreak.md", "linebreak.md"},
      {"..", "download"},
      {"dir/", "download"},
      {"", "download"},
      // Nothing that hides or turns around what the user reads.
      {"invoice\u202Etxt.exe", "invoicetxt.exe"},
      {"\u2067a\u200Fb\u2069\u061C.md", "ab.md"},
      {"\x1B[1;31mred\x1B[0m.txt", "red.txt"},
      {"\xC2\x9B"
       "31mred.txt",
       "red.txt"},
      {"del\x7F.md", "del.md"},
      {"\xC2\x85next\tline.md", "nextline.md"},
      {"\x1B\x7F", "download"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(services::offered_file_name(name), expected) << name;
}

TEST(OfferedDownload, ALongNameIsCutToOneTheSystemTakes) {
  const std::string legal = std::string(247, 'a') + ".geojson";
  EXPECT_EQ(services::offered_file_name(legal), legal);
  EXPECT_EQ(services::offered_file_name(std::string(996, 'a') + ".md"),
            std::string(252, 'a') + ".md");
  // Three-byte characters are kept whole; an "extension" that long is not one.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\xE2\x82\xAC";
  EXPECT_EQ(services::offered_file_name(wide + "." + std::string(40, 'x')), wide.substr(0, 255));
  EXPECT_EQ(services::offered_file_name("a" + wide + ".md"), "a" + wide.substr(0, 249) + ".md");
}

TEST(OfferedDownload, DataOverTheCapIsRefusedWithASentence) {
  constexpr std::size_t kLimit = 1024 * 1024;
  const auto refused = std::unexpected<std::string>(
      "failed: the file is larger than 1 MB, the most a download can hold");
  std::string url = "data:," + std::string(kLimit, 'a');
  EXPECT_EQ(services::offered_bytes(url, kLimit)->size(), kLimit);
  url += 'a';
  EXPECT_EQ(services::offered_bytes(url, kLimit), refused);
  // Base64 whose text is within the bound but whose bytes are not, and a
  // text too long for any encoding, refused before it is decoded.
  EXPECT_EQ(services::offered_bytes("data:;base64," + std::string(kLimit / 3 * 4 + 4, 'Q'), kLimit),
            refused);
  EXPECT_EQ(services::offered_bytes("data:," + std::string(3 * kLimit + 1025, '%'), kLimit),
            refused);
}

class Downloads : public ServiceTest {
 protected:
  TempDir dir;
  FakeFileDialog& dialog() { return host.fake_desktop.dialog; }
};

TEST_F(Downloads, SavesWhereTheUserChoseAndReportsEachOutcome) {
  // The user renamed the offered file in the chooser.
  const auto target = dir.path() / "Night raid AAR.md";
  const auto saved = send("plugin:dialog|download",
                          R"({"name":"../AAR.md","url":"data:text/markdown,%23%20Report%0A"})");
  const auto cancelled = send("plugin:dialog|download", R"({"name":"b.json","url":"data:,{}"})");
  const auto failed = send("plugin:dialog|download", R"({"name":"c.json","url":"data:,{}"})");
  ASSERT_EQ(dialog().saved.size(), 3u);
  EXPECT_EQ(dialog().saved[0].request.suggested_name, "AAR.md");
  EXPECT_TRUE(dialog().saved[0].request.in_downloads);
  EXPECT_EQ(saved->count, 0);  // waits for the user

  dialog().saved[0].done(target.string());
  dialog().saved[1].done("");
  // A folder where the file should be: the rename cannot replace it.
  std::filesystem::create_directories(dir.path() / "taken" / "x");
  dialog().saved[2].done((dir.path() / "taken").string());

  EXPECT_EQ(saved->text, R"({"state":"saved","name":"Night raid AAR.md"})");
  EXPECT_EQ(read_all(target), "# Report\n");
  EXPECT_EQ(cancelled->text, R"({"state":"cancelled"})");
  EXPECT_TRUE(failed->text.starts_with(R"({"state":"failed","reason":")")) << failed->text;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken" / "x"));
  // No temporary file is left beside the targets.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);
  // Written away from the command thread, where it would hold up every disk
  // command behind it.
  EXPECT_EQ(host.on_command_thread, 0);
}

TEST_F(Downloads, ANameAtTheSystemsLimitIsSaved) {
  const std::string name = std::string(250, 'n') + ".json";
  const auto saved = send("plugin:dialog|download",
                          R"({"name":")" + std::string(600, 'n') + R"(.json","url":"data:,{}"})");
  ASSERT_EQ(dialog().saved.size(), 1u);
  EXPECT_EQ(dialog().saved[0].request.suggested_name, name);
  dialog().saved[0].done((dir.path() / name).string());
  EXPECT_EQ(saved->text, R"({"state":"saved","name":")" + name + R"("})");
  EXPECT_EQ(read_all(dir.path() / name), "{}");
}

TEST_F(Downloads, ForeignDataIsRefusedWithoutAsking) {
  const auto refused =
      send("plugin:dialog|download", R"({"name":"x.md","url":"https://example.com/x.md"})");
  EXPECT_EQ(
      refused->text,
      R"({"state":"failed","reason":"refused: only data held by the page can be downloaded"})");
  EXPECT_TRUE(dialog().saved.empty());
  EXPECT_FALSE(send("plugin:dialog|download", R"({"name":"x.md","url":"data:,x"})", "overlay")->ok);
  EXPECT_TRUE(dialog().saved.empty());
}

}  // namespace
