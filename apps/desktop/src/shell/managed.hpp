#pragma once
// The only application-wide state object: open managed connections by id.
// Start-up creates it empty; the managed-connection commands fill it.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace corvalen::desktop {

struct ManagedConnection {
  std::string server;
};

struct Managed {
  std::mutex mutex;
  std::map<std::uint64_t, ManagedConnection> connections;  // guarded by mutex
  std::uint64_t next_id = 0;                               // guarded by mutex
};

}  // namespace corvalen::desktop
