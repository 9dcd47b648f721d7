// The value rules with their exact texts, in the order the checks run.
#include <gtest/gtest.h>

#include <vector>

#include "corvalen/protocol/validation.hpp"

using namespace corvalen::protocol;

namespace {

// The limits count characters, so repeating a multi-byte s gives n characters in more than n
// bytes. A count of zero or less gives an empty text.
std::string repeated_text(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Sets just the three fields these cases vary; the others keep their defaults.
UserProfile profile(std::string name, std::string color, std::string bio) {
  UserProfile p;
  p.display_name = std::move(name);
  p.avatar_color = std::move(color);
  p.bio = std::move(bio);
  return p;
}

}  // namespace

TEST(Validation, UserProfile) {
  // Errors pile up in the order name, colour, bio instead of stopping at the first, and the limits
  // are inclusive. Seventy spaces break two rules at once, because the required check ignores
  // white space while the length check counts the untrimmed text.
  const std::pair<UserProfile, FieldErrors> cases[] = {
      {profile("", "#35E0E0", repeated_text("b", 600)), {"displayName: required"}},
      {profile(repeated_text("n", 61), "35e0e0", repeated_text("b", 601)),
       {"displayName: must be <= 60 characters", "avatarColor: must be a hex color like #35e0e0",
        "bio: must be <= 600 characters"}},
      {profile(repeated_text(" ", 70), "#35e0e0", ""),
       {"displayName: required", "displayName: must be <= 60 characters"}},
      {profile(repeated_text("\xF0\x9F\x98\x80", 60), "#abcdef", ""),
       {}},  // 240 bytes, 60 characters
      {profile("Ann", "#abc", repeated_text("\xC3\xA9", 600)),
       {"avatarColor: must be a hex color like #35e0e0"}},
  };
  for (const auto& [p, errors] : cases)
    EXPECT_EQ(validate_user_profile(p), errors) << p.display_name;
}

TEST(Validation, WorkspaceChannelAndBody) {
  EXPECT_EQ(validate_workspace({"wks_1", repeated_text("w", 40), "\xF0\x9F\x90\x86", "t"}),
            FieldErrors{});
  // Forty four-byte characters are 160 bytes, yet they meet the limit of 40.
  EXPECT_EQ(validate_workspace({"wks_1", repeated_text("\xF0\x9F\x8C\x8D", 40), "x", "t"}),
            FieldErrors{});
  // An icon of white space counts as missing, just like a blank name.
  EXPECT_EQ(join_field_errors(validate_workspace({"wks_1", " ", "\t", "t"})),
            "name: required; icon: required");
  EXPECT_EQ(join_field_errors(validate_workspace({"wks_1", repeated_text(" ", 41), "i", "t"})),
            "name: required; name: must be <= 40 characters");
  EXPECT_EQ(validate_channel_name(repeated_text("c", 50)), FieldErrors{});
  EXPECT_EQ(validate_channel_name(repeated_text("c", 51)),
            FieldErrors{"name: must be <= 50 characters"});
  // The bytes are a no-break space, so blank here means Unicode White_Space and not just ASCII.
  EXPECT_EQ(validate_message_body("\xC2\xA0"), FieldErrors{"body: required"});
  EXPECT_EQ(validate_message_body(repeated_text("x", 4001)),
            FieldErrors{"body: must be <= 4000 characters"});
  // 4000 euro signs take 12000 bytes and still pass, since the limit is in characters.
  EXPECT_EQ(validate_message_body(repeated_text("\xE2\x82\xAC", 4000)), FieldErrors{});
}

TEST(Validation, Attachments) {
  // Allowed types are matched by exact case, so image/PNG is refused, and the message repeats the
  // type as it was given.
  EXPECT_EQ(validate_attachment(" ", "image/PNG", 0),
            (FieldErrors{"name: required", "size: file is empty",
                         "type: image/PNG is not an allowed attachment type"}));
  // The limit itself is accepted; one byte more is refused.
  EXPECT_EQ(validate_attachment("a.zip", "application/zip", kAttachmentSizeLimit), FieldErrors{});
  EXPECT_EQ(validate_attachment("a.zip", "application/zip", kAttachmentSizeLimit + 1),
            FieldErrors{"size: exceeds 25 MiB limit"});
  // The name, size and type checks come first, then the id and the path, so the size error stands
  // ahead of the id error.
  EXPECT_EQ(validate_attachment_path({"", "a.png", "image/gif", 0, "attachments/../x.png"}),
            (FieldErrors{"size: file is empty", "id: required",
                         "path: must be a workspace-relative attachments/<file> path"}));
  EXPECT_EQ(validate_attachment_path({"att_1", "a.png", "image/png", 5, "attachments/att_1_a.png"}),
            FieldErrors{});
}

TEST(Validation, SafeAttachmentPath) {
  // One name must follow the lower-case prefix, made of ASCII letters, digits, dot, underscore and
  // hyphen, and two dots in a row are refused even inside it. The row with a zero byte passes its
  // length, 12 + 3 = 15; without it the string would end at the zero and test attachments/a
  // instead.
  const std::pair<std::string, bool> cases[] = {
      {"attachments/att_1_a.png", true},
      {"attachments/A-b.c_d", true},
      {"attachments/", false},
      {"Attachments/att_1_a.png", false},
      {"attachments/sub/a.png", false},
      {"attachments/a b.png", false},
      {"attachments/..a.png", false},
      {"attachments/a..b", false},
      {"attachments/a\\b", false},
      {std::string("attachments/a\0b", 15), false},
      {"attachments/a%2Fb", false},
      {"attachments/\xC3\xA9.png", false},
      {"other/a.png", false},
      {"/attachments/a.png", false},
  };
  for (const auto& [path, safe] : cases) EXPECT_EQ(is_safe_attachment_path(path), safe) << path;
}

TEST(Validation, HexColor) {
  // A colour is # and six hex digits in either case, seven characters in all; the three-digit form
  // and a leading space are refused.
  for (const char* yes : {"#35e0e0", "#35E0E0", "#000000", "#aBcDeF"})
    EXPECT_TRUE(is_hex_color(yes));
  for (const char* no : {"35e0e0", "#35e0e", "#35e0e0ff", "#fff", " #35e0e0", "#35e0eg", ""})
    EXPECT_FALSE(is_hex_color(no)) << no;
}

TEST(Validation, MimeFromExtension) {
  // The extension is what follows the last dot, in any case, and a name with no dot is itself the
  // extension, so png reads as image/png. A slash does not end it: dir.png/file has the extension
  // png/file, which is unknown. Unknown and empty extensions fall back to
  // application/octet-stream.
  const std::pair<std::string, std::string> cases[] = {
      {"Photo.JPG", "image/jpeg"},
      {"notes.tar.gz", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"png", "image/png"},
      {"a.MarkDown", "text/markdown"},
      {"x.md", "text/markdown"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"a.webp", "image/webp"},
      {"a.pdf", "application/pdf"},
      {"server.LOG", "text/plain"},
      {"a.txt", "text/plain"},
      {"a.zip", "application/zip"},
      {"dir.png/file", "application/octet-stream"},
      {"a.\xE2\x84\xAA", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(mime_from_extension(name), mime) << name;
}

TEST(Validation, ContentMatchesMime) {
  const auto bytes = [](std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  // The eight-byte PNG signature; the case with its first seven bytes shows that a partial match
  // is refused.
  const std::string png = "\x89PNG\r\n\x1A\n";
  // Binary types need their signature, so empty content fails them. In WebP the four bytes between
  // RIFF and WEBP may hold anything. Text types work the other way round: content passes unless it
  // holds a zero byte or starts like an executable, so empty content and an ELF mark one byte
  // short both pass. The type is compared by exact case, and an unlisted one is refused whatever
  // the content.
  const std::tuple<std::string, std::string, bool> cases[] = {
      {png, "image/png", true},
      {png.substr(0, 7), "image/png", false},
      {"GIF89a and more", "image/gif", true},
      {"GIF88a", "image/gif", false},
      {"\xFF\xD8\xFF", "image/jpeg", true},
      {"RIFF\x01\x02\x03\x04WEBP", "image/webp", true},
      {"RIFF\x01\x02\x03\x04WEBX", "image/webp", false},
      {"%PDF-1.7", "application/pdf", true},
      {"PK\x05\x06", "application/zip", true},
      {"PK\x01\x02", "application/zip", false},
      {"MZ text", "text/plain", false},
      {"\x7F"
       "ELF",
       "text/markdown", false},
      {"\x7F"
       "EL",
       "text/markdown", true},
      {std::string("a\0b", 3), "text/plain", false},
      {"", "text/markdown", true},
      {"", "image/png", false},
      {png, "image/PNG", false},
      {"hello", "application/octet-stream", false},
  };
  for (const auto& [head, mime, yes] : cases)
    EXPECT_EQ(content_matches_mime(bytes(head), mime), yes) << mime << " " << head;
}
