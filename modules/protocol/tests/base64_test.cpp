// Both Base64 forms against the RFC 4648 vectors, and the strict decoder's
// refusal of every spelling that is not the canonical padded one.
#include <gtest/gtest.h>

#include "corvalen/protocol/base64.hpp"

using namespace corvalen::protocol;

namespace {

std::vector<std::uint8_t> ascii_bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Base64, StandardPaddedRoundTripsTheRfcVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(encode_base64(plain), encoded);
    EXPECT_EQ(decode_base64(encoded), ascii_bytes(plain)) << encoded;
  }
}

TEST(Base64, UrlSafeUnpaddedUsesDashAndUnderscore) {
  const std::vector<std::uint8_t> high = {0xfb, 0xff, 0xbf};
  EXPECT_EQ(encode_base64(high), "+/+/");
  EXPECT_EQ(encode_base64url_unpadded(high), "-_-_");
  EXPECT_EQ(encode_base64url_unpadded(ascii_bytes("f")), "Zg");
  EXPECT_EQ(encode_base64url_unpadded(ascii_bytes("fo")), "Zm8");
}

TEST(Base64, StrictDecoderRefusesEveryOtherSpelling) {
  for (std::string_view text : {
           "Zg",        // padding missing
           "Zg=",       // padding short
           "Zm8",       // padding missing
           "Zh==",      // spare bits set
           "Zm9=",      // spare bits set
           "Zg===",     // length not a multiple of 4
           "Z===",      // a lone character cannot hold a byte
           "====",      // padding only
           "Zg==Zg==",  // padding in the middle
           "Zm=v",      // "=" before the end
           "-_-_",      // URL-safe alphabet
           "Zm9 v",     // white space
           "Zm9v\n",    // a line break
           "Zm9v====",  // padding after a full group
       }) {
    EXPECT_FALSE(decode_base64(text)) << text;
  }
}

}  // namespace
