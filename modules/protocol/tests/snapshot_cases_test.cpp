// The rows of snapshot_cases.txt: one record, one input, one expected outcome
// each, read from a parsed value as the pages' snapshot is.
//
// A row is `Record | input | expected`. The input is JSON, or one of:
//   full [- key ...] [+ {members}]   the record's complete object form, without
//                                    the keys named, with the members given set
//   array N [@i=json ...]            the record's complete array form cut or padded
//                                    with null to N elements, element i replaced
// The expected outcome is `ok`, `ok {members}` (the record read, holding these
// members when written out), or the exact failure text.
#include <gtest/gtest.h>

#include <expected>
#include <map>

#include "snapshot_fixture.hpp"

namespace {

using namespace snapshot_test;

struct Row {
  int line = 0;
  std::string record, input, expected;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << "snapshot_cases.txt:" << row.line << ": " << row.record << " | " << row.input << " | "
       << row.expected;
}

std::vector<Row> load_rows() {
  std::vector<Row> rows;
  std::istringstream text(read_test_file("snapshot_cases.txt"));
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    auto a = line.find(" | ");
    auto b = a == std::string::npos ? a : line.find(" | ", a + 3);
    if (b == std::string::npos) {
      rows.push_back({number, "<malformed row>", line, ""});
      continue;
    }
    rows.push_back({number, line.substr(0, a), line.substr(a + 3, b - a - 3), line.substr(b + 3)});
  }
  if (rows.empty()) rows.push_back({0, "<no rows>", "", ""});
  return rows;
}

// A read record, written back out so that rows can name the members they expect.
using Outcome = std::expected<json::Value, std::string>;
using Decoder = Outcome (*)(const json::Value&);

template <class T>
Outcome decode(const json::Value& input) {
  auto record = json::from_value<T>(input);
  if (!record) return std::unexpected(record.error().message);
  return *json::parse(json::to_compact(*record));
}

template <class... T>
std::map<std::string_view, Decoder> make_decoders(::testing::Types<T...>) {
  return {{json::Record<T>::name, &decode<T>}...};
}

std::expected<json::Value, std::string> parse(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return std::unexpected("unreadable JSON in row: " + v.error().message);
  return std::move(*v);
}

std::expected<json::Value, std::string> full_input(const std::string& record,
                                                   std::string_view recipe) {
  json::Value input = object_fixture(record);
  auto plus = recipe.find("+ ");
  auto removed = recipe.substr(0, plus);
  if (removed.starts_with("- ")) {
    std::istringstream keys{std::string(removed.substr(2))};
    for (std::string key; keys >> key;)
      std::erase_if(input.as_object(), [&](const auto& m) { return m.first == key; });
  }
  if (plus != std::string_view::npos) {
    auto members = parse(recipe.substr(plus + 2));
    if (!members) return members;
    for (auto& [key, value] : members->as_object()) input.set(key, value);
  }
  return input;
}

std::expected<json::Value, std::string> array_input(const std::string& record,
                                                    std::string_view recipe) {
  auto items = array_fixture(record).as_array();
  std::size_t n = std::stoul(std::string(recipe));
  items.resize(n);  // new elements are null
  for (auto at = recipe.find(" @"); at != std::string_view::npos;) {
    auto next = recipe.find(" @", at + 2);
    auto piece = recipe.substr(at + 2, next == std::string_view::npos ? next : next - at - 2);
    auto eq = piece.find('=');
    auto value = parse(piece.substr(eq + 1));
    if (!value) return value;
    items.at(std::stoul(std::string(piece.substr(0, eq)))) = std::move(*value);
    at = next;
  }
  return json::Value(std::move(items));
}

std::expected<json::Value, std::string> build_input(const Row& row) {
  std::string_view recipe = row.input;
  if (recipe == "full") return object_fixture(row.record);
  if (recipe.starts_with("full ")) return full_input(row.record, recipe.substr(5));
  if (recipe.starts_with("array ")) return array_input(row.record, recipe.substr(6));
  return parse(recipe);
}

class SnapshotCase : public ::testing::TestWithParam<Row> {};

TEST_P(SnapshotCase, ReadsAsTheRowSays) {
  const Row& row = GetParam();
  static const auto decoders = make_decoders(AllRecords{});
  auto decoder = decoders.find(row.record);
  ASSERT_NE(decoder, decoders.end()) << "unknown record " << row.record;
  auto input = build_input(row);
  ASSERT_TRUE(input) << input.error();

  auto outcome = decoder->second(*input);
  const std::string& want = row.expected;
  if (!want.starts_with("ok")) {
    EXPECT_EQ(outcome ? "<read>" : outcome.error(), want);
    return;
  }
  ASSERT_TRUE(outcome) << outcome.error();
  if (want == "ok") return;
  auto members = parse(want.substr(3));
  ASSERT_TRUE(members) << members.error();
  for (const auto& [key, value] : members->as_object()) {
    const json::Value* got = outcome->find(key);
    ASSERT_NE(got, nullptr) << "no member " << key;
    EXPECT_EQ(json::write_compact(*got), json::write_compact(value)) << "member " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SnapshotCase, ::testing::ValuesIn(load_rows()),
                         [](const auto& row) { return "line_" + std::to_string(row.param.line); });

}  // namespace
