#pragma once
// Opening a local file with the user's default program for its type, without
// a shell. Any thread may use it.
#include <filesystem>

#include <corvalen/base/error.hpp>

namespace corvalen::desktop::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // The error's message is the system's own text.
  virtual Result<void> open_with_default_handler(const std::filesystem::path& file) = 0;
};

}  // namespace corvalen::desktop::platform
