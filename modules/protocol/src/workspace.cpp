/*
 * Builds the record for a new workspace: a fresh prefixed id, the given name, default icon and
 * current time.
 */
#include "corvalen/protocol/workspace.hpp"

#include "corvalen/protocol/identifiers.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::protocol {

WorkspaceInfo new_workspace(std::string name) {
  return {new_id(kWorkspacePrefix), std::move(name), std::string(kDefaultWorkspaceIcon),
          now_rfc3339()};
}

}  // namespace corvalen::protocol
