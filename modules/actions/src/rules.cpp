/*
 * Turns the current status of a record into the actions it offers and appends them to the caller's
 * list. The rule functions choose verb, new status, group and weight; the append helpers wrap
 * these into a descriptor with its server call, label key and metadata, while request creation
 * builds its descriptors itself. The rules look only at the record and the role arguments they
 * receive, so the query filter and the choice of records must come before the call. Nothing is
 * sorted here: group and weight decide the later position.
 */
#include "corvalen/actions/rules.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "corvalen/actions/status_moves.hpp"

namespace corvalen::actions {
namespace {

using json::Value;

// The verb names the action in id and label, while the state is what the server call sends:
// "clarify" sends "clarification_requested". The state is repeated in the metadata, so it can be
// read without opening the call's parameters.
void append_order(ActionList& out, const protocol::Order& o, std::string_view verb,
                  std::string_view state, std::string_view group, std::int64_t weight,
                  bool consequential) {
  // label_key views a temporary string. It lives until this full expression ends, and
  // build_action_descriptor has copied the text by then, so the arguments must not be stored for
  // later use.
  auto d = build_action_descriptor({
      .domain = "order",
      .verb = verb,
      .target_type = "order",
      .target_id = o.id,
      .operation_id = o.operation_id,
      .label_key = "actions.order." + std::string(verb),
      .group = group,
      .weight = weight,
      .rpc = {"ops.order.receipt", Value::object({{"id", o.id}, {"state", state}})},
      .expected_revision = o.revision,
      .consequential = consequential,
      .scope = "action:order",
  });
  out.push_back(with_action_meta(std::move(d), "state", state));
}

// The caller supplies method and parameters, because progress and status changes go to different
// server methods. Metadata values are text: a step to 50 has the number 50 in the parameters and
// "50" in the metadata.
void append_mission(ActionList& out, const protocol::Mission& m, std::string_view verb,
                    std::string_view method, Value params, std::string_view group,
                    std::int64_t weight, bool consequential, std::string_view meta_key,
                    std::string_view meta_value) {
  auto d = build_action_descriptor({
      .domain = "mission",
      .verb = verb,
      .target_type = "mission",
      .target_id = m.id,
      .operation_id = m.operation_id,
      .label_key = "actions.mission." + std::string(verb),
      .group = group,
      .weight = weight,
      .rpc = {std::string(method), std::move(params)},
      .expected_revision = m.revision,
      .consequential = consequential,
      .scope = "action:order",
  });
  out.push_back(with_action_meta(std::move(d), meta_key, meta_value));
}

void append_mission_status(ActionList& out, const protocol::Mission& m, std::string_view verb,
                           std::string_view status, std::string_view group, std::int64_t weight,
                           bool consequential) {
  append_mission(out, m, verb, "ops.mission.setStatus",
                 Value::object({{"id", m.id}, {"status", status}}), group, weight, consequential,
                 "status", status);
}

void append_request(ActionList& out, const protocol::TacticalRequest& r, std::string_view verb,
                    std::string_view status, std::string_view group, std::int64_t weight,
                    bool consequential) {
  auto d = build_action_descriptor({
      .domain = "request",
      .verb = verb,
      .target_type = "request",
      .target_id = r.id,
      .operation_id = r.operation_id,
      .label_key = "actions.request." + std::string(verb),
      .group = group,
      .weight = weight,
      .rpc = {"ops.request.setStatus", Value::object({{"id", r.id}, {"status", status}})},
      .expected_revision = r.revision,
      .consequential = consequential,
      .scope = "action:request",
  });
  // Requests carry two metadata members, the status the action leads to and the kind of the
  // request. The descriptor is moved in and assigned back, so the first member is kept when the
  // second is set.
  d = with_action_meta(std::move(d), "status", status);
  out.push_back(with_action_meta(std::move(d), "kind", r.kind));
}

// The target is the operation id, so the viewer's participation in operation "op1" gives ids such
// as "participation:rtb:op1".
void append_participation(ActionList& out, const protocol::Participation& p, std::string_view verb,
                          Value params, std::string_view group, std::int64_t weight,
                          bool consequential, std::string_view state) {
  auto d = build_action_descriptor({
      .domain = "participation",
      .verb = verb,
      .target_type = "participation",
      .target_id = p.operation_id,
      .operation_id = p.operation_id,
      .label_key = "actions.participation." + std::string(verb),
      .group = group,
      .weight = weight,
      .rpc = {"ops.participation.set", std::move(params)},
      .expected_revision = p.revision,
      .consequential = consequential,
      .scope = "action:order",
  });
  // Checking in changes no operational state and passes an empty text, so its action has no
  // "state" member in the metadata.
  if (!state.empty()) d = with_action_meta(std::move(d), "state", state);
  out.push_back(std::move(d));
}

void append_state_change(ActionList& out, const protocol::Participation& p, std::string_view verb,
                         std::string_view group, std::int64_t weight, bool consequential,
                         std::string_view state) {
  append_participation(
      out, p, verb, Value::object({{"operationId", p.operation_id}, {"operationalState", state}}),
      group, weight, consequential, state);
}

// The label key is a parameter because all stage steps share the verb "stage": the id stays
// "transfer:stage:" plus the transfer id from one stage to the next, and only label, call and
// metadata tell which step it is.
void append_transfer(ActionList& out, const protocol::Transfer& t, std::string_view verb,
                     std::string_view status, std::string_view label_key, std::string_view group,
                     std::int64_t weight, bool consequential) {
  auto d = build_action_descriptor({
      .domain = "transfer",
      .verb = verb,
      .target_type = "transfer",
      .target_id = t.id,
      .operation_id = t.operation_id,
      .label_key = label_key,
      .group = group,
      .weight = weight,
      .rpc = {"ops.logistics.transfer.setStatus",
              Value::object({{"id", t.id}, {"status", status}})},
      .expected_revision = t.revision,
      .consequential = consequential,
      .scope = "action:logistics",
  });
  out.push_back(with_action_meta(std::move(d), "status", status));
}

}  // namespace

// The state is that of the viewer's receipt. A state without a branch, such as "completed" or
// "unable", offers nothing, which ends the sequence.
void order_actions(ActionList& out, const protocol::Order& o, std::string_view state) {
  auto acknowledge = [&] {
    append_order(out, o, "acknowledge", "acknowledged", "primary", 10, false);
  };
  auto clarify = [&] {
    append_order(out, o, "clarify", "clarification_requested", "secondary", 40, false);
  };
  auto unable = [&] { append_order(out, o, "unable", "unable", "secondary", 50, true); };
  auto engage = [&] { append_order(out, o, "engage", "in_progress", "primary", 10, false); };
  if (state == "pending" || state == "delivered") {
    acknowledge();
    clarify();
    unable();
  } else if (state == "acknowledged") {
    engage();
    unable();
  } else if (state == "clarification_requested") {
    // After asking for clarification the viewer can only engage; "unable" is not offered again
    // from this state.
    engage();
  } else if (state == "in_progress") {
    append_order(out, o, "complete", "completed", "primary", 10, false);
  }
}

// The quotient is capped at 75 before the step is added, so the result stays at or below 100 and
// the addition cannot overflow. 0 and 24 give 25, 25 gives 50, 60 gives 75, and 99 gives 100.
std::int64_t next_mission_progress(std::int64_t p) {
  const std::int64_t q = p / 25;  // truncates toward zero
  return std::min<std::int64_t>(q * 25, 75) + 25;
}

// Members may only move progress forward; completing, failing and activating need the leader role.
// A status other than "active" or "available" offers nothing.
void mission_actions(ActionList& out, const protocol::Mission& m, bool leads) {
  if (m.status == "active") {
    // At 100 there is no further quarter to set, so the step disappears and completion becomes the
    // leader's primary action.
    if (m.progress < 100) {
      const std::int64_t next = next_mission_progress(m.progress);
      append_mission(out, m, "progress", "ops.mission.setProgress",
                     Value::object({{"id", m.id}, {"progress", next}}), "primary", 10, false,
                     "progress", std::to_string(next));
    }
    if (!leads) return;
    // Completion is allowed below 100 too, but as a secondary action: at 75 the primary one is
    // still the step to 100.
    if (mission_status_move_allowed("active", "completed"))
      append_mission_status(out, m, "complete", "completed",
                            m.progress >= 100 ? "primary" : "secondary", 20, true);
    if (mission_status_move_allowed("active", "failed"))
      append_mission_status(out, m, "fail", "failed", "secondary", 80, true);
  } else if (m.status == "available") {
    if (leads && mission_status_move_allowed("available", "active"))
      append_mission_status(out, m, "activate", "active", "primary", 10, false);
  }
}

// Taking, starting and resolving need a participant or the commander, and the last two also the
// handler or the commander. Cancelling is judged apart from this, by requester or commander alone.
void request_actions(ActionList& out, const protocol::TacticalRequest& r, std::string_view viewer,
                     bool participates, bool commands) {
  // These three statuses are final, and leaving here also keeps the cancel action at the end from
  // being offered for them.
  if (r.status == "expired" || r.status == "cancelled" || r.status == "resolved") return;
  const bool requester = viewer == r.requester_id;
  const bool handler = viewer == r.handler_id;
  const bool may_handle = handler || commands;
  const bool may_cancel = requester || commands;
  if (participates || commands) {
    // Any participant may take an open request, even the requester, for whom it is only secondary.
    if (r.status == "open") {
      append_request(out, r, "take", "acknowledged", requester ? "secondary" : "primary", 20,
                     false);
    } else if (r.status == "acknowledged" && may_handle) {
      append_request(out, r, "start", "in_progress", "primary", 20, false);
      append_request(out, r, "resolve", "resolved", "secondary", 30, false);
    } else if (r.status == "in_progress" && may_handle) {
      append_request(out, r, "resolve", "resolved", "primary", 20, false);
    }
  }
  // This stands outside the participation check, so a requester who is not in the operation can
  // still withdraw the request.
  if (may_cancel) append_request(out, r, "cancel", "cancelled", "secondary", 80, true);
}

// Offers one action per kind for the same operation. The caller must have checked that the
// operation is active and that the viewer takes part in it or commands it.
void request_create_actions(ActionList& out, std::string_view operation_id) {
  struct Kind {
    std::string_view name;
    bool critical;
  };
  static constexpr std::array<Kind, 6> kKinds{{{"under_attack", true},
                                               {"rearm", false},
                                               {"refuel", false},
                                               {"repair", false},
                                               {"medical", true},
                                               {"resupply", false}}};
  // The table position becomes part of the weight, from 100 for "under_attack" to 105 for
  // "resupply", so the sorted list keeps the table's order. Reordering the table reorders the
  // actions shown.
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    const auto& k = kKinds[i];
    // No request exists yet whose revision could be expected, hence 0. A critical kind sets both
    // the priority sent to the server and the consequential flag.
    auto d = build_action_descriptor({
        .domain = "request",
        .verb = "create",
        .target_type = "operation",
        .target_id = operation_id,
        .operation_id = operation_id,
        .label_key = "actions.request.create." + std::string(k.name),
        .group = "escalation",
        .weight = 100 + static_cast<std::int64_t>(i),
        .rpc = {"ops.request.create",
                Value::object({{"operationId", operation_id},
                               {"kind", k.name},
                               {"priority", k.critical ? "critical" : "normal"}})},
        .expected_revision = 0,
        .consequential = k.critical,
        .scope = "action:request",
    });
    // The kind comes before the operation so that one operation's six ids differ early.
    d.id = "request:create:" + std::string(k.name) + ":" + std::string(operation_id);
    out.push_back(with_action_meta(std::move(d), "kind", k.name));
  }
}

// Check-in and operational state are independent, so a participant who has not checked in gets the
// check-in action as well as the state changes.
void participation_actions(ActionList& out, const protocol::Participation& p) {
  if (p.checked_in_at.empty()) {
    append_participation(out, p, "check_in",
                         Value::object({{"operationId", p.operation_id}, {"checkedIn", true}}),
                         "primary", 5, false, "");
  }
  const auto& s = p.operational_state;
  auto rtb = [&] { append_state_change(out, p, "rtb", "primary", 30, false, "rtb"); };
  auto servicing = [&] {
    append_state_change(out, p, "servicing", "secondary", 60, false, "servicing");
  };
  auto disabled = [&] {
    append_state_change(out, p, "disabled", "secondary", 70, true, "disabled");
  };
  auto resume = [&](std::string_view group) {
    append_state_change(out, p, "resume", group, 30, false, "active");
  };
  // An empty state is treated like "active", so a participation without a state still offers all
  // three changes.
  if (s == "active" || s.empty()) {
    rtb();
    servicing();
    disabled();
  } else if (s == "rtb") {
    resume("primary");
    servicing();
    disabled();
  } else if (s == "servicing") {
    // Each state leaves out the move to itself, here "servicing"; "rtb" is offered only from the
    // active state.
    resume("primary");
    disabled();
  } else if (s == "disabled") {
    // Resuming is the only way on from "disabled" and only secondary there, while it is primary
    // after "rtb" and "servicing".
    resume("secondary");
  }
}

// The delivery stages come first because they end in a choice or a jump to "completed"; the
// earlier stages share the single step at the end.
void transfer_actions(ActionList& out, const protocol::Transfer& t) {
  const auto& s = t.status;
  if (s == "unloading") {
    if (transfer_status_move_allowed("unloading", "completed"))
      append_transfer(out, t, "deliver_full", "completed", "actions.transfer.deliver_full",
                      "primary", 10, true);
    if (transfer_status_move_allowed("unloading", "partial"))
      append_transfer(out, t, "deliver_partial", "partial", "actions.transfer.deliver_partial",
                      "secondary", 20, true);
    return;
  }
  // Partial delivery is no longer offered at this stage, only completion, under the same verb and
  // label as from "unloading".
  if (s == "verification") {
    append_transfer(out, t, "deliver_full", "completed", "actions.transfer.deliver_full", "primary",
                    10, true);
    return;
  }
  const auto index = transfer_stage_index(s);
  // Stages from "assigned" to "arrived" step on to the next stage.
  if (!index || *index < 1 || *index > 6) return;
  // The index is between 1 and 6 here, so the next one is at most 7 and inside the table:
  // "assigned" leads to "ready" and "arrived" to "unloading". A "draft", a completed transfer and
  // any status outside the table have already returned.
  const std::string_view next = kTransferStages[*index + 1];
  if (!transfer_status_move_allowed(s, next)) return;
  // The dereference relies on transfer_action_for_status having a key for each stage from "ready"
  // to "unloading", so a stage added to that range needs one too.
  append_transfer(out, t, "stage", next, *transfer_action_for_status(next), "primary", 10, false);
}

}  // namespace corvalen::actions
