/*
 * Computes what one viewer may do from an operations snapshot and turns the result into JSON
 * values. build_actions_snapshot goes through one kind of record after another, drops what the
 * query or the viewer's role rules out, and hands the rest to the rule functions, which append to
 * one shared list. That list is sorted once at the end and moved into the result beside the
 * snapshot's sequence number. The writers build the JSON from nested parts, with the snapshot
 * writer calling the action writer, which calls the label and call writers.
 */
#include "corvalen/actions/catalogue.hpp"

#include <algorithm>
#include <cstring>

#include "corvalen/actions/rules.hpp"

namespace corvalen::actions {
namespace {

using json::Value;

bool active_operation_status(std::string_view status) {
  return status == "live" || status == "staging" || status == "completing";
}

bool matches(std::string_view filter, std::string_view value) {
  return filter.empty() || filter == value;
}

bool passes(const ActionsQuery& q, std::string_view operation_id, std::string_view type,
            std::string_view target_id) {
  return matches(q.operation_id, operation_id) && matches(q.target_type, type) &&
         matches(q.target_id, target_id);
}

// Any participation entry counts, whatever its check-in or operational state.
bool participates(const protocol::OpsSnapshot& s, std::string_view operation_id,
                  std::string_view viewer) {
  return std::ranges::any_of(s.participations, [&](const protocol::Participation& p) {
    return p.operation_id == operation_id && p.account_id == viewer;
  });
}

bool commands(const protocol::OpsSnapshot& s, std::string_view operation_id,
              std::string_view viewer) {
  return std::ranges::any_of(s.operations, [&](const protocol::Operation& o) {
    return o.id == operation_id && o.commander_id == viewer;
  });
}

// An operation id that the snapshot does not hold counts as inactive.
bool operation_active(const protocol::OpsSnapshot& s, std::string_view operation_id) {
  return std::ranges::any_of(s.operations, [&](const protocol::Operation& o) {
    return o.id == operation_id && active_operation_status(o.status);
  });
}

// Any other group, such as the "escalation" of request creation, ranks last, so those actions
// follow all primary and secondary ones whatever their weight.
int group_rank(std::string_view group) {
  if (group == "primary") return 0;
  if (group == "secondary") return 1;
  return 2;
}

}  // namespace

// Copies every view into a string the descriptor owns, so callers may pass views of temporaries
// that live only until the call's full expression ends. Order "o7" with verb "unable" gets the id
// "order:unable:o7".
ActionDescriptor build_action_descriptor(DescriptorArgs a) {
  ActionDescriptor d;
  d.id = std::string(a.domain) + ":" + std::string(a.verb) + ":" + std::string(a.target_id);
  d.domain = a.domain;
  d.verb = a.verb;
  d.label.key = a.label_key;
  d.group = a.group;
  d.weight = a.weight;
  d.target_type = a.target_type;
  d.target_id = a.target_id;
  d.operation_id = a.operation_id;
  d.rpc = std::move(a.rpc);
  d.expected_revision = a.expected_revision;
  d.consequential = a.consequential;
  d.scope = a.scope;
  return d;
}

ActionDescriptor with_action_meta(ActionDescriptor action, std::string_view key,
                                  std::string_view value) {
  action.meta.set(std::string(key), Value(value));
  return action;
}

// The lower weight comes first, but only within one group: a primary action of weight 30 still
// precedes a secondary one of weight 20.
bool compare_actions(const ActionDescriptor& a, const ActionDescriptor& b) {
  const int ra = group_rank(a.group), rb = group_rank(b.group);
  if (ra != rb) return ra < rb;
  if (a.weight != b.weight) return a.weight < b.weight;
  // std::string compares bytes as unsigned, a prefix first.
  return a.id < b.id;
}

ActionsSnapshot build_actions_snapshot(const protocol::OpsSnapshot& s, const ActionsQuery& q,
                                       std::string_view viewer, std::string_view generated_at) {
  ActionList out;

  for (const auto& order : s.orders) {
    if (order.status != "issued") continue;
    if (!passes(q, order.operation_id, "order", order.id)) continue;
    // The actions depend on the viewer's own receipt state, not on the order's status, so a viewer
    // without a receipt gets none from this order.
    auto receipt = std::ranges::find_if(
        order.receipts, [&](const protocol::OrderReceipt& r) { return r.account_id == viewer; });
    if (receipt == order.receipts.end()) continue;
    order_actions(out, order, receipt->state);
  }

  for (const auto& transfer : s.transfers) {
    if (!passes(q, transfer.operation_id, "transfer", transfer.id)) continue;
    const bool member = transfer.created_by == viewer ||
                        std::ranges::find(transfer.crew_ids, viewer) != transfer.crew_ids.end();
    if (!member) continue;
    transfer_actions(out, transfer);
  }

  for (const auto& request : s.requests) {
    if (!passes(q, request.operation_id, "request", request.id)) continue;
    // Requests are not dropped for outsiders here, because a requester may cancel without taking
    // part in the operation; request_actions weighs the roles itself.
    request_actions(out, request, viewer, participates(s, request.operation_id, viewer),
                    commands(s, request.operation_id, viewer));
  }

  for (const auto& operation : s.operations) {
    if (!active_operation_status(operation.status)) continue;
    // Creation actions target the operation, so a query for target type "request" leaves them out.
    if (!passes(q, operation.id, "operation", operation.id)) continue;
    if (participates(s, operation.id, viewer) || commands(s, operation.id, viewer))
      request_create_actions(out, operation.id);
  }

  for (const auto& p : s.participations) {
    if (p.account_id != viewer) continue;
    if (!operation_active(s, p.operation_id)) continue;
    // A participation is addressed by its operation id, so that id serves as the target id as
    // well.
    if (!passes(q, p.operation_id, "participation", p.operation_id)) continue;
    participation_actions(out, p);
  }

  for (const auto& mission : s.missions) {
    if (!passes(q, mission.operation_id, "mission", mission.id)) continue;
    // A mission is led by its own leader or by the commander of its operation; one without an
    // operation has only the former.
    const bool leads = mission.leader_id == viewer ||
                       (!mission.operation_id.empty() && commands(s, mission.operation_id, viewer));
    // The branches exclude each other, so a leader who is also listed as a member does not get the
    // same actions twice.
    if (leads) {
      mission_actions(out, mission, true);
    } else if (std::ranges::any_of(mission.members, [&](const protocol::MissionMember& m) {
                 return m.account_id == viewer;
               })) {
      mission_actions(out, mission, false);
    }
  }

  // compare_actions ends with the id, so the order of the loops above shows only between actions
  // that share an id.
  std::ranges::stable_sort(out, compare_actions);
  return ActionsSnapshot{std::string(generated_at), s.seq, std::string(viewer), q, std::move(out)};
}

Value write_dock_label_value(const DockLabel& label) {
  return Value::object({{"args", label.args}, {"key", label.key}});
}

Value write_action_rpc_value(const ActionRpc& rpc) {
  return Value::object({{"method", rpc.method}, {"params", rpc.params}});
}

Value write_actions_query_value(const ActionsQuery& q) {
  return Value::object(
      {{"operationId", q.operation_id}, {"targetId", q.target_id}, {"targetType", q.target_type}});
}

// An absent detail is written as a default Value, which keeps the member in the object.
Value write_action_value(const ActionDescriptor& a) {
  return Value::object({
      {"consequential", a.consequential},
      {"detail", a.detail ? write_dock_label_value(*a.detail) : Value()},
      {"domain", a.domain},
      {"expectedRevision", a.expected_revision},
      {"group", a.group},
      {"icon", a.icon},
      {"id", a.id},
      {"label", write_dock_label_value(a.label)},
      {"meta", a.meta},
      {"operationId", a.operation_id},
      {"rpc", write_action_rpc_value(a.rpc)},
      {"scope", a.scope},
      {"targetId", a.target_id},
      {"targetType", a.target_type},
      {"verb", a.verb},
      {"weight", a.weight},
  });
}

Value write_actions_snapshot_value(const ActionsSnapshot& s) {
  Value::Array actions;
  actions.reserve(s.actions.size());
  for (const auto& a : s.actions) actions.push_back(write_action_value(a));
  return Value::object({
      {"actions", Value(std::move(actions))},
      {"generatedAt", s.generated_at},
      {"opsSeq", s.ops_seq},
      {"query", write_actions_query_value(s.query)},
      {"viewerId", s.viewer_id},
  });
}

}  // namespace corvalen::actions
