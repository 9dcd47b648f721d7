#pragma once

// The rules per target kind: which actions one target offers the viewer, in
// the order they are appended to the list under construction.

#include <string_view>
#include <vector>

#include "corvalen/actions/catalogue.hpp"

namespace corvalen::actions {

using ActionList = std::vector<ActionDescriptor>;

void order_actions(ActionList& out, const protocol::Order& order, std::string_view receipt_state);
void mission_actions(ActionList& out, const protocol::Mission& mission, bool viewer_leads);
void request_actions(ActionList& out, const protocol::TacticalRequest& request,
                     std::string_view viewer_id, bool viewer_participates, bool viewer_commands);
void request_create_actions(ActionList& out, std::string_view operation_id);
void participation_actions(ActionList& out, const protocol::Participation& participation);
void transfer_actions(ActionList& out, const protocol::Transfer& transfer);

// The progress a "progress" action sets: the next quarter, at most 100.
std::int64_t next_mission_progress(std::int64_t progress);

}  // namespace corvalen::actions
