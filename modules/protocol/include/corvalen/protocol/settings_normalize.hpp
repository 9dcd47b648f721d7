#pragma once

// Repairs a settings record so that every word is one its field allows, every
// number lies in its range, the lists keep their limits and the preset agrees
// with the theme. Nothing is ever rejected: what is out of bounds is replaced by
// a default, clamped, cut or dropped.

#include <vector>

#include "corvalen/protocol/settings.hpp"

namespace corvalen::protocol {

// Repairs `settings` in place and reports whether its compact text changed.
// Normalising a normalised record changes nothing.
bool normalize_settings(Settings& settings);

// The valid, trimmed and cut games in input order, without repeats of an id or
// (ignoring ASCII case) an executable; at most 32.
std::vector<RegisteredGame> normalize_registered_games(const std::vector<RegisteredGame>& games);

// The valid communities in input order, keys unique ignoring ASCII case, texts
// trimmed and cut, pictures kept only as image data URLs; at most 24.
std::vector<SavedCommunity> normalize_saved_communities(
    const std::vector<SavedCommunity>& communities);

}  // namespace corvalen::protocol
