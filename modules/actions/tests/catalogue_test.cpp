/*
 * Checks which actions a viewer is offered for orders, missions, requests, participations and
 * transfers, and how they are sorted, filtered and written as JSON. Some tests call one domain's
 * rule function with a single record and read the ActionList it fills; others put records in an
 * OpsSnapshot and go through build_actions_snapshot, which also brings in the viewer's ties to
 * each record, the query and the sort order. The small builders at the top supply records with
 * just enough fields set, and tests overwrite what matters to them.
 */
#include <gtest/gtest.h>

#include "corvalen/actions/catalogue.hpp"
#include "corvalen/actions/rules.hpp"

namespace corvalen::actions {
namespace {

using protocol::OpsSnapshot;

constexpr const char* kMe = "usr_me";

// Keeps the order of the actions, so comparing the result with a list checks the sorting as well
// as the selection.
std::vector<std::string> ids(const ActionsSnapshot& s) {
  std::vector<std::string> out;
  for (const auto& a : s.actions) out.push_back(a.id);
  return out;
}

// The default query has three empty fields, which filter nothing. Viewer and time are fixed, so
// results depend only on the snapshot and the query.
ActionsSnapshot build(const OpsSnapshot& s, ActionsQuery q = {}) {
  return build_actions_snapshot(s, q, kMe, "2026-01-01T00:00:00Z");
}

// Without a commander argument the operation has no tie to the viewer; a test must then add a
// participation to create one.
protocol::Operation operation(std::string id, std::string status, std::string commander = "") {
  protocol::Operation o;
  o.id = std::move(id);
  o.status = std::move(status);
  o.commander_id = std::move(commander);
  return o;
}

// Starts out checked in and active, so no check-in action is due unless a test clears
// checked_in_at.
protocol::Participation participation(std::string op, std::string account = kMe) {
  protocol::Participation p;
  p.operation_id = std::move(op);
  p.account_id = std::move(account);
  p.checked_in_at = "2026-01-01T00:00:00Z";
  p.operational_state = "active";
  p.revision = 4;
  return p;
}

TEST(Catalogue, EmptySnapshotKeepsItsArguments) {
  OpsSnapshot s;
  s.seq = 41;
  ActionsQuery q{"op", "order", "x"};
  auto out = build_actions_snapshot(s, q, "v", "t");
  EXPECT_TRUE(out.actions.empty());
  EXPECT_EQ(out.ops_seq, 41u);
  EXPECT_EQ(out.viewer_id, "v");
  EXPECT_EQ(out.generated_at, "t");
  EXPECT_EQ(out.query, q);
}

// The viewer has two receipts here. The first, "delivered", must win: it offers acknowledge,
// clarify and unable, while the later "in_progress" would offer completion instead. Another
// account's receipt stands in front of both and must be passed over.
TEST(Catalogue, OrdersUseTheViewersFirstReceiptOfIssuedOrders) {
  OpsSnapshot s;
  protocol::Order o;
  o.id = "ord_1";
  o.operation_id = "op_1";
  o.status = "issued";
  o.revision = 7;
  o.receipts = {{"usr_other", "in_progress", "", ""},
                {kMe, "delivered", "", ""},
                {kMe, "in_progress", "", ""}};
  s.orders.push_back(o);
  // The snapshot holds its own copy of ord_1, so the same object can be turned into a draft. Its
  // receipts are unchanged, which leaves the status as the only reason that ord_2 offers nothing.
  o.id = "ord_2";
  o.status = "draft";
  s.orders.push_back(o);
  auto out = build(s);
  EXPECT_EQ(ids(out), (std::vector<std::string>{"order:acknowledge:ord_1", "order:clarify:ord_1",
                                                "order:unable:ord_1"}));
  const auto& unable = out.actions[2];
  EXPECT_TRUE(unable.consequential);
  EXPECT_EQ(unable.rpc.method, "ops.order.receipt");
  EXPECT_EQ(unable.rpc.params, json::Value::object({{"id", "ord_1"}, {"state", "unable"}}));
  EXPECT_EQ(unable.meta, json::Value::object({{"state", "unable"}}));
  EXPECT_EQ(unable.expected_revision, 7u);
  EXPECT_EQ(unable.scope, "action:order");

  // Two finished states and one that differs from a lower-case spelling by its capital: none leads
  // to an action.
  for (const char* state : {"unable", "completed", "Pending"}) {
    ActionList list;
    order_actions(list, o, state);
    EXPECT_TRUE(list.empty()) << state;
  }
}

TEST(Catalogue, MissionProgressStepsAndLeaderActions) {
  // The next step is the following multiple of 25, and a value already on a multiple moves on, so
  // 25 gives 50. Below zero the expected values follow division that truncates: -30 / 25 is -1,
  // plus one is 0, giving 0; -60 / 25 is -2, plus one is -1, giving -25.
  const std::pair<std::int64_t, std::int64_t> steps[] = {
      {0, 25}, {24, 25}, {25, 50}, {74, 75}, {75, 100}, {99, 100}, {-30, 0}, {-60, -25}};
  for (auto [p, next] : steps) EXPECT_EQ(next_mission_progress(p), next) << p;

  protocol::Mission m;
  m.id = "mis_1";
  m.status = "active";
  m.progress = 60;
  m.revision = 3;
  // A plain member at 60 is offered only the step to 75. The call's parameters carry it as a
  // number, the meta object as text.
  ActionList member;
  mission_actions(member, m, false);
  ASSERT_EQ(member.size(), 1u);
  EXPECT_EQ(member[0].rpc.params, json::Value::object({{"id", "mis_1"}, {"progress", 75}}));
  EXPECT_EQ(member[0].meta, json::Value::object({{"progress", "75"}}));

  m.progress = -60;
  ActionList negative;
  mission_actions(negative, m, false);
  EXPECT_EQ(negative[0].meta, json::Value::object({{"progress", "-25"}}));

  // At 100 no further progress step is offered, so the leader's list holds just completing and
  // failing, in that order.
  m.progress = 100;
  ActionList leader;
  mission_actions(leader, m, true);
  ASSERT_EQ(leader.size(), 2u);
  EXPECT_EQ(leader[0].id, "mission:complete:mis_1");
  EXPECT_EQ(leader[0].group, "primary");
  EXPECT_EQ(leader[1].id, "mission:fail:mis_1");

  m.status = "available";
  ActionList available_member, available_leader;
  mission_actions(available_member, m, false);
  mission_actions(available_leader, m, true);
  EXPECT_TRUE(available_member.empty());
  ASSERT_EQ(available_leader.size(), 1u);
  EXPECT_EQ(available_leader[0].id, "mission:activate:mis_1");
}

TEST(Catalogue, RequestRolesDecideTheActions) {
  protocol::TacticalRequest r;
  r.id = "req_1";
  r.kind = "refuel";
  r.status = "open";
  r.requester_id = kMe;
  // The viewer's own open request can be both taken and cancelled, but taking it ranks only as
  // secondary.
  ActionList open_own;
  request_actions(open_own, r, kMe, true, false);
  ASSERT_EQ(open_own.size(), 2u);
  EXPECT_EQ(open_own[0].verb, "take");
  EXPECT_EQ(open_own[0].group, "secondary");
  EXPECT_EQ(open_own[1].verb, "cancel");
  EXPECT_EQ(open_own[1].meta, json::Value::object({{"kind", "refuel"}, {"status", "cancelled"}}));

  r.requester_id = "usr_other";
  r.handler_id = kMe;
  r.status = "acknowledged";
  ActionList handled;
  request_actions(handled, r, kMe, true, false);
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].verb, "start");
  EXPECT_EQ(handled[1].verb, "resolve");
  EXPECT_EQ(handled[1].group, "secondary");
  EXPECT_EQ(handled[1].weight, 30);

  // The viewer is now neither requester nor handler of a request already in progress, so nothing
  // is left to offer.
  r.handler_id = "usr_h";
  r.status = "in_progress";
  ActionList bystander;
  request_actions(bystander, r, kMe, true, false);
  EXPECT_TRUE(bystander.empty());

  // A requester outside the operation may still cancel.
  OpsSnapshot s;
  r.requester_id = kMe;
  r.status = "open";
  // The snapshot has no operations or participations, which leaves being the requester as the
  // viewer's only tie. Taking the request, offered above while it was open, therefore disappears
  // and cancelling stays.
  s.requests.push_back(r);
  EXPECT_EQ(ids(build(s)), std::vector<std::string>{"request:cancel:req_1"});
}

TEST(Catalogue, RequestCreationOnlyForActiveOperationsOfTheViewer) {
  OpsSnapshot s;
  // The viewer belongs to op_live by participation and to op_cmd by command alone. Commanding
  // op_done is not enough, because it is completed. That leaves two operations with six creation
  // actions each, twelve in all.
  s.operations = {operation("op_live", "live"), operation("op_done", "completed", kMe),
                  operation("op_cmd", "staging", kMe)};
  s.participations = {participation("op_live")};
  auto out = build(s, {"", "operation", ""});
  ASSERT_EQ(out.actions.size(), 12u);
  // Both actions have the same kind and differ only in the operation, so the id settles their
  // order: "op_cmd" sorts before "op_live".
  EXPECT_EQ(out.actions[0].id, "request:create:under_attack:op_cmd");
  EXPECT_EQ(out.actions[1].id, "request:create:under_attack:op_live");
  int consequential = 0;
  for (const auto& a : out.actions) {
    EXPECT_GE(a.weight, 100);
    EXPECT_LE(a.weight, 105);
    consequential += a.consequential;
  }
  // Two of the six kinds are consequential, counted once for each of the two operations.
  EXPECT_EQ(consequential, 4);
  EXPECT_EQ(
      out.actions[2].rpc.params,
      json::Value::object({{"kind", "rearm"}, {"operationId", "op_cmd"}, {"priority", "normal"}}));
  // targetType "request" does not select creation actions.
  EXPECT_TRUE(build(s, {"", "request", ""}).actions.empty());
}

TEST(Catalogue, ParticipationActionsAndTheActiveOperationTest) {
  OpsSnapshot s;
  // The operation id is listed twice; one of the two is active.
  s.operations = {operation("op_1", "completed"), operation("op_1", "live")};
  // An empty checked_in_at makes check-in due, and an empty operational state still offers the
  // same three changes as an active one.
  auto p = participation("op_1");
  p.checked_in_at = "";
  p.operational_state = "";
  s.participations = {p};
  auto out = build(s, {"", "participation", ""});
  EXPECT_EQ(ids(out), (std::vector<std::string>{
                          "participation:check_in:op_1", "participation:rtb:op_1",
                          "participation:servicing:op_1", "participation:disabled:op_1"}));
  EXPECT_EQ(out.actions[0].rpc.params,
            json::Value::object({{"checkedIn", true}, {"operationId", "op_1"}}));
  // Check-in has nothing to add, yet its meta is an empty object and not null.
  EXPECT_EQ(out.actions[0].meta, json::Value(json::Value::Object{}));

  const std::pair<const char*, std::vector<std::string>> states[] = {
      {"rtb", {"resume", "servicing", "disabled"}},
      {"servicing", {"resume", "disabled"}},
      {"disabled", {"resume"}},
      {"lost", {}}};
  // Here checked_in_at is always filled, so check-in never appears and the verbs depend on the
  // state alone. A state is not offered to itself, and "lost" offers nothing.
  for (const auto& [state, verbs] : states) {
    p.checked_in_at = "x";
    p.operational_state = state;
    ActionList list;
    participation_actions(list, p);
    std::vector<std::string> got;
    for (const auto& a : list) got.push_back(a.verb);
    EXPECT_EQ(got, verbs) << state;
    if (std::string_view(state) == "disabled") {
      EXPECT_EQ(list[0].group, "secondary");
    }
  }
}

TEST(Catalogue, TransferStagesForCrewAndCreatorOnly) {
  protocol::Transfer t;
  t.id = "trf_1";
  t.revision = 9;
  // Each expected text joins the verb, the status that the action would set and the label key.
  // Most stages offer one step; "unloading" offers full and partial delivery, and "verification"
  // only the full one. "Ready" with a capital is no known status.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"ready", {"stage:loading:actions.transfer.loading"}},
      {"arrived", {"stage:unloading:actions.transfer.unloading"}},
      {"assigned", {"stage:ready:actions.transfer.claim"}},
      {"unloading",
       {"deliver_full:completed:actions.transfer.deliver_full",
        "deliver_partial:partial:actions.transfer.deliver_partial"}},
      {"verification", {"deliver_full:completed:actions.transfer.deliver_full"}},
      {"draft", {}},
      {"partial", {}},
      {"completed", {}},
      {"Ready", {}},
  };
  for (const auto& [status, want] : cases) {
    t.status = status;
    ActionList list;
    transfer_actions(list, t);
    std::vector<std::string> got;
    for (const auto& a : list)
      got.push_back(a.verb + ":" + a.meta.find("status")->as_string() + ":" + a.label.key);
    EXPECT_EQ(got, want) << status;
  }

  OpsSnapshot s;
  // The loop left the status at "Ready", so it is set back to one that does offer a step;
  // otherwise the empty result below would prove nothing about crew and creator.
  t.status = "ready";
  t.crew_ids = {"usr_a"};
  t.created_by = "usr_b";
  s.transfers = {t};
  EXPECT_TRUE(build(s).actions.empty());
  // Only the creator changes, on the snapshot's own copy, so the action that now appears is due to
  // that field.
  s.transfers[0].created_by = kMe;
  EXPECT_EQ(ids(build(s)), std::vector<std::string>{"transfer:stage:trf_1"});
}

TEST(Catalogue, SortAndFilter) {
  OpsSnapshot s;
  s.operations = {operation("op_1", "live")};
  s.participations = {participation("op_1")};
  protocol::Mission m;
  m.id = "mis_1";
  m.operation_id = "op_1";
  m.status = "active";
  m.members = {{kMe, "", ""}};
  s.missions = {m};
  protocol::Order o;
  o.id = "ord_1";
  o.operation_id = "op_1";
  o.status = "issued";
  o.receipts = {{kMe, "acknowledged", "", ""}};
  s.orders = {o};

  auto all = build(s);
  // Primary 10: mission before order by id; then primary 30 (rtb); secondaries;
  // escalations last.
  ASSERT_GE(all.actions.size(), 4u);
  EXPECT_EQ(all.actions[0].id, "mission:progress:mis_1");
  EXPECT_EQ(all.actions[1].id, "order:engage:ord_1");
  EXPECT_EQ(all.actions[2].id, "participation:rtb:op_1");
  EXPECT_EQ(all.actions.back().group, "escalation");

  EXPECT_EQ(ids(build(s, {"", "mission", ""})), std::vector<std::string>{"mission:progress:mis_1"});
  // targetId set to the operation: creation and participation actions.
  for (const auto& a : build(s, {"", "", "op_1"}).actions)
    EXPECT_TRUE(a.domain == "participation" || a.verb == "create") << a.id;
  // No record belongs to op_2, so the operation filter removes everything.
  EXPECT_TRUE(build(s, {"op_2", "", ""}).actions.empty());

  // The group outweighs the weight: a goes before b although 5 is more than 1, and c stays last
  // even with -100.
  ActionDescriptor a, b, c;
  a.group = "primary", a.weight = 5, a.id = "z";
  b.group = "secondary", b.weight = 1, b.id = "a";
  c.group = "escalation", c.weight = -100, c.id = "a";
  EXPECT_TRUE(compare_actions(a, b));
  EXPECT_TRUE(compare_actions(b, c));
  EXPECT_FALSE(compare_actions(c, a));
  // If "Primary" counted as primary, b would go first with weight 1 against 5. It must not, so the
  // comparison is false.
  b.group = "Primary";  // only exact texts rank
  EXPECT_FALSE(compare_actions(b, a));
}

// Compares the whole text, which fixes the alphabetical order of the keys, the null detail, the
// empty args object and the absence of spaces. Pages and stored copies aside, a renamed or added
// member fails here.
TEST(Catalogue, ActionJsonHasSixteenSortedMembers) {
  protocol::Order o;
  o.id = "ord_1";
  o.operation_id = "op_1";
  o.revision = 2;
  ActionList list;
  order_actions(list, o, "in_progress");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(json::write_compact(write_action_value(list[0])),
            R"({"consequential":false,"detail":null,"domain":"order","expectedRevision":2,)"
            R"("group":"primary","icon":"","id":"order:complete:ord_1","label":{"args":{},)"
            R"("key":"actions.order.complete"},"meta":{"state":"completed"},"operationId":"op_1",)"
            R"("rpc":{"method":"ops.order.receipt","params":{"id":"ord_1","state":"completed"}},)"
            R"("scope":"action:order","targetId":"ord_1","targetType":"order","verb":"complete",)"
            R"("weight":10})");
  // The query is filled in the order operation, target type, target id, but written by key, so "c"
  // comes out before "b".
  ActionsSnapshot snap{"t", 3, "v", {"a", "b", "c"}, {}};
  EXPECT_EQ(json::write_compact(write_actions_snapshot_value(snap)),
            R"({"actions":[],"generatedAt":"t","opsSeq":3,)"
            R"("query":{"operationId":"a","targetId":"c","targetType":"b"},"viewerId":"v"})");
}

}  // namespace
}  // namespace corvalen::actions
