// Profile pictures: types by content, slot limits at the boundary, storing once
// by content, data URLs and the keys that backups still mention.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "corvalen/store/profile_media.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;

namespace {

// None of the eight bytes is zero, so the literal converts to a string whole.
const std::string kPngSignature = "\x89PNG\r\n\x1A\n";

// The signature followed by filler up to the given size, not a picture that decodes. A size below
// 8 would cut the signature itself.
std::string png_of_size(std::size_t size, char fill = '\0') {
  std::string bytes = kPngSignature;
  bytes.resize(size, fill);
  return bytes;
}

std::string error_text(const auto& result) {
  return result ? "<ok>" : format_media_error(result.error());
}

// The preview's text, or "<still reading>" when it has not answered within five
// seconds (the reading thread is left behind).
std::string preview_within_seconds(MediaSlot slot, const std::filesystem::path& source) {
  // Shared with the thread, because a read that is still stuck after the timeout outlives this
  // function and may set the value later. The slot and path are captured by copy for the same
  // reason.
  auto done = std::make_shared<std::promise<std::string>>();
  auto answer = done->get_future();
  // Detached, since joining a thread that waits on a pipe would hang the test instead of failing
  // it.
  std::thread([done, slot, source] {
    done->set_value(error_text(preview_profile_image(slot, source)));
  }).detach();
  if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    return "<still reading>";
  return answer.get();
}

// The highest resident size so far, which Linux gives in KiB. It does not fall when memory is
// freed, so a large buffer still shows after the call that used it.
long peak_resident_kib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST(ProfileMedia, SlotLimitsAtTheBoundary) {
  TempDir dir;
  // The limit counts the data URL, not the file: 73710 bytes are 24570 groups of three, so 98280
  // base64 characters plus the 22 of "data:image/png;base64," make 98302. One more byte starts a
  // new group of four and gives 98306.
  EXPECT_EQ(error_text(store_profile_image(dir.path(), MediaSlot::Avatar, png_of_size(73710))),
            "<ok>");
  EXPECT_EQ(error_text(store_profile_image(dir.path(), MediaSlot::Avatar, png_of_size(73711))),
            "avatar image is too large: 98306 bytes encoded, limit 98304");
  // The same sum for the banner: 294894 bytes give 393192 + 22 = 393214, just within the limit,
  // and one more byte gives 393218.
  EXPECT_EQ(error_text(store_profile_image(dir.path(), MediaSlot::Banner, png_of_size(294894))),
            "<ok>");
  EXPECT_EQ(error_text(store_profile_image(dir.path(), MediaSlot::Banner, png_of_size(294895))),
            "banner image is too large: 393218 bytes encoded, limit 393216");
  // One file for both slots: too large as an avatar, fine as a banner, so the preview has to apply
  // the limit of the slot it is given.
  put(dir / "big.png", png_of_size(73711));
  EXPECT_EQ(error_text(preview_profile_image(MediaSlot::Avatar, dir / "big.png")),
            "avatar image is too large: 98306 bytes encoded, limit 98304");
  EXPECT_EQ(error_text(preview_profile_image(MediaSlot::Banner, dir / "big.png")), "<ok>");
}

TEST(ProfileMedia, TypesAndEmptyFiles) {
  // An empty type means not recognised. Seven of the eight PNG bytes are not enough, and a RIFF
  // file counts as WebP only with "WEBP" after the four size bytes, so the AVI one is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF\xD8\xFF\x00\x01", "image/jpeg"},
      {kPngSignature.substr(0, 7), ""},
      {"GIF87a", "image/gif"},
      {"RIFF....WEBPVP8 ", "image/webp"},
      {"RIFF....AVI ", ""},
      {"plain text", ""},
  };
  for (const auto& [bytes, mime] : cases) {
    auto type = detect_image_type(bytes);
    EXPECT_EQ(type ? std::string(type->mime) : "", mime) << bytes;
  }
  TempDir dir;
  put(dir / "empty.png", "");
  // An empty file gets its own message rather than the one for an unsupported type.
  EXPECT_EQ(error_text(preview_profile_image(MediaSlot::Avatar, dir / "empty.png")),
            "the selected file is empty");
  EXPECT_EQ(error_text(store_profile_image(dir.path(), MediaSlot::Avatar, "")),
            "the selected file is empty");
  EXPECT_EQ(error_text(store_profile_image(dir.path(), MediaSlot::Avatar, "not a picture")),
            "unsupported image type (PNG, JPEG, GIF and WebP are stored)");
  EXPECT_EQ(error_text(preview_profile_image(MediaSlot::Avatar, dir / "missing.png")),
            "media storage i/o: No such file or directory (os error 2)");
  // FF D8 FF encodes to "/9j/", and the two bytes left over, 01 02, to "AQI=" with one padding
  // sign.
  put(dir / "tiny.jpg", "\xFF\xD8\xFF\x01\x02");
  EXPECT_EQ(*preview_profile_image(MediaSlot::Avatar, dir / "tiny.jpg"),
            "data:image/jpeg;base64,/9j/AQI=");
  // The two refused store calls above leave no folder either, so the content is checked before
  // "media" is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "media")) << "a preview stores nothing";
}

// A pipe would wait for a writer and a device never ends: neither is read. A
// file over the limit is refused from its first bytes without reading the rest.
TEST(ProfileMedia, OnlyRegularFilesAreReadAndLargeOnesNotWhole) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  // 1 GiB, far above both the slot limits and the memory allowance checked at the end.
  const std::uint64_t huge = std::uint64_t{1} << 30;
  for (const auto& [name, head] : {std::pair{"huge.png", kPngSignature}, {"huge.txt", "text"}}) {
    put(dir / name, head);
    ASSERT_EQ(::truncate((dir / name).c_str(), static_cast<off_t>(huge)), 0);  // sparse
  }
  const long peak_before = peak_resident_kib();
  // The size in the huge.png message comes from the file's length: 2^30 bytes would encode to
  // 1431655790 characters. huge.txt is just as long but is refused for its type, so the type is
  // checked before the size.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir / "pipe.png", "media storage i/o: not a regular file"},
      {"/dev/zero", "media storage i/o: not a regular file"},
      {dir.path(), "media storage i/o: Is a directory (os error 21)"},
      {dir / "huge.png", "avatar image is too large: " +
                             std::to_string(encoded_data_url_size({"image/png", "png"}, huge)) +
                             " bytes encoded, limit 98304"},
      {dir / "huge.txt", "unsupported image type (PNG, JPEG, GIF and WebP are stored)"},
  };
  for (const auto& [path, text] : cases)
    EXPECT_EQ(preview_within_seconds(MediaSlot::Avatar, path), text) << path;
  // The allowance is 64 MiB, which leaves room for the threads and small reads but not for a file
  // of 1 GiB.
  EXPECT_LT(peak_resident_kib() - peak_before, 64 * 1024) << "the large files were read whole";
}

TEST(ProfileMedia, SamePictureStoredOnceAndReadBack) {
  TempDir dir;
  const std::string png = png_of_size(100, 'x');
  auto first = store_profile_image(dir.path(), MediaSlot::Avatar, png);
  // Stored for the other slot on purpose: the key depends on the content alone, so avatar and
  // banner share one file.
  auto second = store_profile_image(dir.path(), MediaSlot::Banner, png);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_TRUE(is_media_key(*first));
  EXPECT_TRUE(first->ends_with(".png"));
  EXPECT_EQ(names_in(dir / "media"), std::vector<std::string>{*first});
  EXPECT_EQ(slurp(dir / "media" / *first), png);
  auto url = media_data_url(dir.path(), *first);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with("data:image/png;base64,iVBORw0KGgp4eH")) << *url;
  // 100 bytes are 34 groups, so 136 characters plus the prefix of 22 make 158.
  EXPECT_EQ(url->size(), encoded_data_url_size({"image/png", "png"}, png.size()));

  // Keys are lower case only. The ending becomes ".PNG", so the text differs even if the hash held
  // no letters.
  std::string upper = *first;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(error_text(media_data_url(dir.path(), upper)), "not a media key: " + upper);
  const std::string absent(64, 'a');
  // This key has the right form, so it passes the key check and fails only when the file is looked
  // up.
  EXPECT_EQ(error_text(media_data_url(dir.path(), absent + ".gif")),
            "no stored media for key " + absent + ".gif");
  // The type is detected again from the stored bytes when they are read; the ".png" in the key is
  // not enough.
  put(dir / "media" / *first, "no longer a picture");
  EXPECT_EQ(error_text(media_data_url(dir.path(), *first)),
            "unsupported image type (PNG, JPEG, GIF and WebP are stored)");
}

TEST(ProfileMedia, MediaKeys) {
  const std::string hex(64, 'a');
  // 64 lower-case hex digits and one of four endings. The "../" case is also 64 characters before
  // its ending, so a check of length alone would let it through.
  const std::pair<std::string, bool> cases[] = {
      {hex + ".png", true},
      {hex + ".jpg", true},
      {hex + ".gif", true},
      {hex + ".webp", true},
      {hex + ".jpeg", false},
      {hex + ".png.png", false},
      {std::string(64, 'A') + ".png", false},
      {hex.substr(1) + ".png", false},
      {hex + "a.png", false},
      {"../" + hex.substr(3) + ".png", false},
      {"", false},
      {hex, false},
  };
  for (const auto& [text, yes] : cases) EXPECT_EQ(is_media_key(text), yes) << text;
  // The key is checked before it becomes part of a path; joined as it is, this one would lead out
  // of the media folder to the profile.
  EXPECT_EQ(error_text(media_file_path("/s", "../profile.json")),
            "not a media key: ../profile.json");
}

TEST(ProfileMedia, KeysMentionedByBackups) {
  TempDir dir;
  // An absent folder has no backups, which gives an empty set. nullopt is kept for backups that
  // could not be read.
  EXPECT_EQ(collect_backup_media_keys(dir / "absent"), std::set<std::string>{});
  const std::string a = std::string(64, 'a') + ".png", b = std::string(64, 'b') + ".webp";
  // Broken JSON on purpose: the keys are found by searching the text, since a backup is often a
  // file that would not parse.
  put(dir / "profile.json.corrupt-1", "{\"avatarImageKey\": \"" + a + "\", broken");
  // A key counts even when other characters or a byte that is not UTF-8 touch it, and repeated
  // mentions give one entry.
  put(dir / "profile.json.corrupt-2-1", "x" + b + " " + b + ".gif\xFF" + b);
  // The live profile is not a backup, so its key must be missing from the result.
  put(dir / "profile.json", "\"" + std::string(64, 'c') + ".png\"");
  EXPECT_EQ(collect_backup_media_keys(dir.path()), (std::set<std::string>{a, b}));
  // A folder cannot be read as a file, so the whole answer becomes unknown. A partial set would
  // make a picture that only this backup mentions look unused.
  std::filesystem::create_directory(dir / "profile.json.corrupt-3");
  EXPECT_EQ(collect_backup_media_keys(dir.path()), std::nullopt);
}
