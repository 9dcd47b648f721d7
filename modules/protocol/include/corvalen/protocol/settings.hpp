/*
 * Ties an in-memory settings record to its JSON form. A new record gets its values from the member
 * initialisers. A record that is read goes through the Record tables, where each row joins a key
 * to a member and may carry a callable that supplies the value of a missing key. Text defaults sit
 * in small functions that both routes use, so one edit changes both. Numbers and flags are written
 * out twice, once at the member and once in the table, and have to be changed together.
 */
#pragma once

// The user's client settings: one record of 85 fields under fixed camelCase keys,
// and its member records. The field tables below are the one place where the keys,
// their order, the required keys and the values of missing keys are declared; they
// drive the readers of the settings file and of the `update_settings` argument and
// the compact and pretty writers.
//
// The members' initial values are the defaults of a new record (`default_settings`);
// the tables give what a reader puts in place of a missing key, which differs for
// `settingsVersion` (0, so that an old file counts as changed) and `themePreset`
// (empty, so that the normaliser derives it from the theme).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

// The enumerators and the variants array of Enum<Theme> below are in the same order: 0 "dark", 1
// "light", 2 "system". Add or move a value in both places, or names and values no longer match.
enum class Theme : std::uint8_t { Dark = 0, Light = 1, System = 2 };

// Colour-token name to colour text, ordered by the bytes of the name.
using TokenMap = std::map<std::string, std::string>;

// Default functions of the text fields: what a missing key becomes.
inline std::string default_accent() {
  // The member initialiser calls this function, while the table row holds the function itself and
  // leaves the call to the reader. Both therefore end up with the same text. The same holds for
  // the text defaults that follow, up to the theme preset.
  return "cyan";
}
inline std::string default_font_size() {
  return "md";
}
inline std::string default_density() {
  return "cozy";
}
inline std::string default_message_bubbles() {
  return "subtle";
}
inline std::string default_avatar_shape() {
  return "rounded";
}
inline std::string default_help_mode() {
  return "guided";
}
inline std::string default_timestamp_style() {
  return "time";
}
// Shared by two unrelated members, emoji_size and focus_mode. Giving one of them another default
// needs a function of its own, or the other changes with it.
inline std::string default_normal() {
  return "normal";
}
inline std::string default_voice_mode() {
  return "open";
}
inline std::string default_tactical_default_link() {
  return "command";
}
inline std::string default_tactical_pie_hotkey() {
  return "q";
}
inline std::string default_locale() {
  return "system";
}
inline std::string default_voice_quality() {
  return "balanced";
}
// Shared by screen_share_quality, video_codec and workspace_mode, so a change here reaches all
// three.
inline std::string default_auto() {
  return "auto";
}
// "none" is a stored word, not an empty text; code that tests for no adjustment has to compare
// with it.
inline std::string default_color_vision() {
  return "none";
}
// The word "default" is itself the stored value, so a missing key and an explicit "default" read
// as the same record.
inline std::string default_message_spacing() {
  return "default";
}
// The default of CustomTheme::mode, which is text; Settings::theme has its own default,
// Theme::Dark. The two agree only because both are written as dark.
inline std::string default_theme_mode() {
  return "dark";
}

// The preset that a new record starts with; it belongs to the dark theme.
inline std::string default_theme_preset() {
  return "rivuzez-dark";
}

// The format version that every normalised record carries.
inline constexpr std::uint32_t kSettingsVersion = 1;

// Every key of this record may be missing: an empty JSON object gives the same value as
// default_custom_theme(), that is disabled, unnamed, mode "dark" and no tokens.
struct CustomTheme {
  bool enabled = false;
  std::string name;
  std::string mode = default_theme_mode();
  // The map keeps its names sorted and unique, so two themes filled in a different order still
  // compare equal and do not count as a change.
  TokenMap tokens;

  friend bool operator==(const CustomTheme&, const CustomTheme&) = default;
};

// A named set of tokens. Unlike CustomTheme it has no mode or enabled flag, and its name is a
// required key, while missing tokens become an empty map.
struct ThemePreset {
  std::string name;
  TokenMap tokens;

  friend bool operator==(const ThemePreset&, const ThemePreset&) = default;
};

struct RegisteredGame {
  std::string id;
  std::string name;
  std::string exe;  // executable file name, matched when detecting running games
  // True both here and in the table, so an entry stored without the key reads like one made in
  // code.
  bool share = true;

  friend bool operator==(const RegisteredGame&, const RegisteredGame&) = default;
};

// Only the key is required when reading; the four other texts become empty, so users of an entry
// have to cope with an empty name, label or icon.
struct SavedCommunity {
  std::string key;
  std::string name;
  std::string label;
  std::string icon;
  std::string icon_image;  // data URL of a picture, or empty

  friend bool operator==(const SavedCommunity&, const SavedCommunity&) = default;
};

// The empty braces still run the member initialisers, so mode is "dark" and not an empty text. It
// stands before Settings because that record's initialiser calls it.
inline CustomTheme default_custom_theme() {
  return {};
}

// A new setting needs a member here, a row in the table below and a higher kSettingsFieldCount.
// Its initial value and its table default should agree unless, as with settings_version and
// theme_preset, a missing key must be told apart from a new record.
struct Settings {
  Theme theme = Theme::Dark;
  bool reduced_motion = false;
  bool telemetry = false;
  bool notifications = true;
  std::string accent = default_accent();
  std::string font_size = default_font_size();
  std::string density = default_density();
  std::string message_bubbles = default_message_bubbles();
  std::string avatar_shape = default_avatar_shape();
  bool high_contrast = false;
  std::string help_mode = default_help_mode();
  bool show_timestamps = true;
  std::string timestamp_style = default_timestamp_style();
  bool show_chat_avatars = true;
  bool group_messages = true;
  bool send_on_enter = true;
  bool spell_check = true;
  bool show_typing = true;
  bool show_markdown = true;
  bool show_link_previews = true;
  std::string emoji_size = default_normal();
  bool notify_on_mention = true;
  bool show_unread_badge = true;
  bool dnd_enabled = false;
  // The default start is greater than the default end: 22 to 8 on a 24-hour clock passes midnight
  // and lasts ten hours. Code using the pair cannot assume that start comes before end.
  std::uint8_t quiet_start_hour = 22;
  std::uint8_t quiet_end_hour = 8;
  bool sound_effects = true;
  std::string voice_mode = default_voice_mode();
  std::uint8_t mic_sensitivity = 75;
  bool auto_afk = true;
  std::uint8_t afk_minutes = 10;
  bool auto_join_comms = false;
  bool tactical_snap_to_grid = true;
  bool tactical_minimap = true;
  std::string tactical_default_link = default_tactical_default_link();
  std::string tactical_pie_hotkey = default_tactical_pie_hotkey();
  bool strong_focus = true;
  bool large_click_targets = false;
  std::string locale = default_locale();
  bool streamer_mode = false;
  bool performance_mode = false;
  // A new record holds 1, but a file without the key reads as 0. Such a file therefore never
  // equals default_settings(), even if all its other values are the defaults.
  std::uint32_t settings_version = kSettingsVersion;
  std::string audio_input_device_id;
  std::string audio_output_device_id;
  bool noise_suppression = true;
  bool echo_cancellation = true;
  bool auto_gain_control = true;
  std::uint16_t ptt_release_ms = 200;
  std::uint8_t output_volume = 100;
  std::string voice_quality = default_voice_quality();
  std::string screen_share_quality = default_auto();
  bool screen_share_audio = false;
  std::string video_codec = default_auto();
  std::string font_sans;
  std::string font_mono;
  std::uint8_t text_scale = 100;
  std::uint8_t ui_scale = 100;
  bool reduced_transparency = false;
  std::string color_vision = default_color_vision();
  CustomTheme custom_theme = default_custom_theme();
  std::vector<ThemePreset> theme_presets;
  std::string focus_mode = default_normal();
  bool notify_orders = true;
  bool notify_operations = true;
  bool notify_logistics = true;
  std::string workspace_mode = default_auto();
  std::vector<SavedCommunity> saved_communities;
  std::string theme_preset = default_theme_preset();
  std::uint8_t chat_text_scale = 100;
  std::string message_spacing = default_message_spacing();
  bool underline_links = false;
  bool reduced_color = false;
  bool member_pane_collapsed = false;
  std::uint16_t member_pane_width = 224;
  std::vector<RegisteredGame> registered_games;
  bool game_detection = false;
  bool activity_sharing = false;
  bool activity_paused = false;
  std::uint8_t notification_volume = 100;
  std::uint8_t effects_volume = 100;
  std::uint8_t speech_volume = 80;
  std::vector<std::string> disabled_sounds;
  bool order_speech = false;
  std::string speech_voice;
  std::uint8_t speech_rate = 100;

  // Compares member by member, so a new member takes part without an edit here. The vectors
  // compare in order: the same saved communities in another sequence make the records unequal.
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Gives values to the three required keys as well (dark, false, false), although the table has no
// substitute for them when they are missing from a file.
inline Settings default_settings() {
  return {};
}

// The record as compact JSON: no whitespace, all 85 members in field order. Two
// records give the same text exactly when they are equal, which is what change
// detection relies on.
std::string write_settings_json(const Settings& settings);

// Appends the same bytes as `write_settings_json` to `out`, leaving what `out`
// already holds untouched: the form of command results and of the load report.
void write_settings_result_json(const Settings& settings, std::string& out);

// The field index of a key: 0 to 84 in field order, 85 for any other text.
// Exact and case-sensitive.
std::size_t settings_field_index(std::string_view key);

// Also the result of settings_field_index for an unknown key, so an index is valid only when it is
// below this number. It is written by hand, not taken from the tuple, and has to grow with the
// table.
inline constexpr std::size_t kSettingsFieldCount = 85;

namespace detail {
// A default that is a constant of the field's type.
template <auto V>
struct Constant {
  // The return type is the type of V itself: always<std::uint8_t{22}> yields a std::uint8_t,
  // whereas always<22> would yield an int. That is why the numeric rows spell out the type. A
  // std::string cannot be a template argument, so text defaults are functions instead.
  constexpr auto operator()() const { return V; }
};
// A ready-made object, so that a table row can pass it just as it passes a default function.
template <auto V>
inline constexpr Constant<V> always{};
}  // namespace detail

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Enum<corvalen::protocol::Theme> {
  static constexpr std::string_view name = "Theme";
  static constexpr std::array<std::string_view, 3> variants{"dark", "light", "system"};
};

template <>
struct corvalen::json::Record<corvalen::protocol::CustomTheme> {
  using T = corvalen::protocol::CustomTheme;
  static constexpr std::string_view name = "CustomTheme";
  static constexpr auto fields = std::tuple{
      defaulted("enabled", &T::enabled),
      defaulted("name", &T::name),
      defaulted("mode", &T::mode, corvalen::protocol::default_theme_mode),
      defaulted("tokens", &T::tokens),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::ThemePreset> {
  using T = corvalen::protocol::ThemePreset;
  static constexpr std::string_view name = "ThemePreset";
  static constexpr auto fields = std::tuple{
      required("name", &T::name),
      defaulted("tokens", &T::tokens),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::RegisteredGame> {
  using T = corvalen::protocol::RegisteredGame;
  static constexpr std::string_view name = "RegisteredGame";
  // Three keys identify a game and have no substitute; only the share flag may be left out, and it
  // then becomes true.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("exe", &T::exe),
      defaulted("share", &T::share, corvalen::protocol::detail::always<true>),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::SavedCommunity> {
  using T = corvalen::protocol::SavedCommunity;
  static constexpr std::string_view name = "SavedCommunity";
  static constexpr auto fields = std::tuple{
      required("key", &T::key),
      defaulted("name", &T::name),
      defaulted("label", &T::label),
      defaulted("icon", &T::icon),
      defaulted("iconImage", &T::icon_image),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Settings> {
  using T = corvalen::protocol::Settings;
  static constexpr std::string_view name = "Settings";
  // Field order is the file's key order and the array form's element order.
  static constexpr auto fields = [] {
    namespace p = corvalen::protocol;
    using p::detail::always;
    // For flags that are on when their key is missing. A flag row without a third argument becomes
    // false.
    constexpr auto yes = always<true>;
    // The table is built in a lambda called on the spot because a class body cannot hold the
    // namespace alias and using-declaration above. As an example, an object with only theme
    // "light", reducedMotion false and telemetry false reads as the default record, except for the
    // light theme, settingsVersion 0 and an empty themePreset. In the array form settingsVersion
    // is element 41, counted from 0; a row inserted before it would shift it and every later
    // element, so new rows belong at the end.
    return std::tuple{
        required("theme", &T::theme),
        required("reducedMotion", &T::reduced_motion),
        required("telemetry", &T::telemetry),
        defaulted("notifications", &T::notifications, yes),
        defaulted("accent", &T::accent, p::default_accent),
        defaulted("fontSize", &T::font_size, p::default_font_size),
        defaulted("density", &T::density, p::default_density),
        defaulted("messageBubbles", &T::message_bubbles, p::default_message_bubbles),
        defaulted("avatarShape", &T::avatar_shape, p::default_avatar_shape),
        defaulted("highContrast", &T::high_contrast),
        defaulted("helpMode", &T::help_mode, p::default_help_mode),
        defaulted("showTimestamps", &T::show_timestamps, yes),
        defaulted("timestampStyle", &T::timestamp_style, p::default_timestamp_style),
        defaulted("showChatAvatars", &T::show_chat_avatars, yes),
        defaulted("groupMessages", &T::group_messages, yes),
        defaulted("sendOnEnter", &T::send_on_enter, yes),
        defaulted("spellCheck", &T::spell_check, yes),
        defaulted("showTyping", &T::show_typing, yes),
        defaulted("showMarkdown", &T::show_markdown, yes),
        defaulted("showLinkPreviews", &T::show_link_previews, yes),
        defaulted("emojiSize", &T::emoji_size, p::default_normal),
        defaulted("notifyOnMention", &T::notify_on_mention, yes),
        defaulted("showUnreadBadge", &T::show_unread_badge, yes),
        defaulted("dndEnabled", &T::dnd_enabled),
        defaulted("quietStartHour", &T::quiet_start_hour, always<std::uint8_t{22}>),
        defaulted("quietEndHour", &T::quiet_end_hour, always<std::uint8_t{8}>),
        defaulted("soundEffects", &T::sound_effects, yes),
        defaulted("voiceMode", &T::voice_mode, p::default_voice_mode),
        defaulted("micSensitivity", &T::mic_sensitivity, always<std::uint8_t{75}>),
        defaulted("autoAfk", &T::auto_afk, yes),
        defaulted("afkMinutes", &T::afk_minutes, always<std::uint8_t{10}>),
        defaulted("autoJoinComms", &T::auto_join_comms),
        defaulted("tacticalSnapToGrid", &T::tactical_snap_to_grid, yes),
        defaulted("tacticalMinimap", &T::tactical_minimap, yes),
        defaulted("tacticalDefaultLink", &T::tactical_default_link,
                  p::default_tactical_default_link),
        defaulted("tacticalPieHotkey", &T::tactical_pie_hotkey, p::default_tactical_pie_hotkey),
        defaulted("strongFocus", &T::strong_focus, yes),
        defaulted("largeClickTargets", &T::large_click_targets),
        defaulted("locale", &T::locale, p::default_locale),
        defaulted("streamerMode", &T::streamer_mode),
        defaulted("performanceMode", &T::performance_mode),
        defaulted("settingsVersion", &T::settings_version),  // 0: written before versions
        defaulted("audioInputDeviceId", &T::audio_input_device_id),
        defaulted("audioOutputDeviceId", &T::audio_output_device_id),
        defaulted("noiseSuppression", &T::noise_suppression, yes),
        defaulted("echoCancellation", &T::echo_cancellation, yes),
        defaulted("autoGainControl", &T::auto_gain_control, yes),
        defaulted("pttReleaseMs", &T::ptt_release_ms, always<std::uint16_t{200}>),
        defaulted("outputVolume", &T::output_volume, always<std::uint8_t{100}>),
        defaulted("voiceQuality", &T::voice_quality, p::default_voice_quality),
        defaulted("screenShareQuality", &T::screen_share_quality, p::default_auto),
        defaulted("screenShareAudio", &T::screen_share_audio),
        defaulted("videoCodec", &T::video_codec, p::default_auto),
        defaulted("fontSans", &T::font_sans),
        defaulted("fontMono", &T::font_mono),
        defaulted("textScale", &T::text_scale, always<std::uint8_t{100}>),
        defaulted("uiScale", &T::ui_scale, always<std::uint8_t{100}>),
        defaulted("reducedTransparency", &T::reduced_transparency),
        defaulted("colorVision", &T::color_vision, p::default_color_vision),
        defaulted("customTheme", &T::custom_theme, p::default_custom_theme),
        defaulted("themePresets", &T::theme_presets),
        defaulted("focusMode", &T::focus_mode, p::default_normal),
        defaulted("notifyOrders", &T::notify_orders, yes),
        defaulted("notifyOperations", &T::notify_operations, yes),
        defaulted("notifyLogistics", &T::notify_logistics, yes),
        defaulted("workspaceMode", &T::workspace_mode, p::default_auto),
        defaulted("savedCommunities", &T::saved_communities),
        defaulted("themePreset", &T::theme_preset),  // empty: the normaliser derives it
        defaulted("chatTextScale", &T::chat_text_scale, always<std::uint8_t{100}>),
        defaulted("messageSpacing", &T::message_spacing, p::default_message_spacing),
        defaulted("underlineLinks", &T::underline_links),
        defaulted("reducedColor", &T::reduced_color),
        defaulted("memberPaneCollapsed", &T::member_pane_collapsed),
        defaulted("memberPaneWidth", &T::member_pane_width, always<std::uint16_t{224}>),
        defaulted("registeredGames", &T::registered_games),
        defaulted("gameDetection", &T::game_detection),
        defaulted("activitySharing", &T::activity_sharing),
        defaulted("activityPaused", &T::activity_paused),
        defaulted("notificationVolume", &T::notification_volume, always<std::uint8_t{100}>),
        defaulted("effectsVolume", &T::effects_volume, always<std::uint8_t{100}>),
        defaulted("speechVolume", &T::speech_volume, always<std::uint8_t{80}>),
        defaulted("disabledSounds", &T::disabled_sounds),
        defaulted("orderSpeech", &T::order_speech),
        defaulted("speechVoice", &T::speech_voice),
        defaulted("speechRate", &T::speech_rate, always<std::uint8_t{100}>),
    };
  }();
};
