#pragma once

// The one local workspace of a state directory, kept in workspace.json. Its id
// names the folder that holds the workspace's chat database and attachments.

#include <string>
#include <string_view>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

inline constexpr std::string_view kDefaultWorkspaceName = "My Workspace";
inline constexpr std::string_view kDefaultWorkspaceIcon = "\xF0\x9F\x90\x86";  // U+1F406

struct WorkspaceInfo {
  std::string id;  // "wks_" identifier, fixed for the life of the file
  std::string name;
  std::string icon;        // normally one emoji
  std::string created_at;  // RFC 3339

  friend bool operator==(const WorkspaceInfo&, const WorkspaceInfo&) = default;
};

// A new workspace with this name (taken as it is), the default icon and the
// current time.
WorkspaceInfo new_workspace(std::string name);

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Record<corvalen::protocol::WorkspaceInfo> {
  using T = corvalen::protocol::WorkspaceInfo;
  static constexpr std::string_view name = "WorkspaceInfo";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("icon", &T::icon),
      required("createdAt", &T::created_at),
  };
};
