// Normalising a settings record and writing its compact text, as every settings
// command and every load does. Target: under 20 µs for a complete record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/ratio.hpp"
#include "corvalen/protocol/settings_normalize.hpp"

namespace {

using namespace corvalen::protocol;

TokenMap tokens(int count, bool upper_case) {
  static const char* const kNames[] = {"bg",     "bg-elevated", "panel",   "panel-strong",  "text",
                                       "muted",  "border",      "accent",  "accent-bright", "focus",
                                       "danger", "success",     "warning", "secondary"};
  TokenMap map;
  for (int i = 0; i < count; ++i) map[kNames[i]] = upper_case ? "#A1B2C3" : "#a1b2c3";
  return map;
}

// Every one of the 85 fields away from its default, with a few entries in each
// list: what a user who has been through the settings page holds.
Settings complete_record() {
  Settings s = default_settings();
  s.theme = Theme::Light;
  s.theme_preset = "warm-light";
  s.accent = "purple";
  s.font_sans = "orbitron";
  s.ui_scale = 110;
  s.speech_voice = "Microsoft Hazel Desktop - English (Great Britain)";
  s.audio_input_device_id = "3f1c9a0e7b2d4c6a8e1f0b3d5c7a9e2f4b6d8c0a1e3f5b7d9c2a4e6f8b0d1c3e";
  s.custom_theme = {true, "Night shift", "dark", tokens(6, false)};
  s.theme_presets = {{"Ops", tokens(14, false)}, {"Calm", tokens(4, false)}};
  s.saved_communities = {{"https://ops.example.org", "Example Ops", "Main", "EO", ""},
                         {"https://rescue.example.net", "Rescue Wing", "Medical", "RW", ""},
                         {"https://haulers.example.com", "Haulers", "Trade", "H", ""}};
  s.registered_games = {{"star-citizen", "Star Citizen", "StarCitizen.exe", true},
                        {"elite", "Elite Dangerous", "EliteDangerous64.exe", false}};
  s.disabled_sounds = {"join", "leave"};
  return s;
}

// Every list at its cap and every token set, pictures of a small icon's size.
Settings record_at_caps() {
  Settings s = complete_record();
  s.custom_theme.tokens = tokens(14, false);
  s.theme_presets.clear();
  for (int i = 0; i < 12; ++i)
    s.theme_presets.push_back({"Preset " + std::to_string(i), tokens(14, false)});
  const std::string picture = "data:image/png;base64," + std::string(256, 'A');
  s.saved_communities.clear();
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    s.saved_communities.push_back(
        {"https://community-" + n + ".example", "Community " + n, "Label " + n, "C" + n, picture});
  }
  s.registered_games.clear();
  for (int i = 0; i < 32; ++i) {
    const std::string n = std::to_string(i);
    s.registered_games.push_back({"game-" + n, "Game " + n, "Game" + n + ".exe", true});
  }
  s.disabled_sounds = {"join",    "leave",   "mute",     "unmute",
                       "mention", "ptt-off", "critical", "notification"};
  return s;
}

// The same record as stored by an older version, with words out of their lists.
Settings needing_repair(Settings s) {
  s.settings_version = 0;
  s.accent = "teal";
  s.ui_scale = 250;
  s.custom_theme.tokens = tokens(static_cast<int>(s.custom_theme.tokens.size()), true);
  for (auto& c : s.saved_communities) c.name = " " + c.name + " ";
  return s;
}

void normalize_and_write(benchmark::State& state, const Settings& input) {
  for (auto _ : state) {
    Settings s = input;
    benchmark::DoNotOptimize(normalize_settings(s));
    std::string text = write_settings_json(s);
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(write_settings_json(input).size());
}

void BM_CompleteRecord(benchmark::State& state) {
  normalize_and_write(state, complete_record());
}
void BM_CompleteRecordNeedingRepair(benchmark::State& state) {
  normalize_and_write(state, needing_repair(complete_record()));
}
void BM_ListsAtTheirCaps(benchmark::State& state) {
  normalize_and_write(state, record_at_caps());
}
void BM_ListsAtTheirCapsNeedingRepair(benchmark::State& state) {
  normalize_and_write(state, needing_repair(record_at_caps()));
}
// The compact write alone, for comparison with the line above.
void BM_ListsAtTheirCapsWriteOnly(benchmark::State& state) {
  const Settings input = record_at_caps();
  for (auto _ : state) {
    std::string text = write_settings_json(input);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_CompleteRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompleteRecordNeedingRepair)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListsAtTheirCaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListsAtTheirCapsNeedingRepair)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListsAtTheirCapsWriteOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  corvalen::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* name : {"BM_CompleteRecord", "BM_CompleteRecordNeedingRepair"})
    std::printf("%s: %.2f us per record (target < 20 us)\n", name, reporter.time(name));
  benchmark::Shutdown();
  return 0;
}
