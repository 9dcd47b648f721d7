#include "corvalen/protocol/snapshot.hpp"

namespace corvalen::protocol {

namespace {

// Every failure of the argument reaches the page in the command layer's form.
std::unexpected<Error> rejected(std::string_view message) {
  return fail(ErrorCode::Invalid, "invalid args `snapshot` for command `bridge_publish_state`: " +
                                      std::string(message));
}

}  // namespace

Result<OpsSnapshot> read_snapshot_argument(const json::Value& args) {
  // find() gives null for an absent key and for arguments that are no object.
  const json::Value* snapshot = args.find("snapshot");
  if (snapshot == nullptr)
    return rejected("command bridge_publish_state missing required key snapshot");
  auto read = json::from_value<OpsSnapshot>(*snapshot);
  if (!read) return rejected(read.error().message);
  return std::move(*read);
}

Result<OpsSnapshot> read_snapshot_argument(std::span<const std::uint8_t>) {
  return rejected(
      "command bridge_publish_state expected a value for key snapshot but the IPC call used a "
      "bytes payload");
}

OpsSnapshot clone_ops_snapshot(const OpsSnapshot& snapshot) {
  // Every record owns its texts and lists by value, so a copy shares nothing.
  return snapshot;
}

}  // namespace corvalen::protocol
