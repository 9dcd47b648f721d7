#include "corvalen/protocol/settings_normalize.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "corvalen/protocol/unicode.hpp"
#include "corvalen/protocol/validation.hpp"
#include "settings_list_cleaning.hpp"
#include "settings_text_rules.hpp"

namespace corvalen::protocol {

namespace {

using namespace settings_rules;
// A list of allowed words; a braced list binds to it directly.
template <std::size_t N>
using Words = std::string_view[N];

constexpr std::size_t kMaxPresets = 12;
constexpr std::size_t kMaxThemeNameBytes = 40;
constexpr std::size_t kMaxSpeechVoice = 200;

// Some repairs expose others: a name cut after trimming can end in white space,
// and a preset name can turn blank once cut. A second pass settles them; the bound
// only guards against a rule that never settles.
constexpr int kMaxPasses = 4;

constexpr std::string_view kThemeTokens[]{
    "bg",     "bg-elevated",   "panel", "panel-strong", "text",    "muted",   "border",
    "accent", "accent-bright", "focus", "danger",       "success", "warning", "secondary"};
constexpr std::string_view kKnownSounds[]{"join",    "leave",   "mute",     "unmute",
                                          "mention", "ptt-off", "critical", "notification"};
constexpr std::string_view kFontSans[]{"system",    "segoe",      "arial",     "bebas",
                                       "jura",      "handel",     "furore",    "verdana",
                                       "georgia",   "orbitron",   "quantico",  "trebuchet",
                                       "eurostile", "bankgothic", "blenderpro"};
constexpr std::string_view kFontMono[]{"system",  "ocra",     "courier",
                                       "audimat", "consolas", "cascadia"};
constexpr std::string_view kThemePresets[]{"rivuzez-dark", "warm-light", "system",
                                           "cool-slate",   "charcoal",   "high-contrast"};

template <std::size_t N>
bool contains(const Words<N>& words, std::string_view value) {
  return std::ranges::find(words, value) != std::end(words);
}

// Each repair below says whether it changed its field. A field that a repair
// leaves alone writes the same compact text, so these answers together tell
// whether the record's text changed, without writing it twice.

// Keeps the value when it is one of `allowed`, else puts the default in.
template <std::size_t N>
bool pick_allowed(std::string& value, const Words<N>& allowed, std::string_view fallback) {
  if (contains(allowed, value)) return false;
  value = fallback;
  return true;
}

// Empty text for anything outside the set: no name is better than a wrong one.
template <std::size_t N>
bool keep_known_name(std::string& value, const Words<N>& names) {
  if (value.empty() || contains(names, value)) return false;
  value.clear();
  return true;
}

template <class N>
bool clamp(N& value, N low, N high) {
  const N clamped = std::clamp(value, low, high);
  if (clamped == value) return false;
  value = clamped;
  return true;
}

std::string_view preset_of(Theme theme) {
  switch (theme) {
    case Theme::Light:
      return "warm-light";
    case Theme::System:
      return "system";
    case Theme::Dark:
      break;
  }
  return "rivuzez-dark";
}

Theme theme_of_preset(std::string_view preset) {
  if (preset == "warm-light") return Theme::Light;
  if (preset == "system") return Theme::System;
  return Theme::Dark;
}

// The preset must be a known one that belongs to the theme; the theme wins.
bool agree_preset_with_theme(Settings& s) {
  bool changed = keep_known_name(s.theme_preset, kThemePresets);
  if (s.theme_preset.empty() || theme_of_preset(s.theme_preset) != s.theme) {
    s.theme_preset = preset_of(s.theme);
    changed = true;  // it was empty, unknown or of another theme, so it differs
  }
  return changed;
}

bool is_allowed_theme_token(std::string_view name, std::string_view value) {
  return contains(kThemeTokens, name) && is_hex_color(value);
}

bool clean_tokens(TokenMap& tokens) {
  bool changed = std::erase_if(tokens, [](const auto& entry) {
                   return !is_allowed_theme_token(entry.first, entry.second);
                 }) > 0;
  for (auto& [name, colour] : tokens) {
    for (char& c : colour) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
        changed = true;
      }
    }
  }
  return changed;
}

bool cut_theme_name(std::string& name) {
  const std::size_t size = cut_to_bytes(name, kMaxThemeNameBytes).size();
  if (size == name.size()) return false;
  name.resize(size);
  return true;
}

bool clean_custom_theme(CustomTheme& theme) {
  bool changed = clean_tokens(theme.tokens);
  changed |= pick_allowed(theme.mode, {"dark", "light"}, "dark");
  changed |= cut_theme_name(theme.name);
  if (theme.enabled && theme.tokens.empty()) {
    theme.enabled = false;  // nothing to show
    changed = true;
  }
  return changed;
}

bool clean_theme_presets(std::vector<ThemePreset>& presets) {
  bool changed = std::erase_if(presets, [](const ThemePreset& p) { return is_blank(p.name); }) > 0;
  if (presets.size() > kMaxPresets) {
    presets.resize(kMaxPresets);
    changed = true;
  }
  for (ThemePreset& preset : presets) {
    changed |= cut_theme_name(preset.name);
    changed |= clean_tokens(preset.tokens);
  }
  return changed;
}

// Known sound names, each once, in their first order.
bool clean_disabled_sounds(std::vector<std::string>& sounds) {
  return keep_entries(sounds, sounds.size(), [](const std::string& sound, auto earlier) {
    const bool keep =
        contains(kKnownSounds, sound) && std::ranges::find(earlier, sound) == earlier.end();
    return keep ? Verdict::Keep : Verdict::Drop;
  });
}

bool clean_speech_voice(std::string& voice) {
  std::string cleaned = strip_controls(voice, kMaxSpeechVoice);
  if (cleaned == voice) return false;
  voice = std::move(cleaned);
  return true;
}

// One pass of every repair, in a fixed order: the preset is judged against the
// theme only after it was checked against its name set. Says whether anything
// changed.
bool repair(Settings& s) {
  bool changed = false;
  changed |=
      pick_allowed(s.accent, {"cyan", "blue", "purple", "green", "orange", "pink", "red"}, "cyan");
  changed |= pick_allowed(s.font_size, {"sm", "md", "lg"}, "md");
  changed |= pick_allowed(s.density, {"comfortable", "cozy", "compact"}, "cozy");
  changed |= pick_allowed(s.message_bubbles, {"none", "subtle", "card"}, "subtle");
  changed |= pick_allowed(s.avatar_shape, {"circle", "rounded", "square"}, "rounded");
  changed |= pick_allowed(s.timestamp_style, {"time", "dateTime", "relative"}, "time");
  changed |= pick_allowed(s.emoji_size, {"normal", "large", "huge"}, "normal");
  changed |= pick_allowed(s.voice_mode, {"open", "ptt"}, "open");
  changed |= pick_allowed(s.voice_quality, {"data-saver", "balanced", "high"}, "balanced");
  changed |= pick_allowed(s.screen_share_quality,
                          {"auto", "720p15", "1080p15", "1080p30", "1080p60"}, "auto");
  changed |= pick_allowed(s.video_codec, {"auto", "vp8", "h264", "vp9", "av1"}, "auto");
  changed |= pick_allowed(s.tactical_default_link, {"command", "buddy"}, "command");

  changed |= keep_known_name(s.font_sans, kFontSans);
  changed |= keep_known_name(s.font_mono, kFontMono);

  changed |= clamp<std::uint8_t>(s.text_scale, 75, 150);
  changed |= clamp<std::uint8_t>(s.ui_scale, 75, 200);

  changed |=
      pick_allowed(s.color_vision, {"none", "deuteranopia", "protanopia", "tritanopia"}, "none");
  changed |= pick_allowed(
      s.focus_mode,
      {"normal", "inOperation", "commander", "streamer", "focus", "dnd", "emergencies"}, "normal");
  changed |= pick_allowed(s.workspace_mode, {"auto", "standard", "operations", "command", "admin"},
                          "auto");

  changed |= agree_preset_with_theme(s);

  changed |= clean_saved_communities(s.saved_communities);
  changed |= clamp<std::uint8_t>(s.chat_text_scale, 80, 200);
  changed |= pick_allowed(s.message_spacing, {"tight", "default", "relaxed"}, "default");
  changed |= clamp<std::uint16_t>(s.member_pane_width, 180, 400);
  changed |= clean_registered_games(s.registered_games);

  changed |= clamp<std::uint8_t>(s.notification_volume, 0, 100);
  changed |= clamp<std::uint8_t>(s.effects_volume, 0, 100);
  changed |= clamp<std::uint8_t>(s.speech_volume, 0, 100);
  changed |= clamp<std::uint8_t>(s.speech_rate, 50, 200);

  changed |= clean_speech_voice(s.speech_voice);
  changed |= clean_disabled_sounds(s.disabled_sounds);
  changed |= clean_custom_theme(s.custom_theme);
  changed |= clean_theme_presets(s.theme_presets);

  changed |= pick_allowed(s.tactical_pie_hotkey, {"q", "x", "off"}, "q");
  changed |= pick_allowed(s.help_mode, {"guided", "compact"}, "guided");

  changed |= clamp<std::uint8_t>(s.quiet_start_hour, 0, 23);
  changed |= clamp<std::uint8_t>(s.quiet_end_hour, 0, 23);
  changed |= clamp<std::uint8_t>(s.mic_sensitivity, 0, 100);
  changed |= clamp<std::uint8_t>(s.afk_minutes, 1, 60);
  changed |= clamp<std::uint16_t>(s.ptt_release_ms, 0, 2000);
  changed |= clamp<std::uint8_t>(s.output_volume, 0, 200);

  if (s.locale.empty()) {
    s.locale = default_locale();
    changed = true;
  }
  if (s.settings_version != kSettingsVersion) {
    s.settings_version = kSettingsVersion;
    changed = true;
  }
  return changed;
}

}  // namespace

bool normalize_settings(Settings& settings) {
  if (!repair(settings)) return false;
  // A pass that changed something may have exposed more to repair; once a pass
  // changes nothing the record is settled. It differs from what came in, since
  // the first pass changed it and later passes never undo a repair.
  for (int pass = 1; pass < kMaxPasses && repair(settings); ++pass) {
  }
  return true;
}

}  // namespace corvalen::protocol
