/*
 * Decides from status texts alone which moves of missions and transfers are allowed, and which
 * label key goes with a transfer's new status. The transfer rule first turns both texts into
 * positions in kTransferStages; a target without a position is then tried as an ending or a
 * settlement. Texts are compared exactly, and a pair that no rule accepts is refused.
 */
#include "corvalen/actions/status_moves.hpp"

namespace corvalen::actions {
namespace {

bool is_end_status(std::string_view s) {
  return s == "lost" || s == "failed" || s == "cancelled" || s == "abandoned";
}

bool is_settlement(std::string_view s) {
  return s == "partial" || s == "discrepancy";
}

}  // namespace

std::optional<std::size_t> transfer_stage_index(std::string_view status) {
  for (std::size_t i = 0; i < kTransferStages.size(); ++i)
    if (kTransferStages[i] == status) return i;
  return std::nullopt;
}

bool mission_status_move_allowed(std::string_view from, std::string_view to) {
  if (from == "available") return to == "active" || to == "expired" || to == "cancelled";
  if (from == "active")
    return to == "failed" || to == "completed" || to == "cancelled" || to == "available";
  // Expired, failed, completed and cancelled missions end up here, so none of them can be left
  // again.
  return false;
}

bool transfer_status_move_allowed(std::string_view from, std::string_view to) {
  const auto a = transfer_stage_index(from);
  const auto b = transfer_stage_index(to);
  // A jump forward may skip stages, but a step back must be exactly one position and start below
  // index 4: 3 to 2 passes, 4 to 3 and 3 to 1 do not. A move to the same stage fails both halves.
  if (a && b) return *b > *a || (*b + 1 == *a && *a < 4);
  // Steps back are allowed only early on, before anything is loaded.
  if (a && is_end_status(to)) return *a < 9;
  if (a && is_settlement(to)) return *a >= 6;
  if (is_settlement(from)) return to == "completed";
  return false;
}

std::optional<std::string_view> transfer_action_for_status(std::string_view status) {
  if (status == "ready") return "actions.transfer.claim";
  if (status == "loading") return "actions.transfer.loading";
  if (status == "loaded") return "actions.transfer.loaded";
  if (status == "in_transit") return "actions.transfer.depart";
  if (status == "arrived") return "actions.transfer.arrived";
  if (status == "unloading") return "actions.transfer.unloading";
  if (status == "completed") return "actions.transfer.deliver_full";
  if (status == "partial") return "actions.transfer.deliver_partial";
  return std::nullopt;
}

}  // namespace corvalen::actions
