// Private folders and files: every folder made is 0700 and every file 0600,
// what exists keeps its mode, and a file in the way of a folder is reported.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "corvalen/base/private_paths.hpp"

namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(PrivatePaths, NewFoldersAndFilesAreTheUsersAloneAndOthersKeepTheirMode) {
  std::string pattern = (fs::temp_directory_path() / "corvalen-base-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  ::chmod(root.c_str(), 0755);
  const mode_t old_mask = ::umask(0);  // modes must not come from the umask
  std::error_code ec;
  corvalen::base::create_private_folders(root / "a" / "b" / "c", ec);
  ::umask(old_mask);
  EXPECT_FALSE(ec) << ec.message();
  for (const auto& folder : {root / "a", root / "a" / "b", root / "a" / "b" / "c"})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(root), 0755u) << "an existing folder is left as it is";

  corvalen::base::create_private_folders(root / "a" / "b", ec);  // nothing to do
  EXPECT_FALSE(ec);
  corvalen::base::create_private_folders(root / "a" / "b" / "c" / "", ec);
  EXPECT_FALSE(ec);

  std::ofstream(root / "file") << "x";
  corvalen::base::create_private_folders(root / "file" / "inside", ec);
  EXPECT_EQ(ec, std::errc::not_a_directory);
  corvalen::base::create_private_folders(root / "file", ec);
  EXPECT_EQ(ec, std::errc::not_a_directory);

  corvalen::base::create_private_file(root / "a" / "new.db");
  EXPECT_EQ(mode_of(root / "a" / "new.db"), 0600u);
  EXPECT_EQ(fs::file_size(root / "a" / "new.db"), 0u);
  ::chmod((root / "file").c_str(), 0644);
  corvalen::base::create_private_file(root / "file");
  EXPECT_EQ(mode_of(root / "file"), 0644u) << "what is there is left alone";
  std::ifstream in(root / "file");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
  fs::remove_all(root);
}

}  // namespace
