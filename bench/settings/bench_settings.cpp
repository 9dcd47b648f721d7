// What `update_settings` costs. The whole command as it runs: the submitted
// arguments read from their JSON text, the record normalised, settings.json and
// settings.last-good.json written through the atomic write (each flushed, with
// its folder), and the reply's compact text. Beside it the pure part alone
// (normalise and compact write, no disk), which every load also does.
//
// Targets, per record: the pure part under 20 µs for a complete record, and at
// the same cost per byte of its text for a larger one (the record with every list
// at its cap is about 5.7 times as long); the whole command within one frame at
// 60 Hz (16.7 ms), since the settings page shows the saved state when the reply
// comes. The files go to a fresh folder under the
// temporary directory (TMPDIR): put it on the disk the program would use.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ratio.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/protocol/settings_args.hpp"
#include "corvalen/protocol/settings_normalize.hpp"
#include "corvalen/store/settings_file.hpp"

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

// Every field away from its default but `settingsVersion`, whose only valid
// value is its default, with a few entries in each list: what a user who has
// been through every page of the settings holds.
Settings complete_record() {
  Settings s = default_settings();
  s.theme = Theme::Light;
  s.reduced_motion = true;
  s.telemetry = true;
  s.notifications = false;
  s.accent = "purple";
  s.font_size = "lg";
  s.density = "compact";
  s.message_bubbles = "card";
  s.avatar_shape = "square";
  s.high_contrast = true;
  s.help_mode = "compact";
  s.show_timestamps = false;
  s.timestamp_style = "relative";
  s.show_chat_avatars = false;
  s.group_messages = false;
  s.send_on_enter = false;
  s.spell_check = false;
  s.show_typing = false;
  s.show_markdown = false;
  s.show_link_previews = false;
  s.emoji_size = "huge";
  s.notify_on_mention = false;
  s.show_unread_badge = false;
  s.dnd_enabled = true;
  s.quiet_start_hour = 23;
  s.quiet_end_hour = 7;
  s.sound_effects = false;
  s.voice_mode = "ptt";
  s.mic_sensitivity = 60;
  s.auto_afk = false;
  s.afk_minutes = 25;
  s.auto_join_comms = true;
  s.tactical_snap_to_grid = false;
  s.tactical_minimap = false;
  s.tactical_default_link = "buddy";
  s.tactical_pie_hotkey = "x";
  s.strong_focus = false;
  s.large_click_targets = true;
  s.locale = "en-GB";
  s.streamer_mode = true;
  s.performance_mode = true;
  s.audio_input_device_id = "3f1c9a0e7b2d4c6a8e1f0b3d5c7a9e2f4b6d8c0a1e3f5b7d9c2a4e6f8b0d1c3e";
  s.audio_output_device_id = "9e2f4b6d8c0a1e3f5b7d9c2a4e6f8b0d1c3e3f1c9a0e7b2d4c6a8e1f0b3d5c7a";
  s.noise_suppression = false;
  s.echo_cancellation = false;
  s.auto_gain_control = false;
  s.ptt_release_ms = 350;
  s.output_volume = 140;
  s.voice_quality = "high";
  s.screen_share_quality = "1080p60";
  s.screen_share_audio = true;
  s.video_codec = "av1";
  s.font_sans = "orbitron";
  s.font_mono = "cascadia";
  s.text_scale = 125;
  s.ui_scale = 110;
  s.reduced_transparency = true;
  s.color_vision = "deuteranopia";
  s.custom_theme = {true, "Night shift", "light", tokens(6, false)};
  s.theme_presets = {{"Ops", tokens(14, false)}, {"Calm", tokens(4, false)}};
  s.focus_mode = "commander";
  s.notify_orders = false;
  s.notify_operations = false;
  s.notify_logistics = false;
  s.workspace_mode = "operations";
  s.saved_communities = {{"https://ops.example.org", "Example Ops", "Main", "EO", ""},
                         {"https://rescue.example.net", "Rescue Wing", "Medical", "RW", ""},
                         {"https://haulers.example.com", "Haulers", "Trade", "H", ""}};
  s.theme_preset = "warm-light";
  s.chat_text_scale = 120;
  s.message_spacing = "relaxed";
  s.underline_links = true;
  s.reduced_color = true;
  s.member_pane_collapsed = true;
  s.member_pane_width = 300;
  s.registered_games = {{"star-citizen", "Star Citizen", "StarCitizen.exe", true},
                        {"elite", "Elite Dangerous", "EliteDangerous64.exe", false}};
  s.game_detection = true;
  s.activity_sharing = true;
  s.activity_paused = true;
  s.notification_volume = 70;
  s.effects_volume = 55;
  s.speech_volume = 65;
  s.disabled_sounds = {"join", "leave"};
  s.order_speech = true;
  s.speech_voice = "Microsoft Hazel Desktop - English (Great Britain)";
  s.speech_rate = 120;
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

std::filesystem::path& state_dir() {
  static std::filesystem::path dir;
  return dir;
}

// The command's body from its arguments' text to its reply, as the program runs
// it: read the `settings` argument, normalise, save both files, write the reply.
void update_settings(benchmark::State& state, const Settings& input) {
  const std::string args = R"({"settings":)" + write_settings_json(input) + "}";
  const auto file = corvalen::store::settings_json_path(state_dir());
  for (auto _ : state) {
    auto value = corvalen::json::parse(args);
    if (!value) state.SkipWithError("unreadable arguments");
    auto settings = settings_from_value(*value);
    if (!settings) state.SkipWithError(settings.error().message.c_str());
    normalize_settings(*settings);
    if (!corvalen::store::save_settings(file, *settings)) state.SkipWithError("save failed");
    std::string reply = write_settings_json(*settings);
    benchmark::DoNotOptimize(reply);
  }
}

struct Case {
  const char* name;
  Settings (*record)();
};

Settings complete_needing_repair() {
  return needing_repair(complete_record());
}
Settings caps_needing_repair() {
  return needing_repair(record_at_caps());
}

constexpr double kCommandTargetUs = 16'700;
constexpr double kCompleteRecordTargetUs = 20;
const Case kCases[] = {
    {"CompleteRecord", complete_record},
    {"CompleteRecordNeedingRepair", complete_needing_repair},
    {"ListsAtTheirCaps", record_at_caps},
    {"ListsAtTheirCapsNeedingRepair", caps_needing_repair},
};

// The pure part's target of a record: the complete record's, per byte of text.
double pure_target_us(const Settings& record) {
  const double complete = static_cast<double>(write_settings_json(complete_record()).size());
  const double size = static_cast<double>(write_settings_json(record).size());
  return kCompleteRecordTargetUs * std::max(1.0, size / complete);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvalen-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  state_dir() = pattern;
  for (const Case& c : kCases) {
    const Settings record = c.record();
    benchmark::RegisterBenchmark((std::string("Pure/") + c.name).c_str(), [record](
                                                                              benchmark::State& s) {
      normalize_and_write(s, record);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("UpdateSettings/") + c.name).c_str(),
                                 [record](benchmark::State& s) { update_settings(s, record); })
        ->Unit(benchmark::kMicrosecond);
  }
  // The compact write alone, for comparison with the pure part at the caps.
  benchmark::RegisterBenchmark("WriteOnly/ListsAtTheirCaps", [](benchmark::State& state) {
    const Settings input = record_at_caps();
    for (auto _ : state) {
      std::string text = write_settings_json(input);
      benchmark::DoNotOptimize(text);
    }
  })->Unit(benchmark::kMicrosecond);

  corvalen::bench::initialize(argc, argv);
  corvalen::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nfiles written in %s\n", state_dir().c_str());
  for (const Case& c : kCases) {
    const std::string pure = std::string("Pure/") + c.name;
    const std::string command = std::string("UpdateSettings/") + c.name;
    const double pure_us = reporter.time(pure), command_us = reporter.time(command);
    const double target_us = pure_target_us(c.record());
    const std::string runs = " (median of " + std::to_string(reporter.repetitions(pure)) + ")";
    corvalen::bench::report_goal(
        std::string(c.name) + ": pure part", corvalen::bench::figure("%.2f us", pure_us) + runs,
        corvalen::bench::figure("under %.0f us", target_us), pure_us < target_us);
    corvalen::bench::report_goal(std::string(c.name) + ": update_settings",
                                 corvalen::bench::figure("%.1f us", command_us) + runs,
                                 corvalen::bench::figure("under %.0f us", kCommandTargetUs),
                                 command_us < kCommandTargetUs);
  }
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(state_dir(), ignored);
  return corvalen::bench::exit_status();
}
