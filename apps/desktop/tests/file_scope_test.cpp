/*
 * Checks which files below a state directory may be opened, how an opened file passes to its
 * caller, and how file addresses become paths and content types. The fixture builds a real tree on
 * disk, with links and a pipe, because the answers depend on what a path resolves to and not only
 * on its text. One table test runs through that tree; the tests after it cover a relative state
 * directory and the handover of the descriptor. The address tests need no files and work on
 * strings alone.
 */
#include "services/file_scope.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.hpp"

using namespace corvalen::desktop::services;
namespace fs = std::filesystem;
using corvalen::testing::put;
using corvalen::testing::TempDir;

namespace {

class FileScope : public ::testing::Test {
 protected:
  FileScope() {
    put(state / "workspaces/wks_1/attachments/photo.png", "png");
    put(state / "workspaces/wks_1/attachments/deeper/nested.txt", "nested");
    put(state / "workspaces/wks_1/messaging.db", "db");
    put(state / "media/avatar.png", "avatar");
    put(state / "captures/main.png", "capture");
    put(state / "bridge.json", "{}");
    put(state / "profile.json", "{}");
    put(elsewhere / "secret.txt", "secret");
    // A relative link is resolved from the folder that holds it, so this one stays inside the
    // attachments and should open.
    fs::create_symlink("photo.png", state / "workspaces/wks_1/attachments/alias.png");
    // Three steps up from attachments lead through wks_1 and workspaces to the state directory.
    // The target is thus inside the state directory but outside the allowed folders.
    fs::create_symlink("../../../bridge.json", state / "workspaces/wks_1/attachments/registry");
    fs::create_symlink(elsewhere / "secret.txt", state / "media/secret.png");
    // Links a whole folder, so the escape happens in the middle of a path while its last part is
    // an ordinary file.
    fs::create_symlink(elsewhere.path(), state / "captures/elsewhere");
    ::mkfifo((state / "captures/pipe.png").c_str(), 0600);
  }

  TempDir state;
  TempDir elsewhere;
};

TEST_F(FileScope, OpensRegularFilesOfTheAllowedFoldersOnly) {
  using enum FileScopeRefusal;
  // Nothing in the second place means the file must open. An allowed folder itself counts as
  // outside, while a folder below it is not_a_file. A path outside the allowed folders is reported
  // as outside even if nothing exists there, as with workspaces/attachments/photo.png; `missing`
  // is expected only inside them.
  const std::pair<std::string, std::optional<FileScopeRefusal>> cases[] = {
      {"workspaces/wks_1/attachments/photo.png", std::nullopt},
      {"workspaces/wks_1/attachments/alias.png", std::nullopt},
      {"workspaces/wks_1/attachments/deeper/nested.txt", std::nullopt},
      {"media/avatar.png", std::nullopt},
      {"captures/main.png", std::nullopt},
      {"workspaces/wks_1/attachments/../attachments/photo.png", std::nullopt},
      {"bridge.json", outside},
      {"profile.json", outside},
      {"workspaces/wks_1/messaging.db", outside},
      {"workspaces/wks_1/attachments/registry", outside},
      {"workspaces/wks_1/attachments/../../../bridge.json", outside},
      {"media/secret.png", outside},
      {"captures/elsewhere/secret.txt", outside},
      {"workspaces/attachments/photo.png", outside},
      {"media", outside},
      {".", outside},
      {"workspaces/wks_1/attachments/missing.png", missing},
      {"workspaces/wks_1/attachments", outside},
      {"workspaces/wks_1/attachments/deeper", not_a_file},
      {"captures/pipe.png", not_a_file},
  };
  for (const auto& [relative, refusal] : cases) {
    const auto file = open_scoped_file(state.path(), state / relative);
    if (refusal) {
      ASSERT_FALSE(file) << relative;
      EXPECT_EQ(file.error(), *refusal) << relative;
    } else {
      ASSERT_TRUE(file) << relative;
      EXPECT_GE(file->fd(), 0);
      EXPECT_GT(file->size(), 0u) << relative;
      // The path reported is the resolved one: for alias.png it is that of photo.png.
      EXPECT_EQ(file->real_path(), fs::canonical(state / relative));
    }
  }
  EXPECT_EQ(open_scoped_file(state.path(), elsewhere / "secret.txt").error(),
            FileScopeRefusal::outside);
  // The requested file exists but the state directory does not, so nothing can lie within it.
  EXPECT_EQ(open_scoped_file(state / "nothing-here", state / "media/avatar.png").error(),
            FileScopeRefusal::outside);
}

TEST_F(FileScope, ARelativeStateDirectoryIsReadFromTheWorkingFolder) {
  const auto previous = fs::current_path();
  fs::current_path(state.path().parent_path());
  const fs::path relative = state.path().filename();
  const auto file = open_scoped_file(relative, relative / "media/avatar.png");
  // The working folder belongs to the whole process. It is put back before the assertion, which
  // would leave the test early on failure and let later tests run in the wrong place.
  fs::current_path(previous);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->real_path(), fs::canonical(state / "media/avatar.png"));
}

TEST_F(FileScope, TheOpenedFileIsReadableAndPassesToTheCaller) {
  auto file = open_scoped_file(state.path(), state / "media/avatar.png");
  ASSERT_TRUE(file);
  // From here the descriptor belongs to the test, which has to close it; the object keeps -1, as
  // checked at the end.
  const int fd = file->release();
  // Zero-filled and longer than the six bytes read, so the text is terminated when it becomes a
  // string.
  char bytes[16] = {};
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 6);
  EXPECT_EQ(std::string(bytes), "avatar");
  ::close(fd);
  EXPECT_EQ(file->fd(), -1);
}

// One leading slash is dropped before decoding, so an absolute path needs its own encoded slash:
// "/%2Fhome" gives "/home", but "/relative%2Fpath" stays relative. An address with nothing left
// has no path. Neither has one with an encoded NUL, which would cut the path short in system
// calls.
TEST(FileAddress, ItsPathIsThePercentDecodedLocalPath) {
  EXPECT_EQ(path_of_file_address("/%2Fhome%2Fa%20b%2F%C3%A9.png"),
            fs::path("/home/a b/\xC3\xA9.png"));
  EXPECT_EQ(path_of_file_address("%2Ftmp%2Fx"), fs::path("/tmp/x"));
  EXPECT_EQ(path_of_file_address("/relative%2Fpath"), fs::path("relative/path"));
  EXPECT_EQ(path_of_file_address("/"), std::nullopt);
  EXPECT_EQ(path_of_file_address("/%2Fa%00.png"), std::nullopt);
}

TEST(FileAddress, ContentTypesNeverLetAFileRunAsCode) {
  EXPECT_EQ(scoped_content_type("a/photo.PNG"), "image/png");
  EXPECT_EQ(scoped_content_type("clip.webm"), "video/webm");
  EXPECT_EQ(scoped_content_type("note.txt"), "text/plain; charset=utf-8");
  // An SVG is an image but can carry scripts, so it gets the same plain binary type as HTML,
  // scripts, style sheets and names without an extension.
  for (const char* name : {"page.html", "script.js", "image.svg", "style.css", "noextension"}) {
    EXPECT_EQ(scoped_content_type(name), "application/octet-stream") << name;
  }
}

}  // namespace
