/*
 * Turns errno values and std::error_code into IoError values, and reads whole files with the same
 * errors. Every failure of read_whole_file passes through os_error, which picks the kind and has
 * os_error_text build the message.
 */
#include "corvalen/store/io_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvalen::store {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, in the buffer or a static string.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

IoError os_error(int code) {
  IoErrorKind kind = IoErrorKind::Other;
  switch (code) {
    case ENOENT:
      kind = IoErrorKind::NotFound;
      break;
    case EACCES:
    case EPERM:
      kind = IoErrorKind::PermissionDenied;
      break;
    case EEXIST:
      kind = IoErrorKind::AlreadyExists;
      break;
    default:
      break;
  }
  return {kind, code, os_error_text(code)};
}

IoError io_error(const std::error_code& code) {
  // In both categories the value is an errno number here; a value from another category would get
  // an unrelated system message, so only its own text is kept.
  if (code.category() == std::system_category() || code.category() == std::generic_category())
    return os_error(code.value());
  return {IoErrorKind::Other, 0, code.message()};
}

std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& file) {
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(os_error(errno));
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    // Opening a folder read-only succeeds, so its error appears only at this first read.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return std::unexpected(os_error(err));
    }
  }
  ::close(fd);
  return out;
}

}  // namespace corvalen::store
