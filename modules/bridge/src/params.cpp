/*
 * Passes each request's parameters to json::from_value, which picks the Record specialisation from
 * the target type; a value that does not fit comes back as the JSON error, for the caller to
 * answer.
 */
#include "corvalen/bridge/params.hpp"

namespace corvalen::bridge {

std::expected<BridgePairParams, json::Error> read_pair_params(const json::Value& params) {
  return json::from_value<BridgePairParams>(params);
}

std::expected<BridgeAuthParams, json::Error> read_auth_params(const json::Value& params) {
  return json::from_value<BridgeAuthParams>(params);
}

std::expected<BridgeActionRequest, json::Error> read_action_request(const json::Value& params) {
  return json::from_value<BridgeActionRequest>(params);
}

std::expected<actions::ActionsQuery, json::Error> read_actions_query(const json::Value& params) {
  return json::from_value<actions::ActionsQuery>(params);
}

}  // namespace corvalen::bridge
