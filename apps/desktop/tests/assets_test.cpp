/*
 * Checks the embedded front end against the build folder it was made from, reading the files at
 * run time for comparison. The tests go from the raw set, with its exact lookup and compressed
 * bodies, up to serving, where requests are turned into keys and unknown routes get the entry
 * page. The build folder must therefore still hold the same files when the tests run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "assets/embedded_assets.hpp"
#include "assets/serve.hpp"

namespace fs = std::filesystem;
using namespace corvalen::desktop::assets;

namespace {

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const fs::path kPages = CORVALEN_PAGES_DIR;

}  // namespace

TEST(EmbeddedAssets, EveryFileOfTheBuildIsEmbeddedAndDecompressesToItsBytes) {
  const auto& set = embedded_front_end();
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(kPages))
    if (e.is_regular_file()) files.insert("/" + fs::relative(e.path(), kPages).generic_string());
  // Together with the lookups below, equal counts rule out embedded entries that have no file in
  // the build.
  ASSERT_EQ(set.size(), files.size());
  for (const auto& path : files) {
    auto asset = set.find(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->path, path);
    auto body = brotli_decompress(asset->data);
    ASSERT_TRUE(body) << path;
    // substr(1) drops the leading slash; joining an absolute path would replace kPages instead of
    // extending it.
    EXPECT_EQ(*body, read_file(kPages / path.substr(1))) << path;
  }
}

TEST(EmbeddedAssets, LookupIsExact) {
  const auto& set = embedded_front_end();
  // There is no fallback at this level: "" and "/" miss here, although serving answers both with
  // the entry page.
  for (std::string_view miss : {"", "/", "index.html", "/INDEX.HTML", "/index.html ", "/nothing"}) {
    EXPECT_FALSE(set.find(miss)) << miss;
  }
}

TEST(EmbeddedAssets, RequestsFallBackToTheEntryPage) {
  const auto& set = embedded_front_end();
  const std::string entry = read_file(kPages / "index.html");
  struct Case {
    std::string_view request;
    std::string_view key;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"/", "/index.html"},
           {"", "/index.html"},
           {"/index.html", "/index.html"},
           {"/index", "/index.html"},
           {"/settings", "/index.html"},
           {"/settings/", "/index.html"},
           {"/ops/deep/route?x=1", "/index.html"},
           {"/index.html?surface=overlay", "/index.html"},
       }) {
    // The key names the file that was served, not the request, so "/settings/" reports
    // "/index.html".
    auto page = serve_embedded_page(set, c.request);
    ASSERT_TRUE(page) << c.request;
    EXPECT_EQ(page->key, c.key) << c.request;
    EXPECT_EQ(page->body, entry);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  }
}

TEST(EmbeddedAssets, AFileIsServedAsItselfWithItsType) {
  const auto& set = embedded_front_end();
  for (const auto& e : fs::recursive_directory_iterator(kPages)) {
    // HTML is skipped here; the entry page is compared in the fallback test.
    if (!e.is_regular_file() || e.path().extension() == ".html") continue;
    const std::string path = "/" + fs::relative(e.path(), kPages).generic_string();
    auto page = serve_embedded_page(set, path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->key, path);
    EXPECT_EQ(page->body, read_file(e.path()));
    EXPECT_EQ(page->content_type, content_type_for(path));
  }
}

TEST(EmbeddedAssets, PathKeys) {
  // Query and fragment are cut, a missing leading slash is added and a trailing one dropped.
  // Escapes are decoded, but a malformed one such as "%zz" stays as written.
  EXPECT_EQ(path_key(""), "/index.html");
  EXPECT_EQ(path_key("/"), "/index.html");
  EXPECT_EQ(path_key("/a/b/"), "/a/b");
  EXPECT_EQ(path_key("/a%20b.txt"), "/a b.txt");
  EXPECT_EQ(path_key("/bad%zz"), "/bad%zz");
  EXPECT_EQ(path_key("fonts/x.woff2?v=1#top"), "/fonts/x.woff2");
}

TEST(EmbeddedAssets, ContentTypesFollowTheExtension) {
  EXPECT_EQ(content_type_for("/assets/index-1.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/index-1.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/fonts/Jura.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/fonts/Jura.ttf"), "font/ttf");
  EXPECT_EQ(content_type_for("/fonts/OFL.txt"), "text/plain; charset=utf-8");
  // The dot belongs to the directory, so the name has no extension and gets the general type.
  EXPECT_EQ(content_type_for("/dir.v2/noext"), "application/octet-stream");
}

TEST(EmbeddedAssets, DamagedStreamsAreRefused) {
  auto asset = embedded_front_end().find("/index.html");
  ASSERT_TRUE(asset);
  // Half of a valid stream must fail as a whole rather than yield the part that could be decoded.
  EXPECT_FALSE(brotli_decompress(asset->data.first(asset->data.size() / 2)));
  const std::uint8_t junk[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decompress(junk));
}
