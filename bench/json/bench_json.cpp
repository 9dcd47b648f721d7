// Parsing a 1 MiB operations-like document into our Value, side by side with
// nlohmann::json and with simdjson's DOM parse on the same bytes. Targets: at
// least twice nlohmann's throughput; simdjson, the faster peer, is shown for
// what it is (a tape built with SIMD, not a tree of values), without a target.
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

#include "common/ratio.hpp"
#include "corvalen/json/json.hpp"

namespace {

// Nested objects, arrays of records, strings with escapes and numbers of all
// three classes, in the shape of an operations snapshot.
std::string make_document(std::size_t target_bytes) {
  std::mt19937_64 rng(42);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string out =
      "{\"seq\":123456789,\"generatedAt\":\"2026-12-13T10:00:00.1234567Z\",\"operations\":[";
  for (int op = 0; out.size() < target_bytes; ++op) {
    if (op) out += ',';
    out += "{\"id\":\"op_" + std::to_string(op) + "\",\"name\":\"Operation \\\"Night\\\" " +
           std::to_string(pick(1000)) +
           "\",\"status\":\"planned\",\"revision\":" + std::to_string(rng()) + ",\"offset\":-" +
           std::to_string(pick(1 << 20) + 1) + ",\"ratio\":" + std::to_string(pick(1000)) + "." +
           std::to_string(pick(1000)) +
           "e-3,\"notes\":\"line one\\nline two\\ttabbed "
           "\\u00e9\\u4e2d\",\"tags\":[\"alpha\",\"beta\","
           "\"gamma\"],\"participants\":[";
    for (int p = 0; p < 8; ++p) {
      if (p) out += ',';
      out += "{\"accountId\":\"usr_" + std::to_string(pick(100000)) +
             "\",\"role\":\"pilot\",\"ready\":" + (pick(2) ? "true" : "false") +
             ",\"position\":{\"x\":" + std::to_string(pick(10000)) + ".25,\"y\":-" +
             std::to_string(pick(10000)) +
             ".5,\"z\":0.0},\"unitId\":null,\"seat\":" + std::to_string(pick(12)) + "}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

const std::string& document() {
  static const std::string doc = make_document(1 << 20);
  return doc;
}

void BM_Ours(benchmark::State& state) {
  for (auto _ : state) {
    auto v = corvalen::json::parse(document());
    if (!v) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document().size()));
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);

void BM_Nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    auto v = nlohmann::json::parse(document());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document().size()));
}
BENCHMARK(BM_Nlohmann)->Unit(benchmark::kMillisecond);

// simdjson's DOM parse of the whole document, with a parser kept between runs
// as its users do; the padded copy is made once, outside the loop.
void BM_Simdjson(benchmark::State& state) {
  const simdjson::padded_string padded(document());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document().size()));
}
BENCHMARK(BM_Simdjson)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  document();  // built once, outside every timed loop
  return corvalen::bench::run_and_compare(
      argc, argv,
      {{"parse 1 MiB into a value vs nlohmann::json", "BM_Ours", "BM_Nlohmann", 0.5},
       {"parse 1 MiB into a value vs simdjson DOM", "BM_Ours", "BM_Simdjson"}});
}
