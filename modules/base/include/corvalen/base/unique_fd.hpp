#pragma once

// An owned file descriptor: closed by its owner, exactly once, on every path.

#include <utility>

namespace corvalen::base {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held (if any) and takes `fd`. errno is kept, so a
  // caller can still report the failure that led here.
  void reset(int fd = -1);
  // Closes now and returns close's result (0, or -1 with errno set), for
  // callers that must know a written file was closed cleanly.
  int close();

 private:
  int fd_ = -1;
};

// open(2), retried when a signal interrupts it; an invalid UniqueFd with errno
// set on failure.
UniqueFd open_retrying(const char* path, int flags, unsigned mode = 0);

}  // namespace corvalen::base
