// Taking files in as attachments: the checks with their texts, the stored copy and
// its name, and that what was taken in can be sent.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "corvalen/messaging/attachments.hpp"
#include "corvalen/messaging/messages.hpp"
#include "corvalen/protocol/validation.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

class Attachments : public test_support::StoreTest {
 protected:
  // Puts the file beside the workspace folder, not in it, so a copy found under folder() must come
  // from the import.
  std::filesystem::path source(const std::string& name, const std::string& bytes) const {
    const auto path = folder().parent_path() / "picked" / name;
    corvalen::testing::put(path, bytes);
    return path;
  }
};

constexpr const char* kPdf = "%PDF-1.7\n";

TEST_F(Attachments, CopiedUnderANewNameWithItsRecord) {
  auto a = import_attachment(folder(), source("my report.pdf", kPdf));
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->id.substr(0, 4), "att_");
  EXPECT_EQ(a->name, "my report.pdf");
  EXPECT_EQ(a->mime, "application/pdf");
  // The eight characters of "%PDF-1.7" and the newline.
  EXPECT_EQ(a->size, 9u);
  // The record keeps the name as picked, while the stored path has the space replaced and the id
  // in front.
  EXPECT_EQ(a->path, "attachments/" + a->id + "_my_report.pdf");
  EXPECT_EQ(corvalen::testing::slurp(folder() / a->path), kPdf);
  // Nothing is stored in the database until the message is sent.
  EXPECT_FALSE(std::filesystem::exists(db_file()));
}

TEST_F(Attachments, NonAsciiNameIsTakenInAndSent) {
  auto a = import_attachment(folder(), source("résumé.pdf", kPdf));
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->name, "résumé.pdf");
  // Each é is two bytes in UTF-8 but becomes a single underscore.
  EXPECT_EQ(a->path, "attachments/" + a->id + "_r_sum_.pdf");
  // The empty body is accepted here because the message carries an attachment.
  auto sent = send_stored_message(store(), "chn_1", "usr_1", "", {*a});
  ASSERT_TRUE(sent) << sent.error().message;
  EXPECT_EQ(sent->attachments.front(), *a);
}

TEST_F(Attachments, Refusals) {
  // The full eight-byte PNG signature. The "short.png" case drops its last byte, and the import at
  // the end shows that the eight bytes alone are enough.
  std::string png_bytes = "\x89PNG\r\n\x1a\n";
  std::filesystem::create_directories(folder().parent_path() / "picked" / "folder.png");
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {source("empty.txt", ""), "size: file is empty"},
      {source("photo.png", "\xFF\xD8\xFF\xE0"),
       "type: file content does not match image/png (magic-byte check failed)"},
      {source("notes.txt", "MZ\x90"),
       "type: file content does not match text/plain (magic-byte check failed)"},
      {source("short.png", png_bytes.substr(0, 7)),
       "type: file content does not match image/png (magic-byte check failed)"},
      {source("archive.tar.gz", "x"),
       "type: application/octet-stream is not an allowed attachment type"},
      {folder().parent_path() / "picked" / "folder.png", "source is not a file"},
      {folder().parent_path() / "picked" / "missing.png",
       "cannot read file: No such file or directory (os error 2)"},
  };
  for (const auto& [path, text] : cases) {
    auto a = import_attachment(folder(), path);
    ASSERT_FALSE(a) << path;
    EXPECT_EQ(a.error().message, text) << path;
  }
  // A refusal comes before anything is written: not even the attachments folder has been created.
  EXPECT_FALSE(std::filesystem::exists(folder() / "attachments"));
  EXPECT_TRUE(import_attachment(folder(), source("ok.png", png_bytes)));
}

TEST_F(Attachments, SizeLimitAtTheBoundary) {
  const auto at_limit = source("big.zip", "PK\x03\x04");
  // Growing the file fills it with zeros after the four signature bytes, so the type check still
  // passes at 25 * 1024 * 1024 = 26,214,400 bytes.
  std::filesystem::resize_file(at_limit, protocol::kAttachmentSizeLimit);
  auto a = import_attachment(folder(), at_limit);
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->size, 26'214'400u);
  EXPECT_EQ(std::filesystem::file_size(folder() / a->path), 26'214'400u);
  // One byte over the limit is refused, so the limit itself is inclusive.
  std::filesystem::resize_file(at_limit, protocol::kAttachmentSizeLimit + 1);
  EXPECT_EQ(import_attachment(folder(), at_limit).error().message, "size: exceeds 25 MiB limit");
}

// A copy cut short (here by a file size limit, as a full disk would) answers the
// error and leaves no partial file among the attachments.
TEST_F(Attachments, CopyCutShortLeavesNothingBehind) {
  // 9 + 65,536 bytes, far beyond the 4,096 allowed below, so the copy has to fail partway.
  const auto picked = source("big.pdf", kPdf + std::string(64 * 1024, 'x'));
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
  // import can report.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again without
  // privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto a = import_attachment(folder(), picked);
  ::setrlimit(RLIMIT_FSIZE, &before);
  // Limit and handler are put back before the first ASSERT on the result, which would leave the
  // test early and carry them into later tests.
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().message, "File too large (os error 27)");
  // The folder itself remains, unlike after a refusal, because here the copying had begun.
  EXPECT_TRUE(std::filesystem::is_empty(folder() / "attachments"));
}

TEST(SanitizeAttachmentName, OnlyNamesThatPassThePathRule) {
  // In a run of dots, a dot straight after a kept dot becomes an underscore, so "..." gives "._.":
  // the third follows an underscore and stays. The tab and the emoji give one underscore each.
  const std::pair<std::string, std::string> cases[] = {
      {"my report.pdf", "my_report.pdf"},
      {"résumé.pdf", "r_sum_.pdf"},
      {"٣.txt", "_.txt"},
      {"a..b", "a._b"},
      {"...", "._."},
      {"..", "._"},
      {"a/b\\c\t🙂.png", "a_b_c__.png"},
      {"Ok-1_2.JPG", "Ok-1_2.JPG"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(sanitize_attachment_name(name), expected) << name;
    // Puts the name behind a prefix shaped like the import's, since the rule judges the whole
    // relative path.
    EXPECT_TRUE(protocol::is_safe_attachment_path("attachments/att_1_" + expected)) << name;
  }
}

}  // namespace
}  // namespace corvalen::messaging
