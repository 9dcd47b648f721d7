// The move tables are shared with the pages' tests as data files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "corvalen/actions/status_moves.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::actions {
namespace {

// Row i of `allowed` belongs to the status moved from and character j in it to the status moved
// to, both in the order of `statuses`; an 'x' marks an allowed move.
struct MoveTable {
  std::vector<std::string> statuses;
  std::vector<std::string> allowed;
};

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns a table.
MoveTable load(const char* name) {
  std::ifstream in(std::string(CORVALEN_FIXTURES_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::parse(text.str());
  EXPECT_TRUE(value) << name;
  MoveTable t;
  for (const auto& s : value->find("statuses")->as_array()) t.statuses.push_back(s.as_string());
  for (const auto& s : value->find("allowed")->as_array()) t.allowed.push_back(s.as_string());
  return t;
}

// Tries every ordered pair, including each status with itself, so 16 statuses give 256 checks. The
// rule is a template parameter, which lets both move functions share the loop.
template <class Rule>
void check_table(const MoveTable& t, Rule rule) {
  ASSERT_EQ(t.allowed.size(), t.statuses.size());
  for (std::size_t i = 0; i < t.statuses.size(); ++i) {
    for (std::size_t j = 0; j < t.statuses.size(); ++j) {
      const bool want = t.allowed[i][j] == 'x';
      EXPECT_EQ(rule(t.statuses[i], t.statuses[j]), want)
          << t.statuses[i] << " -> " << t.statuses[j];
    }
    // Texts that merely resemble a status are unknown at either end.
    for (std::string odd : {std::string(), " " + t.statuses[i], t.statuses[i] + " "}) {
      // Each odd text is tried as source and as target against every status, so a rule that
      // trimmed its input would fail here.
      for (const auto& other : t.statuses) {
        EXPECT_FALSE(rule(odd, other)) << "'" << odd << "' -> " << other;
        EXPECT_FALSE(rule(other, odd)) << other << " -> '" << odd << "'";
      }
    }
  }
}

TEST(StatusMoves, TransferMatrixMatchesTheSharedTable) {
  const auto t = load("transfer_status_moves.json");
  // The fixed count keeps a shortened data file from passing with fewer pairs.
  ASSERT_EQ(t.statuses.size(), 16u);
  check_table(t, transfer_status_move_allowed);
  EXPECT_FALSE(transfer_status_move_allowed("Loading", "loaded"));
}

TEST(StatusMoves, MissionTableMatchesTheSharedTable) {
  const auto t = load("mission_status_moves.json");
  ASSERT_EQ(t.statuses.size(), 6u);
  // Only "available" and "active" can be left, by three and four moves, so 7 of the 36 pairs are
  // allowed.
  check_table(t, mission_status_move_allowed);
  EXPECT_FALSE(mission_status_move_allowed("Active", "available"));
}

TEST(StatusMoves, TransferLabelKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"ready", "actions.transfer.claim"},
      {"loading", "actions.transfer.loading"},
      {"loaded", "actions.transfer.loaded"},
      {"in_transit", "actions.transfer.depart"},
      {"arrived", "actions.transfer.arrived"},
      {"unloading", "actions.transfer.unloading"},
      {"completed", "actions.transfer.deliver_full"},
      {"partial", "actions.transfer.deliver_partial"},
  };
  for (auto [status, key] : cases) EXPECT_EQ(transfer_action_for_status(status), key) << status;
  // Statuses without a label of their own give no key at all, and neither does a wrong capital or
  // an empty text.
  for (const char* none : {"draft", "assigned", "verification", "discrepancy", "lost", "Ready", ""})
    EXPECT_EQ(transfer_action_for_status(none), std::nullopt) << none;
}

}  // namespace
}  // namespace corvalen::actions
