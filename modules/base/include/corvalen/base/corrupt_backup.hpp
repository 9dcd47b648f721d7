#pragma once

// A state file that cannot be parsed is moved aside before a fresh one takes
// its place, so the user's data is never lost: "<name>.corrupt-<unix seconds>",
// or, when that name is taken, "<name>.corrupt-<seconds>-1" … "-99". The move
// never replaces an existing file (it is atomic against a concurrent backup of
// the same second) and stays within the file's folder.

#include <cstdint>
#include <filesystem>

#include "corvalen/base/error.hpp"

namespace corvalen::base {

// The highest suffix tried after the plain name.
inline constexpr int kMaxCorruptSuffix = 99;

// Moves `file` aside with the current Unix time (0 before 1970) and returns the
// backup path. Fails with the error of the move, or, when all 100 names are
// taken, with code Conflict and the text "<file> is damaged and could not be
// set aside: every backup name for <seconds> is taken"; the file then stays.
Result<std::filesystem::path> move_aside_corrupt(const std::filesystem::path& file);

// The same with a given time, for callers that fix the moment themselves.
Result<std::filesystem::path> move_aside_corrupt_at(const std::filesystem::path& file,
                                                    std::int64_t unix_seconds);

}  // namespace corvalen::base
