#pragma once

// Which status moves the catalogue may offer for missions and transfers, and the
// label key of the action that takes a transfer to a status. Statuses are whole,
// case-sensitive texts; anything unknown is refused at either end of a move.

#include <array>
#include <optional>
#include <string_view>

namespace corvalen::actions {

// The transfer stages in order; the index is the stage's rank.
inline constexpr std::array<std::string_view, 10> kTransferStages{
    "draft",      "assigned", "ready",     "loading",      "loaded",
    "in_transit", "arrived",  "unloading", "verification", "completed"};

// The stage index of a status, or none for a status outside the stage list.
std::optional<std::size_t> transfer_stage_index(std::string_view status);

bool mission_status_move_allowed(std::string_view from, std::string_view to);
bool transfer_status_move_allowed(std::string_view from, std::string_view to);

// "actions.transfer.claim" for "ready" and so on; none for statuses that no
// action moves a transfer to.
std::optional<std::string_view> transfer_action_for_status(std::string_view status);

}  // namespace corvalen::actions
