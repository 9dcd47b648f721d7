/*
 * Checks how the bridge registry is written to and read from its JSON file. A stored sample must
 * survive a load and save without a changed byte, and hand-written texts show which loose forms
 * the reader takes. Damaged texts must give an empty registry while the original bytes are kept
 * under another name. Files are written to temporary directories, so the sample itself stays
 * untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "corvalen/bridge/registry_file.hpp"
#include "temp_dir.hpp"

namespace corvalen::bridge {
namespace {

using store::testing::slurp;
using store::testing::TempDir;

std::string golden() {
  return slurp(std::string(CORVALEN_BRIDGE_TESTDATA) + "/bridge_golden.json");
}

// The temporary stream closes at the end of the statement, so the bytes are on file before a
// loader opens it. Binary mode keeps line ends as given.
void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(RegistryFile, GoldenFileLoadsAndSavesBackByteForByte) {
  const std::string text = golden();
  auto registry = read_registry_text(text);
  ASSERT_TRUE(registry) << registry.error().message;
  // This is the largest unsigned 64-bit value; a reader that went through a double would round it.
  EXPECT_EQ(registry->seq, 18446744073709551615u);
  EXPECT_EQ(registry->pending[0].created_ms, -5);
  ASSERT_EQ(registry->devices.size(), 2u);
  EXPECT_EQ(registry->devices[0].device.label, "Deck \"1\" € \\ / \x01\n");
  EXPECT_EQ(registry->devices[0].recent_keys.begin()->first, "A-key");
  EXPECT_EQ(registry->devices[1].bucket.updated_ms, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(write_registry_text(*registry), text);

  TempDir dir;
  write_file(dir / "bridge.json", text);
  const BridgeRegistry loaded = load_bridge_registry(dir.path());
  EXPECT_EQ(loaded, *registry);
  ASSERT_TRUE(save_bridge_registry(dir.path(), loaded));
  EXPECT_EQ(slurp(dir / "bridge.json"), text);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "bridge.json").c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets only the owner read and write the file, which
  // holds credential digests.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryFile, DefaultsPositionalFormsAndNumberRules) {
  // Mixes both accepted shapes: the root and the first device are arrays read by position, the
  // second device is an object with unknown members. Blank space around the root is allowed.
  const std::string text = R"( [[["123456",["action:order"],1,2]],
    [[["dev_1","L","phone",[],"2023-01-01T00:00:00Z"],"d",[10,5,10,7]],
     {"device":{"deviceId":"dev_2","label":"M","deviceKind":"tablet","scopes":[],"pairedAt":"p","x":{"deep":[null]}},
      "credential_digest":"e","bucket":{"capacity":1,"refill_per_s":2,"tokens":1e0,"updated_ms":3},
      "recent_keys":{"k":["a",1],"k":["b",2]},"other":1}],
    0]
 )";
  auto r = read_registry_text(text);
  ASSERT_TRUE(r) << r.error().message;
  // The first device's array stops after the pairing time, so the later fields take their
  // defaults.
  EXPECT_EQ(r->devices[0].device.last_seen_at, "");
  EXPECT_FALSE(r->devices[0].device.revoked);
  EXPECT_TRUE(r->devices[0].recent_keys.empty());
  EXPECT_EQ(r->devices[0].bucket.tokens, 10.0);
  // A repeated key inside this map keeps the last value, whereas a repeated struct field such as
  // label makes the file invalid.
  EXPECT_EQ(r->devices[1].recent_keys.at("k"), (RecentKey{"b", 2}));
  const std::string written = write_registry_text(*r);
  // Tokens may be read from 10 or 1e0 but are written back with a decimal point.
  EXPECT_NE(written.find("\"tokens\": 10.0,"), std::string::npos);
  EXPECT_NE(written.find("\"tokens\": 1.0,"), std::string::npos);
  EXPECT_EQ(written.find("other"), std::string::npos);
  EXPECT_EQ(written.find("deep"), std::string::npos);
  EXPECT_EQ(written.back(), '}');

  BridgeRegistry empty;
  EXPECT_EQ(write_registry_text(empty),
            "{\n  \"pending\": [],\n  \"devices\": [],\n  \"seq\": 0\n}");
}

TEST(RegistryFile, DamagedFilesLoadEmptyAndAreSetAside) {
  const std::string g = golden();
  // Changes the first match in a copy of the sample. If the pattern is absent, the npos position
  // makes std::string::replace throw, so a case cannot run on undamaged text by mistake.
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string s = g;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Capacity must be written as a plain integer: 10.0 and 1e1 are refused though both equal ten,
  // and 4294967296 is one past the 32-bit range. A positional device may have at most eight
  // elements.
  const std::pair<const char*, std::string> damaged[] = {
      {"byte-order mark", "\xEF\xBB\xBF" + g},
      {"empty object", "{}"},
      {"empty array", "[]"},
      {"null", "null"},
      {"empty file", ""},
      {"capacity 10.0", replace("\"capacity\": 10,", "\"capacity\": 10.0,")},
      {"capacity 1e1", replace("\"capacity\": 10,", "\"capacity\": 1e1,")},
      {"capacity beyond u32", replace("\"capacity\": 10,", "\"capacity\": 4294967296,")},
      {"repeated key", replace("\"label\": \"Phone\",", "\"label\": \"Phone\", \"label\": \"P\",")},
      {"nine-element device",
       R"({"pending":[],"devices":[{"device":["a","b","phone",[],"p","l",false,false,1],"credential_digest":"","bucket":[1,1,1,1]}],"seq":0})"},
      {"second value", g + " {}"},
      {"comma after root", g + ","},
      {"trailing comma",
       replace("\"A-key\": [\n          \"order:acknowledge:ord_1\",\n          3\n",
               "\"A-key\": [\n          \"order:acknowledge:ord_1\",\n          3,\n")},
      {"no seq", R"({"pending":[],"devices":[]})"},
      {"null string", replace("\"label\": \"Phone\"", "\"label\": null")},
      {"invalid UTF-8", replace("Phone", "Ph\xC3one")},
      {"recent key of three",
       replace("\"a-key\": [\n          \"order:engage:ord_1\",\n          4\n",
               "\"a-key\": [\"x\", 4, 5\n")},
  };
  for (const auto& [name, bytes] : damaged) {
    EXPECT_FALSE(read_registry_text(bytes)) << name;
    TempDir dir;
    write_file(dir / "bridge.json", bytes);
    std::filesystem::path aside;
    EXPECT_EQ(load_bridge_registry(dir.path(), &aside), BridgeRegistry{}) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "bridge.json")) << name;
    EXPECT_EQ(aside.filename().string().rfind("bridge.json.corrupt-", 0), 0u) << name;
    // The renamed file must hold the exact bytes, so nothing is lost when the load starts over
    // empty.
    EXPECT_EQ(slurp(aside), bytes) << name;
  }
  // Trailing blank space is fine, unlike the second value and the comma refused above.
  EXPECT_TRUE(read_registry_text(g + " \t\r\n"));

  TempDir none;
  std::filesystem::path aside;
  EXPECT_EQ(load_bridge_registry(none.path(), &aside), BridgeRegistry{});
  // A missing file also loads as empty, but nothing is set aside, so the path stays empty.
  EXPECT_TRUE(aside.empty());
}

TEST(RegistryFile, SaveCreatesTheStateDirectory) {
  TempDir dir;
  BridgeRegistry r;
  r.seq = 9;
  // Neither "a" nor "a/b" exists yet, so the save has to create both levels.
  ASSERT_TRUE(save_bridge_registry(dir / "a/b", r));
  EXPECT_EQ(load_bridge_registry(dir / "a/b").seq, 9u);
}

}  // namespace
}  // namespace corvalen::bridge
