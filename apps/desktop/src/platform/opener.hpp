#pragma once
// Hands files and addresses to the programs the user chose for them, without
// a shell in between.
#include <expected>
#include <functional>
#include <string>

namespace corvalen::desktop::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a local file with its default program; `done` runs once, on the
  // event loop, with nothing or the system's reason.
  virtual void open_path(const std::string& path,
                         std::function<void(std::expected<void, std::string>)> done) = 0;
};

}  // namespace corvalen::desktop::platform
