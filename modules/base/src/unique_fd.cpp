/*
 * Closes owned descriptors and opens files, trying again when a signal interrupts the open.
 */
#include "corvalen/base/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace corvalen::base {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) {
    // Closing may change errno, which a caller may still want to read.
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

int UniqueFd::close() {
  // Ownership is given up before the result is known, so a failed close is not repeated.
  return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1));
}

UniqueFd open_retrying(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

}  // namespace corvalen::base
