/*
 * Looks up the known surfaces by id and manages the picture file kept for each one.
 */
#include "corvalen/report/surfaces.hpp"

#include "corvalen/base/io.hpp"

namespace corvalen::report {

// The match is exact and case-sensitive. The pointer refers to an entry of kSurfaces, so the
// caller must not free it.
const Surface* find_surface(std::string_view id) {
  for (const auto& s : kSurfaces)
    if (s.id == id) return &s;
  return nullptr;
}

std::string not_a_surface(std::string_view surface) {
  return std::string(surface) + " is not a Corvalen surface";
}

std::filesystem::path capture_file_path(const std::filesystem::path& state_dir,
                                        std::string_view surface_id) {
  return state_dir / "captures" / (std::string(surface_id) + ".png");
}

Result<void> remove_capture_file(const std::filesystem::path& state_dir, std::string_view surface) {
  // The id becomes part of a path, so only a known surface may get as far as the removal.
  if (!find_surface(surface)) return fail(ErrorCode::Invalid, not_a_surface(surface));
  std::error_code ec;
  std::filesystem::remove(capture_file_path(state_dir, surface), ec);
  // A picture that is already gone counts as removed.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return fail(ErrorCode::Io, "could not remove the picture: " + base::io_error(ec).message);
  return {};
}

}  // namespace corvalen::report
