/*
 * Checks the state sent to one viewer and the readers for incoming parameters. Hand-built
 * snapshots go through the state builder, and the result is compared field by field or as compact
 * JSON text. The parameter tests feed parsed JSON to the readers in object and array form, and
 * check which shapes and number spellings are refused.
 */
#include <gtest/gtest.h>

#include "corvalen/bridge/params.hpp"
#include "corvalen/bridge/viewer_state.hpp"

namespace corvalen::bridge {
namespace {

constexpr const char* kMe = "usr_me";

protocol::Operation op(std::string id, std::string status) {
  protocol::Operation o;
  o.id = std::move(id);
  o.name = o.id + " name";
  o.status = std::move(status);
  return o;
}

// Always joins the account that the tests view as; only the operation and state vary.
protocol::Participation joined(std::string op_id, std::string state = "rtb") {
  protocol::Participation p;
  p.operation_id = std::move(op_id);
  p.account_id = kMe;
  p.operational_state = std::move(state);
  return p;
}

TEST(ViewerState, EmptySnapshot) {
  auto v = bridge_state_for_viewer({}, kMe, {}, "t", "offline", 12);
  EXPECT_EQ(v.context, (BridgeContext{.link = "offline"}));
  EXPECT_EQ(v.seq, 12u);
  // Compares the full text, so a renamed key, a changed key order or a dropped empty field fails
  // here.
  EXPECT_EQ(json::write_compact(write_viewer_state_value(v)),
            R"({"actions":{"actions":[],"generatedAt":"t","opsSeq":0,"query":{"operationId":"",)"
            R"("targetId":"","targetType":""},"viewerId":"usr_me"},"context":{"link":"offline",)"
            R"("openRequests":0,"operationId":"","operationName":"","operationStatus":"",)"
            R"("operationalState":"","orderId":"","orderReceipt":"","orderText":"",)"
            R"("transferId":"","transferStatus":""},"seq":12})");
}

TEST(ViewerState, ChoosesTheOperationAndFillsTheContext) {
  protocol::OpsSnapshot s;
  // "Live" with a capital is not an active status, so op_cap is passed over although it was
  // joined. Both op_a and op_b qualify, and op_a wins because it comes first in this list; the
  // order of the participations does not matter.
  s.operations = {op("op_cap", "Live"), op("op_a", "staging"), op("op_b", "live"),
                  op("op_done", "completed")};
  s.participations = {joined("op_cap"), joined("op_b"), joined("op_a", "servicing")};
  protocol::Order o;
  o.operation_id = "op_a";
  o.status = "issued";
  o.receipts = {{kMe, "delivered", "", ""}};
  o.id = "ord_1", o.text = "first";
  s.orders.push_back(o);
  // The viewer's receipt is second, so the search has to go past another account's.
  o.id = "ord_2", o.text = "second",
  o.receipts = {{"x", "", "", ""}, {kMe, "acknowledged", "", ""}};
  s.orders.push_back(o);
  // The same object is reused, so ord_3 keeps the viewer's receipt and is skipped for its draft
  // status alone. Going backwards, ord_2 is then found before ord_1.
  o.id = "ord_3", o.status = "draft";
  s.orders.push_back(o);
  protocol::Transfer t;
  // This transfer is first and was created by the viewer, but belongs to op_b, so it must not be
  // picked.
  t.id = "trf_other", t.operation_id = "op_b", t.created_by = kMe;
  s.transfers.push_back(t);
  t.id = "trf_1", t.operation_id = "op_a", t.status = "ready";
  s.transfers.push_back(t);
  for (const char* status :
       {"open", "acknowledged", "in_progress", "resolved", "cancelled", "expired", "x"}) {
    protocol::TacticalRequest r;
    r.operation_id = "op_a";
    r.status = status;
    s.requests.push_back(r);
  }

  auto c = bridge_state_for_viewer(s, kMe, {}, "t", "online", 1).context;
  EXPECT_EQ(c.operation_id, "op_a");
  EXPECT_EQ(c.operation_name, "op_a name");
  EXPECT_EQ(c.operation_status, "staging");
  EXPECT_EQ(c.transfer_id, "trf_1");
  EXPECT_EQ(c.transfer_status, "ready");
  EXPECT_EQ(c.order_id, "ord_2");
  EXPECT_EQ(c.order_text, "second");
  EXPECT_EQ(c.order_receipt, "acknowledged");
  EXPECT_EQ(c.operational_state, "servicing");
  // Open, acknowledged and in_progress count; the other four statuses do not.
  EXPECT_EQ(c.open_requests, 3u);

  // A named operation wins whatever its status; an unknown name falls back.
  auto named = bridge_state_for_viewer(s, kMe, {"op_done", "", ""}, "t", "", 1).context;
  EXPECT_EQ(named.operation_id, "op_done");
  // The viewer never joined op_done, so there is no state to report.
  EXPECT_EQ(named.operational_state, "");
  EXPECT_EQ(bridge_state_for_viewer(s, kMe, {"op_zzz", "", ""}, "t", "", 1).context.operation_id,
            "op_a");
}

TEST(ViewerState, DeltaAndRevocationForms) {
  // Context and actions are left unset and must appear as null.
  BridgeState revoked{.seq = 4, .revoked = true};
  EXPECT_EQ(json::write_compact(write_bridge_state_value(revoked)),
            R"({"actions":null,"context":null,"revoked":true,"seq":4})");
  auto v = bridge_state_for_viewer({}, "", {}, "t", "l", 2);
  BridgeState delta{2, v.context, v.actions, false};
  auto value = write_bridge_state_value(delta);
  EXPECT_TRUE(value.find("actions")->is_object());
  EXPECT_FALSE(value.find("revoked")->as_bool());
  // The full viewer state has no revoked key, whereas the delta form writes it even when false.
  EXPECT_EQ(write_viewer_state_value(v).find("revoked"), nullptr);
}

TEST(Params, ObjectAndPositionalForms) {
  // Dereferences the parse result, so each text here must be valid JSON; refusals then come from
  // the parameter readers.
  auto parse = [](std::string_view text) { return *json::parse(text); };
  // Members may come in any order, and the unknown "x" is ignored.
  auto pair = read_pair_params(parse(R"({"label":"L","deviceKind":"phone","code":"1","x":5})"));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->device_kind, "phone");
  EXPECT_TRUE(read_pair_params(parse(R"(["1","L","phone"])")));
  // The second string is only a part of the expected message. A number or null is not turned into
  // a string, and an array must have exactly three elements.
  const std::pair<const char*, const char*> pair_errors[] = {
      {R"({"label":"L","deviceKind":"phone"})", "missing field `code`"},
      {R"({"code":1,"label":"L","deviceKind":"phone"})", "invalid type"},
      {R"({"code":null,"label":"L","deviceKind":"phone"})", "invalid type"},
      {R"(["1","L"])", "struct BridgePairParams with 3 elements"},
      {R"(["1","L","p","x"])", "fewer elements in array"},
      {R"("1")", "struct BridgePairParams"},
      {"null", "struct BridgePairParams"},
  };
  for (auto [text, want] : pair_errors) {
    auto r = read_pair_params(parse(text));
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().message.find(want), std::string::npos) << text << ": " << r.error().message;
  }
  EXPECT_NE(read_auth_params(parse(R"(["d"])"))
                .error()
                .message.find("struct BridgeAuthParams with 2 elements"),
            std::string::npos);

  auto action = read_action_request(parse(R"(["a",18446744073709551615,0,"k"])"));
  ASSERT_TRUE(action);
  // The largest 64-bit value must arrive exactly, without a detour through a double.
  EXPECT_EQ(action->seq, 18446744073709551615u);
  // Seq takes only plain non-negative integers: 1.0 and 1e2 are refused although they are whole. A
  // missing or extra element fails too.
  for (const char* bad : {R"(["a",-1,0,"k"])", R"(["a",1.0,0,"k"])", R"(["a",1e2,0,"k"])",
                          R"(["a","1",0,"k"])", R"(["a",1,0])", R"(["a",1,0,"k",5])",
                          R"({"actionId":"a","seq":1,"expectedRevision":0})", "7"})
    EXPECT_FALSE(read_action_request(parse(bad))) << bad;

  // Query fields are optional, so a short array leaves the rest empty. An explicit null is not the
  // same as an absent field and is refused.
  auto q = read_actions_query(parse(R"(["op"])"));
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, (actions::ActionsQuery{"op", "", ""}));
  EXPECT_EQ(*read_actions_query(parse(R"({"targetId":"t","zzz":1})")),
            (actions::ActionsQuery{"", "", "t"}));
  for (const char* bad : {"null", "3", R"(["a","b","c","d"])", R"({"targetId":null})"})
    EXPECT_FALSE(read_actions_query(parse(bad))) << bad;
}

}  // namespace
}  // namespace corvalen::bridge
