#pragma once

// What the pin and invite commands do with the pins file: list the pins, forget
// one, check that a pasted invite is for the server being opened, and pin its
// key once the user has typed its fingerprint back. Each call loads the file,
// and the two that change it write the whole store back.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/server-identity/pin.hpp"

namespace corvalen::server_identity {

struct InviteReview {
  std::string name;
  bool usable = true;  // an unusable invite is an error text, never false

  friend bool operator==(const InviteReview&, const InviteReview&) = default;
};

struct InviteConfirmation {
  std::string name;
  std::string key_id;
  std::string fingerprint;  // as display_fingerprint shows it

  friend bool operator==(const InviteConfirmation&, const InviteConfirmation&) = default;
};

// Every pin, in byte order of the names they are filed under. Never fails.
std::vector<Pin> list_pins(const std::filesystem::path& pins_file);

// Drops the pin of exactly this name and writes the file, also when there was
// nothing to drop.
Result<void> forget_pin(const std::filesystem::path& pins_file, std::string_view name);

// Reads the invite and checks it names `name`. Touches no file.
Result<InviteReview> review_invite(std::string_view name, std::string_view invite);

// Checks the invite as review_invite does, then the typed fingerprint, then
// pins the key with `learned_at`. Nothing is written unless every check passes.
Result<InviteConfirmation> confirm_invite(const std::filesystem::path& pins_file,
                                          std::string_view name, std::string_view invite,
                                          std::string_view typed_fingerprint,
                                          std::string_view learned_at);

}  // namespace corvalen::server_identity

template <>
struct corvalen::json::Record<corvalen::server_identity::InviteReview> {
  using T = corvalen::server_identity::InviteReview;
  static constexpr std::string_view name = "InviteReview";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      required("usable", &T::usable),
  };
};

template <>
struct corvalen::json::Record<corvalen::server_identity::InviteConfirmation> {
  using T = corvalen::server_identity::InviteConfirmation;
  static constexpr std::string_view name = "InviteConfirmation";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      required("keyId", &T::key_id),
      required("fingerprint", &T::fingerprint),
  };
};
