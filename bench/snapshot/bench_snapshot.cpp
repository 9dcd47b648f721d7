// Reading a large operations snapshot from its parsed value, side by side with
// parsing the same text into that value. The snapshot is read on the main thread
// each time the pages publish it, so reading it must cost no more than the parse
// that comes before it (ratio <= 1.0).
#include <random>
#include <string>

#include "common/ratio.hpp"
#include "corvalen/protocol/snapshot.hpp"

namespace {

namespace json = corvalen::json;
using namespace corvalen::protocol;

// 200 operations, 5 000 participations, 2 000 orders with receipts and 1 000
// logistics records spread over the seven logistics lists.
OpsSnapshot make_snapshot() {
  // The fixed seed gives the same snapshot on each run of a build, so timings can be compared. The
  // values in a braced list are evaluated from left to right, so adding or moving a draw changes
  // all the random values after it.
  std::mt19937_64 rng(7);
  // Gives 0 up to below - 1; below must be greater than 0.
  auto n = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
  // The same prefix and number always give the same id, so records can refer to each other before
  // the target is built. Adding 1000 keeps four digits for the numbers used here: id("op", 5) ends
  // in 71005 and id("usr", 4999) in 75999.
  auto id = [](std::string_view prefix, int i) {
    return std::string(prefix) + "_0190a3c4-7e1f-7" + std::to_string(1000 + i);
  };
  // Starting each part at 10 gives two digits without padding: days 10 to 27, hours 10 to 22 and
  // minutes 10 to 58, all valid in March.
  auto stamp = [&] {
    return "2026-03-" + std::to_string(10 + n(18)) + "T" + std::to_string(10 + n(13)) + ":" +
           std::to_string(10 + n(49)) + ":00.123Z";
  };
  OpsSnapshot s;
  s.seq = 987654321;
  // The quotes and the line break in these texts have to be escaped in JSON, so the parser meets
  // escapes as well as plain text. The last value is a full 64-bit number of up to 20 digits.
  for (int i = 0; i < 200; ++i)
    s.operations.push_back({id("op", i), "Operation \"Night\" " + std::to_string(i), "mining",
                            "Phase two\nbring tools", i % 3 ? "live" : "staging", stamp(), stamp(),
                            "", id("tb", i), id("usr", n(500)), id("cat", i), "", "prompt",
                            id("usr", n(500)), stamp(), stamp(), rng()});
  // 5 000 / 200 puts 25 participations in each operation. Every fourth record has an empty stamp,
  // and n(101) - 50 runs from -50 to 50, so negative numbers occur too.
  for (int i = 0; i < 5000; ++i)
    s.participations.push_back({id("op", i % 200),
                                id("usr", i),
                                id("unit", n(400)),
                                "pilot",
                                "Callsign " + std::to_string(i),
                                "yes",
                                i % 4 ? stamp() : "",
                                "active",
                                stamp(),
                                "self",
                                "on station",
                                id("ea", n(300)),
                                "Prospector " + std::to_string(n(9)),
                                "pilot",
                                n(101),
                                n(101) - 50,
                                n(101),
                                stamp(),
                                "Daymar",
                                stamp(),
                                stamp(),
                                stamp(),
                                static_cast<std::uint64_t>(n(1000))});
  for (int i = 0; i < 2000; ++i) {
    // The empty braces hold the place of the receipts, which are added below.
    Order o{id("ord", i),
            id("op", i % 200),
            "Hold at the ridge until relieved",
            "move",
            id("unit", n(400)),
            "high",
            "wp-" + std::to_string(n(50)),
            "issued",
            id("usr", n(500)),
            stamp(),
            stamp(),
            {},
            static_cast<std::uint64_t>(n(100))};
    // Three for each order makes 6 000 nested records. Their users are drawn from the same 5 000
    // ids as the participations, and only the first has a note.
    for (int r = 0; r < 3; ++r)
      o.receipts.push_back({id("usr", n(5000)), "acknowledged", r ? "" : "copy", stamp()});
    s.orders.push_back(std::move(o));
  }
  // This list and the six after it hold 100 + 200 + 200 + 150 + 150 + 100 + 100 = 1 000 records.
  // The ranges given to n() for location, item, position, request and requirement ids match the
  // list sizes, so those references find a record; a changed count needs its ranges changed too.
  for (int i = 0; i < 100; ++i)
    s.locations.push_back({id("loc", i), "Station " + std::to_string(i), "station",
                           id("loc", n(100)), "dock " + std::to_string(n(9)), false, stamp(),
                           stamp(), 1});
  for (int i = 0; i < 200; ++i)
    s.items.push_back({id("item", i), id("idef", i), "Item " + std::to_string(i), "fuel", "bulk",
                       "SCU", "org", id("org", 1), "available", n(100) * 0.5, "", false, "",
                       stamp(), stamp(), 2});
  // Multiplying by 1.0 makes a double of the drawn int, which a braced list would refuse to
  // convert by itself.
  for (int i = 0; i < 200; ++i)
    s.positions.push_back({id("pos", i), id("item", n(200)), id("loc", n(100)), id("usr", n(500)),
                           n(1000) * 0.25, n(100) * 1.0, 0, "held", stamp(), 3});
  for (int i = 0; i < 150; ++i)
    s.log_requests.push_back({id("lreq", i),
                              id("op", n(200)),
                              id("lrq", n(100)),
                              "supply",
                              id("item", n(200)),
                              "fuel",
                              n(50) * 1.5,
                              stamp(),
                              id("loc", n(100)),
                              "normal",
                              "for the haulers",
                              true,
                              id("usr", n(500)),
                              "approved",
                              n(50) * 1.0,
                              id("usr", n(500)),
                              "",
                              "",
                              stamp(),
                              stamp(),
                              4});
  for (int i = 0; i < 150; ++i)
    s.reservations.push_back({id("res", i), id("lreq", n(150)), id("pos", n(200)),
                              id("item", n(200)), n(20) * 0.5, id("loc", n(100)), id("usr", n(500)),
                              id("op", n(200)), "held", stamp(), stamp(), stamp(), 5});
  for (int i = 0; i < 100; ++i) {
    // The pair of users and the four lines added below give each transfer lists inside a record.
    Transfer t{id("tr", i),
               id("op", n(200)),
               id("loc", n(100)),
               id("loc", n(100)),
               id("ea", n(300)),
               "Carrier " + std::to_string(i),
               {id("usr", n(500)), id("usr", n(500))},
               id("unit", n(400)),
               "in_transit",
               "",
               stamp(),
               {},
               id("usr", n(500)),
               stamp(),
               stamp(),
               6};
    for (int l = 0; l < 4; ++l)
      t.lines.push_back({id("res", n(150)), id("item", n(200)), n(20) * 0.5, n(20) * 0.25});
    // Moved, as the orders are, to avoid copying the nested lists.
    s.transfers.push_back(std::move(t));
  }
  for (int i = 0; i < 100; ++i)
    s.requirements.push_back({id("lrq", i), id("op", n(200)), id("item", n(200)), "fuel",
                              "Requirement " + std::to_string(i), n(40) * 1.0, "high",
                              id("loc", n(100)), "stage early", stamp(), stamp(), 7});
  return s;
}

// Written once on first use and then shared, so both benchmarks work from the same text.
const std::string& snapshot_text() {
  static const std::string text = json::to_compact(make_snapshot());
  return text;
}

const json::Value& snapshot_value() {
  // Comes from parsing the text, so the decoder is given just what the parse benchmark produces.
  static const json::Value value = *json::parse(snapshot_text());
  return value;
}

void BM_DecodeSnapshotFromValue(benchmark::State& state) {
  snapshot_value();  // built once, outside the timing
  for (auto _ : state) {
    // The decoded snapshot is destroyed at the end of each pass, so freeing it counts in the time,
    // as freeing the value does in the parse benchmark.
    auto snapshot = json::from_value<OpsSnapshot>(snapshot_value());
    if (!snapshot) state.SkipWithError(snapshot.error().message.c_str());
    benchmark::DoNotOptimize(snapshot);
  }
  // Counts the size of the text although the decoder reads the value, so both benchmarks report
  // their rate over the same number of bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(snapshot_text().size()));
}
BENCHMARK(BM_DecodeSnapshotFromValue)->Unit(benchmark::kMillisecond);

void BM_ParseSnapshotText(benchmark::State& state) {
  // Builds the text before the loop; otherwise the first pass would include making and writing the
  // snapshot.
  snapshot_text();
  for (auto _ : state) {
    auto value = json::parse(snapshot_text());
    if (!value) state.SkipWithError(value.error().message.c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(snapshot_text().size()));
}
BENCHMARK(BM_ParseSnapshotText)->Unit(benchmark::kMillisecond);

}  // namespace

// The first name is the benchmark being judged and the second its reference. Both must match the
// registered function names.
int main(int argc, char** argv) {
  return corvalen::bench::run_and_compare(
      argc, argv,
      {{"read the snapshot from its value vs parse its text", "BM_DecodeSnapshotFromValue",
        "BM_ParseSnapshotText", 1.0}});
}
