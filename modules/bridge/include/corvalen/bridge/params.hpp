/*
 * Declares the plain structs that device requests are read into, and for each one a json::Record
 * specialisation that ties wire keys to members. The read functions hand a parsed value to the
 * JSON reader, which follows those records. The order of fields in a record is also the index
 * order of the positional form, so reordering a tuple changes what positional callers mean.
 */
#pragma once

// The parameters of the device requests "bridge.pair", "bridge.auth",
// "bridge.action" and "bridge.subscribe", read from the request's parsed
// `params` value in object form (by key) or positional form (by index).
// Nothing is trimmed or checked beyond the JSON kinds here: the registry and
// the admission judge the values.

#include <cstdint>
#include <expected>
#include <string>

#include "corvalen/actions/catalogue.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::bridge {

// complete_pairing judges these: it trims the label, checks its length and the device kind, and
// only then looks the code up.
struct BridgePairParams {
  std::string code;
  std::string label;
  std::string device_kind;
};

struct BridgeAuthParams {
  std::string device_id;
  std::string credential;
};

struct BridgeActionRequest {
  std::string action_id;
  // The bridge sequence number the device last saw; admission refuses one greater than the
  // registry's own.
  std::uint64_t seq = 0;
  // Must equal the revision of the offered action, so a press made on an outdated view is refused.
  std::uint64_t expected_revision = 0;
  // Chosen by the device; repeating it with the same action gets the earlier sequence number back
  // instead of a second press.
  std::string idempotency_key;
};

std::expected<BridgePairParams, json::Error> read_pair_params(const json::Value& params);
std::expected<BridgeAuthParams, json::Error> read_auth_params(const json::Value& params);
std::expected<BridgeActionRequest, json::Error> read_action_request(const json::Value& params);
std::expected<actions::ActionsQuery, json::Error> read_actions_query(const json::Value& params);

}  // namespace corvalen::bridge

template <>
struct corvalen::json::Record<corvalen::bridge::BridgePairParams> {
  using T = corvalen::bridge::BridgePairParams;
  static constexpr std::string_view name = "BridgePairParams";
  static constexpr auto fields = std::tuple{
      required("code", &T::code),
      required("label", &T::label),
      required("deviceKind", &T::device_kind),
  };
};

template <>
struct corvalen::json::Record<corvalen::bridge::BridgeAuthParams> {
  using T = corvalen::bridge::BridgeAuthParams;
  static constexpr std::string_view name = "BridgeAuthParams";
  static constexpr auto fields = std::tuple{
      required("deviceId", &T::device_id),
      required("credential", &T::credential),
  };
};

// In positional form the action id is index 0 and the idempotency key index 3.
template <>
struct corvalen::json::Record<corvalen::bridge::BridgeActionRequest> {
  using T = corvalen::bridge::BridgeActionRequest;
  static constexpr std::string_view name = "BridgeActionRequest";
  static constexpr auto fields = std::tuple{
      required("actionId", &T::action_id),
      required("seq", &T::seq),
      required("expectedRevision", &T::expected_revision),
      required("idempotencyKey", &T::idempotency_key),
  };
};

// The fields are marked defaulted rather than required, unlike those of the other three requests,
// so a query need not name an operation or target.
template <>
struct corvalen::json::Record<corvalen::actions::ActionsQuery> {
  using T = corvalen::actions::ActionsQuery;
  static constexpr std::string_view name = "ActionsQuery";
  static constexpr auto fields = std::tuple{
      defaulted("operationId", &T::operation_id),
      defaulted("targetType", &T::target_type),
      defaulted("targetId", &T::target_id),
  };
};
