// The settings normaliser: each repair, the cleaning of games and communities,
// the changed flag, and that a normalised record stays as it is.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "corvalen/protocol/settings_normalize.hpp"

using namespace corvalen::protocol;

namespace {

using Edit = std::function<void(Settings&)>;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Starts from the default record, so an edit names just the members a case is about, and an edit
// that does nothing yields the defaults.
Settings edited(const Edit& edit) {
  Settings s = default_settings();
  edit(s);
  return s;
}

// Normalises a record, checks that the answer is whether its compact text
// changed, and that normalising again changes nothing.
Settings normalized(Settings s, bool* changed = nullptr) {
  // normalize_settings works in place, so the old text has to be taken before the call.
  const std::string before = write_settings_json(s);
  const bool first = normalize_settings(s);
  // The flag is held against the written text, not against operator==, so a repair that is made
  // but not reported fails here, and so does a report without a repair.
  EXPECT_EQ(first, write_settings_json(s) != before) << before;
  if (changed) *changed = first;
  // The second pass runs on a copy, which leaves the caller with the result of the first pass. A
  // repair that needs two passes shows up in the flag and in the comparison.
  Settings again = s;
  EXPECT_FALSE(normalize_settings(again)) << write_settings_json(s);
  EXPECT_EQ(again, s);
  return s;
}

// Covers records that need nothing and one whose sole difference from the defaults is its version.
TEST(SettingsNormalize, NormalRecordsStayAndReportNoChange) {
  // Starts as true so that the check for false below proves the helper wrote the flag.
  bool changed = true;
  EXPECT_EQ(normalized(default_settings(), &changed), default_settings());
  EXPECT_FALSE(changed);

  // These values differ from what a repair would put there, so a rule that wrongly resets one of
  // them breaks the equality. The preset "warm-light" stays because the theme is light; under the
  // dark theme it would be replaced.
  Settings custom = edited([](Settings& s) {
    s.theme = Theme::Light;
    s.theme_preset = "warm-light";
    s.accent = "red";
    // A device id is passed through untouched, control character included, whereas speech_voice
    // loses such characters. The space after \x01 also ends the hex escape, which would otherwise
    // swallow the "a" of "any".
    s.audio_input_device_id = "\x01 any device";
    s.locale = " ";
    s.reduced_motion = s.telemetry = s.high_contrast = s.order_speech = true;
    s.notifications = s.show_typing = s.notify_logistics = false;
    // The theme may stay enabled because one valid token is left in its map.
    s.custom_theme = {true, "Mine", "light", {{"bg", "#0a0b0c"}}};
  });
  EXPECT_EQ(normalized(custom, &changed), custom);
  EXPECT_FALSE(changed);

  // Version 0 is what the reader gives a text without the key. The normaliser raises it to the
  // default version, and that alone must count as a change.
  Settings old = edited([](Settings& s) { s.settings_version = 0; });
  EXPECT_EQ(normalized(old, &changed), default_settings());
  EXPECT_TRUE(changed);
}

// One row of the repair table. Both edits are laid over the default record separately, so a member
// that the input spoils and the expected edit does not mention must come back as its default.
struct Repair {
  const char* what;
  Edit input;
  Edit expected;  // applied to the default record
};

// Each row runs through normalized(), so besides the expected record it also checks the flag
// against the text and that a second pass finds nothing.
TEST(SettingsNormalize, Repairs) {
  // Used as the expected edit where the repair has to lead back to the plain default record.
  const auto same = [](Settings&) {};
  const Repair cases[] = {
      {"unknown accent", [](Settings& s) { s.accent = "teal"; }, same},
      {"accent with a space", [](Settings& s) { s.accent = " blue"; }, same},
      {"accent in capitals", [](Settings& s) { s.accent = "Blue"; }, same},
      {"allowed accent", [](Settings& s) { s.accent = "blue"; },
       [](Settings& s) { s.accent = "blue"; }},
      {"empty density", [](Settings& s) { s.density = ""; }, same},
      {"every other word list",
       [](Settings& s) {
         // Sixteen word-list members take the same unknown word at once. A member left unrepaired
         // fails the row, but the label will not say which one it was.
         s.font_size = s.message_bubbles = s.avatar_shape = s.timestamp_style = s.emoji_size =
             s.voice_mode = s.voice_quality = s.screen_share_quality = s.video_codec =
                 s.tactical_default_link = s.color_vision = s.focus_mode = s.workspace_mode =
                     s.message_spacing = s.tactical_pie_hotkey = s.help_mode = "?";
       },
       same},
      {"font in capitals", [](Settings& s) { s.font_sans = "Segoe"; }, same},
      {"known fonts",
       [](Settings& s) {
         // Known font names survive, while "Segoe" in the row above falls back to the default, so
         // the match is case-sensitive.
         s.font_sans = "segoe";
         s.font_mono = "system";
       },
       [](Settings& s) {
         s.font_sans = "segoe";
         s.font_mono = "system";
       }},
      {"no preset, light theme",
       [](Settings& s) {
         // The replacement for a missing preset depends on the theme: the light theme gets
         // "warm-light", not the preset of the default record.
         s.theme = Theme::Light;
         s.theme_preset = "";
       },
       [](Settings& s) {
         s.theme = Theme::Light;
         s.theme_preset = "warm-light";
       }},
      {"dark preset, system theme",
       [](Settings& s) {
         // A known preset is still replaced when it does not suit the theme. Here "high-contrast"
         // gives way to "system", while "charcoal" is kept under the dark theme two rows down.
         s.theme = Theme::System;
         s.theme_preset = "high-contrast";
       },
       [](Settings& s) {
         s.theme = Theme::System;
         s.theme_preset = "system";
       }},
      {"dark preset, dark theme", [](Settings& s) { s.theme_preset = "charcoal"; },
       [](Settings& s) { s.theme_preset = "charcoal"; }},
      {"light preset, dark theme", [](Settings& s) { s.theme_preset = "warm-light"; }, same},
      {"unknown preset",
       [](Settings& s) {
         // An unknown name ends like an empty one: the fallback for the current theme.
         s.theme = Theme::Light;
         s.theme_preset = "neon";
       },
       [](Settings& s) {
         s.theme = Theme::Light;
         s.theme_preset = "warm-light";
       }},
      {"numbers above their ranges",
       [](Settings& s) {
         // Several inputs are one past their limit, such as 151 for text_scale, 61 for afk_minutes
         // and 24 for quiet_start_hour, to pin the exact bound.
         s.ui_scale = 250;
         s.text_scale = 151;
         s.chat_text_scale = 255;
         s.member_pane_width = 65535;
         s.afk_minutes = 61;
         s.speech_rate = 201;
         s.ptt_release_ms = 5000;
         s.quiet_start_hour = 24;
         s.quiet_end_hour = 255;
         s.output_volume = 255;
         s.mic_sensitivity = s.notification_volume = s.effects_volume = s.speech_volume = 101;
       },
       [](Settings& s) {
         // Values are clamped to the nearest limit, not reset: speech_rate 201 becomes 200
         // although its default is 100. Output volume may reach 200, while the other volumes stop
         // at 100.
         s.ui_scale = s.chat_text_scale = s.speech_rate = s.output_volume = 200;
         s.text_scale = 150;
         s.member_pane_width = 400;
         s.afk_minutes = 60;
         s.ptt_release_ms = 2000;
         s.quiet_start_hour = s.quiet_end_hour = 23;
         s.mic_sensitivity = s.notification_volume = s.effects_volume = s.speech_volume = 100;
       }},
      {"numbers below their ranges",
       [](Settings& s) {
         // Zero is too low for the scales, the pane width, the idle minutes and the speech rate,
         // but it is a legal value for quiet_start_hour, speech_volume and ptt_release_ms, which
         // must keep it.
         s.text_scale = s.ui_scale = s.afk_minutes = s.speech_rate = 0;
         s.member_pane_width = 0;
         // One below the floor of 80. The floor of text_scale and ui_scale is 75, so the same 79
         // would pass there.
         s.chat_text_scale = 79;
         s.quiet_start_hour = s.speech_volume = 0;
         s.ptt_release_ms = 0;
       },
       [](Settings& s) {
         s.text_scale = s.ui_scale = 75;
         s.chat_text_scale = 80;
         s.member_pane_width = 180;
         s.afk_minutes = 1;
         s.speech_rate = 50;
         s.quiet_start_hour = s.speech_volume = 0;
         s.ptt_release_ms = 0;
       }},
      {"token map cleaning",
       [](Settings& s) {
         // One of five tokens survives. "Bg" fails on its capital, "#12345" is a digit short, "zz"
         // is no known key and "red" is no hex colour. The kept colour is lowered to "#aabbcc".
         s.custom_theme = {true,
                           "",
                           "light",
                           {{"bg", "#AABBCC"},
                            {"Bg", "#000000"},
                            {"text", "#12345"},
                            {"zz", "#ffffff"},
                            {"accent", "red"}}};
       },
       [](Settings& s) {
         s.custom_theme = {true, "", "light", {{"bg", "#aabbcc"}}};
       }},
      {"custom theme without a valid token",
       [](Settings& s) {
         // One repair leads to another: "g" is no hex digit, so the map ends up empty, and a
         // custom theme without tokens cannot stay enabled. The unknown mode turns to "dark", and
         // the name is kept.
         s.custom_theme = {true, "n", "blue", {{"bg", "#12345g"}}};
       },
       [](Settings& s) {
         s.custom_theme = {false, "n", "dark", {}};
       }},
      {"custom theme name of 45 bytes",
       [](Settings& s) { s.custom_theme.name = repeated("a", 45); },
       [](Settings& s) { s.custom_theme.name = repeated("a", 40); }},
      {"custom theme name cut inside a character",
       [](Settings& s) { s.custom_theme.name = repeated("a", 39) + "\u00e9"; },
       [](Settings& s) { s.custom_theme.name = repeated("a", 39); }},
      {"presets: blanks dropped before the cap of 12",
       [](Settings& s) {
         // Fourteen names with a blank at index 1 leave thirteen, and the cap then drops p13.
         // Capping first would keep p0 to p11 less the blank, just eleven presets.
         for (int i = 0; i < 14; ++i)
           s.theme_presets.push_back({i == 1 ? "   " : "p" + std::to_string(i), {}});
       },
       [](Settings& s) {
         for (int i : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
           s.theme_presets.push_back({"p" + std::to_string(i), {}});
       }},
      {"preset names cut, tokens cleaned, repeats kept",
       [](Settings& s) {
         // Preset names share the 40-byte cut of the custom theme name. Two presets called "same"
         // both stay, unlike repeated sounds, games or communities.
         s.theme_presets = {{repeated("b", 41), {{"focus", "#ABCDEF"}, {"x", "#000000"}}},
                            {"same", {}},
                            {"same", {}}};
       },
       [](Settings& s) {
         s.theme_presets = {
             {repeated("b", 40), {{"focus", "#abcdef"}}}, {"same", {}}, {"same", {}}};
       }},
      {"disabled sounds",
       [](Settings& s) {
         // "MUTE" fails on its case, the second "mute" is a repeat and "beep" is unknown. The
         // survivors keep their order.
         s.disabled_sounds = {"mute", "MUTE", "mute", "beep", "join"};
       },
       [](Settings& s) {
         s.disabled_sounds = {"mute", "join"};
       }},
      {"speech voice", [](Settings& s) { s.speech_voice = "\t" + repeated("v", 250); },
       [](Settings& s) { s.speech_voice = repeated("v", 200); }},
      {"speech voice keeps its spaces", [](Settings& s) { s.speech_voice = " a\u0085b\x7f "; },
       [](Settings& s) { s.speech_voice = " ab "; }},
      {"empty locale", [](Settings& s) { s.locale = ""; }, same},
      {"blank locale", [](Settings& s) { s.locale = " "; }, [](Settings& s) { s.locale = " "; }},
  };
  for (const Repair& c : cases) {
    bool changed = false;
    const Settings input = edited(c.input);
    const Settings expected = edited(c.expected);
    EXPECT_EQ(normalized(input, &changed), expected) << c.what;
    // The expected flag is worked out from the row itself, so rows whose input is already normal,
    // such as "allowed accent", also check that no change is reported.
    EXPECT_EQ(changed, input != expected) << c.what;
  }
}

// The executable comes before the name here, the reverse of the record's member order, so that
// most cases can leave the name out.
RegisteredGame game(std::string id, std::string exe, std::string name = "Game") {
  return {std::move(id), std::move(name), std::move(exe), true};
}

// Calls the list cleaner directly, which returns the cleaned list. A bad entry is dropped whole,
// not repaired, except that ids are trimmed and names are trimmed, stripped of control characters
// and cut.
TEST(SettingsNormalize, RegisteredGames) {
  using Games = std::vector<RegisteredGame>;
  const std::pair<Games, Games> cases[] = {
      {{game(" star-citizen ", "StarCitizen.EXE")}, {game("star-citizen", "StarCitizen.EXE")}},
      {{game("Star", "a.exe"), game("a b", "b.exe"), game("a_b", "c.exe"),
        game(repeated("a", 49), "d.exe"), game("", "e.exe")},
       {}},
      {{game(repeated("a", 48), "a.exe")}, {game(repeated("a", 48), "a.exe")}},
      {{game("a", ".exe"), game("b", "C:game.exe"), game("c", "dir\\game.exe"),
        game("d", "dir/game.exe"), game("e", "g\u00e4me.exe"), game("f", "game.bat"),
        game("g", repeated("x", 61) + ".exe")},
       {}},
      {{game("a", "my game (x64).exe"), game("b", repeated("x", 60) + ".exe")},
       {game("a", "my game (x64).exe"), game("b", repeated("x", 60) + ".exe")}},
      {{game("a", "a.exe", "\t \x01 "), game("b", "b.exe", " a\tb "),
        game("c", "c.exe", repeated("\u00e9", 70))},
       {game("b", "b.exe", "ab"), game("c", "c.exe", repeated("\u00e9", 64))}},
      {{game("a", "Game.exe"), game("b", "GAME.EXE"), game("a", "other.exe")},
       {game("a", "Game.exe")}},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(normalize_registered_games(input), expected);

  // Ids and executables are all distinct, so no entry is lost as a repeat and the cut to the first
  // 32 is purely the cap.
  Games many;
  for (int i = 0; i < 40; ++i)
    many.push_back(game("g" + std::to_string(i), std::to_string(i) + ".exe"));
  const Games kept = normalize_registered_games(many);
  EXPECT_EQ(kept, Games(many.begin(), many.begin() + 32));

  // The helper sets share to true, so a false value has to be set by hand to show that cleaning
  // does not switch it back on.
  RegisteredGame unshared = game("a", "a.exe");
  unshared.share = false;
  EXPECT_FALSE(normalize_registered_games({unshared})[0].share);
}

// Leaves the three texts between key and icon image empty, since most cases concern just the two
// ends.
SavedCommunity community(std::string key, std::string icon_image = "") {
  return {std::move(key), "", "", "", std::move(icon_image)};
}

// A bad key drops the community, but a bad icon image is merely emptied and the community stays.
TEST(SettingsNormalize, SavedCommunities) {
  using Communities = std::vector<SavedCommunity>;
  // This prefix is 22 bytes and the webp one 23. The lengths subtracted below rest on that, so
  // that the complete texts come to 32768 bytes, which is kept, and 32769, which is not.
  const std::string png = "data:image/png;base64,";
  // Keys are compared without regard to case, and the first spelling wins. In the last row the
  // name is trimmed before it is cut: a space and 61 letters give 60, where cutting first would
  // give 59. The emoji counts as one character, leaving room for seven of the nine letters.
  const std::pair<Communities, Communities> cases[] = {
      {{community(" Alpha "), community("alpha")}, {community("Alpha")}},
      {{community(repeated("k", 257)), community("a\nb"), community("a\u0085b"), community(" "),
        community("")},
       {}},
      {{community(repeated("k", 256)), community("a\u00a0b")},
       {community(repeated("k", 256)), community("a\u00a0b")}},
      {{community("a", " DATA:IMAGE/PNG;BASE64,iVBO+/= "), community("b", png),
        community("c", "data:image/webp;base64," + repeated("A", 32768 - 23))},
       {community("a", "DATA:IMAGE/PNG;BASE64,iVBO+/="), community("b", png),
        community("c", "data:image/webp;base64," + repeated("A", 32768 - 23))}},
      {{community("a", "data:image/svg+xml;base64,AAAA"), community("b", png + " AAAA"),
        community("c", png + repeated("A", 32769 - 22)), community("d", "data:image/gif;base64"),
        community("e", png + "AA-A")},
       {community("a"), community("b"), community("c"), community("d"), community("e")}},
      {{{"k", " " + repeated("n", 61), repeated("l", 41), "\U0001F600" + repeated("i", 9), ""}},
       {{"k", repeated("n", 60), repeated("l", 40), "\U0001F600" + repeated("i", 7), ""}}},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(normalize_saved_communities(input), expected);

  // Thirty distinct keys, so the cap of 24 is what shortens the list.
  Communities many;
  for (int i = 0; i < 30; ++i) many.push_back(community("c" + std::to_string(i)));
  EXPECT_EQ(normalize_saved_communities(many), Communities(many.begin(), many.begin() + 24));
}

// Cuts that leave white space or a blank name behind settle in one call.
TEST(SettingsNormalize, CutsThatExposeOtherRepairsSettle) {
  // The game name has 65 characters. Cutting it to 64 leaves a space at the end, so it has to be
  // trimmed again, down to 63. The community texts do the same at 60, 40 and 8.
  Settings s = default_settings();
  s.registered_games = {game("a", "a.exe", repeated("n", 63) + " x")};
  s.saved_communities = {
      {"k", repeated("n", 59) + " x", repeated("l", 39) + " x", "iiiiiii x", ""}};
  // The name is not blank until the cut to 40 bytes removes its "x", so the test for blank names
  // has to come after the cut.
  s.theme_presets = {{repeated(" ", 40) + "x", {}}, {"kept", {}}};
  // If the second trim were left to the next call, the repeat pass inside normalized() would
  // report a change and fail.
  const Settings result = normalized(s);
  EXPECT_EQ(result.registered_games[0].name, repeated("n", 63));
  EXPECT_EQ(result.saved_communities[0],
            (SavedCommunity{"k", repeated("n", 59), repeated("l", 39), "iiiiiii", ""}));
  EXPECT_EQ(result.theme_presets, (std::vector<ThemePreset>{{"kept", {}}}));
}

// Random records built from words that hit the edges of every rule.
TEST(SettingsNormalize, RandomRecordsSettleInOneCall) {
  // Valid words stand beside near misses: "a.exe" and "A.EXE" clash as repeats, and " g-1 " equals
  // "g-1" once trimmed. The run of "w " has a space at each even length, so a cut at 40, 60 or 64
  // ends in white space.
  const std::vector<std::string> words = {"",
                                          " ",
                                          "dark",
                                          "light",
                                          "cyan",
                                          "Blue",
                                          "warm-light",
                                          "charcoal",
                                          "system",
                                          "segoe",
                                          "bg",
                                          "text",
                                          "#AbCdEf",
                                          "#12345",
                                          "join",
                                          "MUTE",
                                          "a.exe",
                                          "A.EXE",
                                          "g-1",
                                          " g-1 ",
                                          "x\t",
                                          "\u00a0y\u3000",
                                          "\x01",
                                          "\u0085",
                                          "\u00e9\u00e9",
                                          repeated("w ", 35),
                                          repeated("\u00e9", 21),
                                          "data:image/png;base64,AAAA",
                                          " data:image/GIF;base64,= "};
  // The standard fixes the output of mt19937, so the constant seed builds the same records on each
  // run and a failing one can be reproduced.
  std::mt19937 rng(20261213);
  auto pick = [&] { return words[rng() % words.size()]; };
  // Joins up to three words, or none, which yields combinations the list lacks, such as white
  // space in the middle or a length just past a limit.
  auto text = [&] {
    std::string t;
    for (std::size_t n = rng() % 4; n > 0; --n) t += pick();
    return t;
  };
  auto tokens = [&] {
    TokenMap m;
    // A key drawn twice overwrites its earlier value, so the map can end up smaller than n.
    for (std::size_t n = rng() % 4; n > 0; --n) m[pick()] = pick();
    return m;
  };
  for (int round = 0; round < 500; ++round) {
    Settings s = default_settings();
    // Draws the values 0, 1 and 2; a theme numbered higher would need a larger divisor to turn up
    // here.
    s.theme = static_cast<Theme>(rng() % 3);
    s.accent = text();
    s.font_sans = pick();
    s.theme_preset = pick();
    s.locale = pick();
    s.speech_voice = text();
    // The cast keeps the low eight bits, so values fall on both sides of the range 75 to 200.
    s.ui_scale = static_cast<std::uint8_t>(rng());
    s.member_pane_width = static_cast<std::uint16_t>(rng());
    // Zero is the one value below this range, and a plain random byte would hit it about once in
    // 256 rounds, so a third of the rounds force it.
    s.afk_minutes = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
    s.custom_theme = {rng() % 2 == 0, text(), pick(), tokens()};
    // The list lengths can pass the caps: up to 15 presets against 12, 39 games against 32 and 29
    // communities against 24.
    for (std::size_t n = rng() % 16; n > 0; --n) s.theme_presets.push_back({text(), tokens()});
    for (std::size_t n = rng() % 40; n > 0; --n)
      s.registered_games.push_back({text(), text(), text(), rng() % 2 == 0});
    for (std::size_t n = rng() % 30; n > 0; --n)
      s.saved_communities.push_back({text(), text(), text(), text(), text()});
    for (std::size_t n = rng() % 10; n > 0; --n) s.disabled_sounds.push_back(pick());
    // There is no expected record to compare with; the checks inside normalized() are the test.
    normalized(s);
  }
}

}  // namespace
