#pragma once

// The list cleanings in place, for the normaliser: each says whether it changed
// the list, and leaves an entry that needs no repair untouched, without copying.

#include <span>
#include <vector>

#include "corvalen/protocol/settings.hpp"

namespace corvalen::protocol::settings_rules {

enum class Verdict { Drop, Keep, Repaired };

// Keeps, in order and up to `cap`, the entries that `judge` does not drop;
// `judge` sees an entry and the entries kept before it, and may repair the entry
// in place. Entries past the cap are not looked at. Says whether the list changed.
template <class T, class Judge>
bool keep_entries(std::vector<T>& list, std::size_t cap, Judge judge) {
  bool changed = false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size() && kept < cap; ++i) {
    const Verdict verdict = judge(list[i], std::span<const T>(list.data(), kept));
    if (verdict == Verdict::Drop) continue;
    changed |= verdict == Verdict::Repaired;
    if (kept != i) {
      list[kept] = std::move(list[i]);
      changed = true;
    }
    ++kept;
  }
  if (kept != list.size()) {
    list.resize(kept);
    changed = true;
  }
  return changed;
}

bool clean_registered_games(std::vector<RegisteredGame>& games);
bool clean_saved_communities(std::vector<SavedCommunity>& communities);

}  // namespace corvalen::protocol::settings_rules
