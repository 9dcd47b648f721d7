/*
 * Turns system error numbers into Error values and reads whole files into memory. A failed open or
 * read goes through the same mapping, so a missing file comes back as NotFound and other read
 * failures mostly as Io.
 */
#include "corvalen/base/io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corvalen/base/unique_fd.hpp"

namespace corvalen::base {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, in the buffer or a static string.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

Error os_error(int code) {
  ErrorCode kind = ErrorCode::Io;
  if (code == ENOENT) kind = ErrorCode::NotFound;
  if (code == EEXIST) kind = ErrorCode::Conflict;
  return {kind, os_error_text(code)};
}

Error io_error(const std::error_code& code) {
  // Values in these two categories are errno numbers here; other categories number their errors
  // their own way, so only their message is kept.
  if (code.category() == std::system_category() || code.category() == std::generic_category())
    return os_error(code.value());
  return {ErrorCode::Io, code.message()};
}

Result<std::string> read_whole_file(const std::filesystem::path& file) {
  UniqueFd fd = open_retrying(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (!fd) return std::unexpected(os_error(errno));
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // EINTR falls through to another read; any other error drops what was read so far.
      return std::unexpected(os_error(errno));
    }
  }
  return out;
}

}  // namespace corvalen::base
