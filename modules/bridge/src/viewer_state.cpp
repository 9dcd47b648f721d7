/*
 * Builds what one viewer sees of an operations snapshot, and writes it as JSON values. The action
 * list is built first and needs no chosen operation; the context is then filled from the one
 * operation picked for the viewer. Transfers, orders, participations and requests are all matched
 * against that operation's id.
 */
#include "corvalen/bridge/viewer_state.hpp"

#include <algorithm>

namespace corvalen::bridge {
namespace {

using json::Value;

bool active_status(std::string_view s) {
  return s == "live" || s == "staging" || s == "completing";
}

// A named id wins whatever its status and without a participation check. An empty or unmatched id
// falls through to the first active operation, in snapshot order, that the viewer has joined. The
// result points into the snapshot and must not outlive it.
const protocol::Operation* choose_operation(const protocol::OpsSnapshot& s, std::string_view viewer,
                                            const actions::ActionsQuery& query) {
  if (!query.operation_id.empty()) {
    for (const auto& o : s.operations)
      if (o.id == query.operation_id) return &o;
  }
  for (const auto& o : s.operations) {
    if (!active_status(o.status)) continue;
    const bool joined = std::ranges::any_of(s.participations, [&](const auto& p) {
      return p.operation_id == o.id && p.account_id == viewer;
    });
    if (joined) return &o;
  }
  return nullptr;
}

}  // namespace

ViewerState bridge_state_for_viewer(const protocol::OpsSnapshot& s, std::string_view viewer,
                                    const actions::ActionsQuery& query,
                                    std::string_view generated_at, std::string_view link,
                                    std::uint64_t seq) {
  ViewerState out;
  out.actions = actions::build_actions_snapshot(s, query, viewer, generated_at);
  out.seq = seq;
  BridgeContext& c = out.context;
  c.link = link;
  const protocol::Operation* op = choose_operation(s, viewer, query);
  // With no operation the context carries the link alone, while actions and seq are already set.
  if (!op) return out;
  c.operation_id = op->id;
  c.operation_name = op->name;
  c.operation_status = op->status;

  for (const auto& t : s.transfers) {
    if (t.operation_id != op->id) continue;
    // Creating the transfer or being in its crew is enough; the first match in snapshot order is
    // kept.
    if (t.created_by == viewer || std::ranges::find(t.crew_ids, viewer) != t.crew_ids.end()) {
      c.transfer_id = t.id;
      c.transfer_status = t.status;
      break;
    }
  }

  // The latest issued order that carries the viewer's receipt wins.
  for (auto it = s.orders.rbegin(); it != s.orders.rend(); ++it) {
    if (it->operation_id != op->id || it->status != "issued") continue;
    auto receipt =
        std::ranges::find_if(it->receipts, [&](const auto& r) { return r.account_id == viewer; });
    // An order without the viewer's receipt does not end the search; an older one can still be
    // used.
    if (receipt == it->receipts.end()) continue;
    c.order_id = it->id;
    c.order_text = it->text;
    c.order_receipt = receipt->state;
    break;
  }

  for (const auto& p : s.participations) {
    if (p.operation_id == op->id && p.account_id == viewer) {
      c.operational_state = p.operational_state;
      break;
    }
  }

  // Counts requests from everyone in the operation, not just the viewer's.
  for (const auto& r : s.requests) {
    if (r.operation_id == op->id &&
        (r.status == "open" || r.status == "acknowledged" || r.status == "in_progress"))
      ++c.open_requests;
  }
  return out;
}

Value write_bridge_context_value(const BridgeContext& c) {
  return Value::object({
      {"link", c.link},
      {"openRequests", c.open_requests},
      {"operationId", c.operation_id},
      {"operationName", c.operation_name},
      {"operationStatus", c.operation_status},
      {"operationalState", c.operational_state},
      {"orderId", c.order_id},
      {"orderReceipt", c.order_receipt},
      {"orderText", c.order_text},
      {"transferId", c.transfer_id},
      {"transferStatus", c.transfer_status},
  });
}

Value write_viewer_state_value(const ViewerState& v) {
  return Value::object({
      {"actions", actions::write_actions_snapshot_value(v.actions)},
      {"context", write_bridge_context_value(v.context)},
      {"seq", v.seq},
  });
}

// An unset part is written as null with its key kept, so a revoked state has the same four keys as
// a delta.
Value write_bridge_state_value(const BridgeState& b) {
  return Value::object({
      {"actions", b.actions ? actions::write_actions_snapshot_value(*b.actions) : Value()},
      {"context", b.context ? write_bridge_context_value(*b.context) : Value()},
      {"revoked", b.revoked},
      {"seq", b.seq},
  });
}

}  // namespace corvalen::bridge
