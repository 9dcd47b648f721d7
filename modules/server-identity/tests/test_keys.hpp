#pragma once

// The public RFC 8032 test-1 Ed25519 key pair, a second key, signing for the
// tests' own servers, and a fresh temporary folder per test.

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvalen/protocol/base64.hpp"

namespace test_keys {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

struct KeyPair {
  Bytes secret;
  Bytes public_key;
  std::string public_text() const { return corvalen::protocol::encode_base64(public_key); }
};

// RFC 8032 section 7.1, test 1.
inline const KeyPair kRfc1{hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"),
                           hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")};
// RFC 8032 section 7.1, test 2.
inline const KeyPair kRfc2{hex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb"),
                           hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")};

// Worked out apart from the code under test (SHA-256 and Base64 of the test-1 key).
inline constexpr std::string_view kRfc1KeyText = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
inline constexpr std::string_view kRfc1KeyId = "If4x36FUomFia_hUBG_SJxt77UtqvkWqWId-9H-XIbk";
inline constexpr std::string_view kRfc1Fingerprint = "21FE 31DF A154 A261";
inline constexpr std::string_view kRfc1Invite =
    "corvalen-invite:v1:chat.example.org:11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=:w67FAGKLBn";

inline Bytes sign(const KeyPair& key, const Bytes& message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.secret.data(), key.secret.size()),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  Bytes signature(64);
  std::size_t size = signature.size();
  EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get());
  EVP_DigestSign(ctx.get(), signature.data(), &size, message.data(), message.size());
  return signature;
}

// A fresh folder, removed again at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trust-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_keys
