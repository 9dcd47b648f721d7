// The atomic write: whole files only, folders made on the way, nothing left
// behind on failure, and temporary names from the process-wide counter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/utf8.hpp"
#include "temp_dir.hpp"

using namespace corvalen::base;
using namespace corvalen::testing;

TEST(AtomicWrite, CreatesFoldersAndReplacesContentExactly) {
  TempDir dir;
  const auto target = dir / "a/b/c/state.json";
  ASSERT_TRUE(atomic_write_file(target, "{\n  \"x\": 1\n}"));
  EXPECT_EQ(slurp(target), "{\n  \"x\": 1\n}");
  ASSERT_TRUE(atomic_write_file(target, "short"));
  EXPECT_EQ(slurp(target), "short");
  ASSERT_TRUE(atomic_write_file(target, ""));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
  EXPECT_EQ(names_in(dir / "a/b/c"), std::vector<std::string>{"state.json"});
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "state files are the user's own";
}

TEST(AtomicWrite, TemporaryNames) {
  const std::string pid = std::to_string(::getpid());
  const auto first = temp_path_for("/s/profile.json").string();
  const std::string prefix = "/s/.profile.json.tmp-" + pid + "-";
  ASSERT_TRUE(first.starts_with(prefix)) << first;
  const auto n = std::stoull(first.substr(prefix.size()));
  EXPECT_EQ(temp_path_for("/s/profile.json").string(), prefix + std::to_string(n + 1));
  EXPECT_EQ(temp_path_for("/s/").string(), "/s/.file.tmp-" + pid + "-" + std::to_string(n + 2));
  EXPECT_EQ(temp_path_for("b\xFF.json").string(),
            ".b\xEF\xBF\xBD.json.tmp-" + pid + "-" + std::to_string(n + 3));
}

TEST(AtomicWrite, ANameNearTheLimitIsWrittenAndItsTemporaryNameFits) {
  // Three-byte characters after 0, 1 or 2 bytes: however long the temporary
  // suffix, one of them puts the cut inside a character.
  for (std::size_t lead = 0; lead < 3; ++lead) {
    TempDir dir;
    std::string name(lead, 'a');
    while (name.size() + 3 <= kMaxFileNameBytes) name += "\xE2\x82\xAC";
    ASSERT_TRUE(atomic_write_file(dir / name, "x")) << lead;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
    const std::string temp = temp_path_for(dir / name).filename().string();
    EXPECT_LE(temp.size(), kMaxFileNameBytes);
    EXPECT_TRUE(is_valid_utf8(temp)) << temp;
  }
}

TEST(AtomicWrite, FailuresLeaveTargetAndNoTemporaryFile) {
  TempDir dir;
  // A non-empty folder where the file should be: the rename fails.
  put(dir / "state.json/inside", "keep");
  auto r = atomic_write_file(dir / "state.json", "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Is a directory (os error 21)");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"state.json"});
  EXPECT_EQ(slurp(dir / "state.json/inside"), "keep");

  // A file where a parent folder should be: nothing is written.
  put(dir / "plain", "x");
  auto nested = atomic_write_file(dir / "plain/sub/state.json", "new");
  ASSERT_FALSE(nested);
  EXPECT_NE(nested.error().message.find("(os error "), std::string::npos) << nested.error().message;
  EXPECT_EQ(slurp(dir / "plain"), "x");
}

TEST(AtomicWrite, ConcurrentReaderSeesOnlyWholeFiles) {
  TempDir dir;
  const auto target = dir / "big.json";
  const std::string a(256 * 1024, 'a'), b(384 * 1024, 'b');
  ASSERT_TRUE(atomic_write_file(target, a));
  std::atomic<bool> done{false};
  std::atomic<int> partial{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = slurp(target);
      if (seen != a && seen != b) ++partial;
      ++reads;
      reads.notify_one();
    }
  });
  // Each write waits until the reader has finished a read since the previous one,
  // so reads and replacements interleave however slowly either thread is scheduled.
  // The writer sleeps while it waits: spinning would take the processor from the
  // reader it waits for.
  for (int i = 0; i < 30; ++i) {
    const int before = reads;
    ASSERT_TRUE(atomic_write_file(target, i % 2 ? a : b));
    for (int seen = reads; seen < before + 2; seen = reads) reads.wait(seen);
  }
  done = true;
  reader.join();
  EXPECT_EQ(partial, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"big.json"});
}
