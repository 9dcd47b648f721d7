#include "commands/chat_commands.hpp"

#include <type_traits>

#include <corvalen/messaging/channels.hpp>
#include <corvalen/messaging/messages.hpp>
#include <corvalen/messaging/reactions.hpp>
#include <corvalen/messaging/search.hpp>
#include <corvalen/store/profile_store.hpp>
#include <corvalen/store/state_dir.hpp>
#include <corvalen/store/workspace_file.hpp>

namespace corvalen::desktop::commands {

namespace {

// The store finds the workspace's database by a file inside the workspace
// folder; each kind of operation names the older chat file it used to keep.
constexpr std::string_view kChannelsFile = "channels.json";
constexpr std::string_view kMessagesFile = "messages.json";
constexpr std::string_view kReadsFile = "reads.json";

template <class T>
struct Unwrapped {
  using type = T;
};
template <class T>
struct Unwrapped<Result<T>> {
  using type = T;
};

// Runs a store operation on the workspace's file of this name, or answers
// why the workspace could not be found. Operations that never fail and those
// that fail with a text both fit.
template <class Operation>
auto in_workspace(std::string_view file, Operation&& operation)
    -> Result<typename Unwrapped<std::invoke_result_t<Operation&, std::filesystem::path>>::type> {
  auto folder = store::workspace_dir();
  if (!folder) return std::unexpected(std::move(folder.error()));
  return operation(*folder / file);
}

}  // namespace

Result<std::vector<protocol::ChannelInfo>> get_channels() {
  return in_workspace(kChannelsFile, messaging::list_channels);
}

Result<protocol::ChannelInfo> create_channel(std::string name) {
  const auto state_dir = store::resolve_state_dir();
  if (!state_dir) return std::unexpected(state_dir.error());
  const auto workspace = store::load_or_create_workspace(store::workspace_json_path(*state_dir));
  if (!workspace)
    return fail(workspace.error().code, store::workspace_error_message(workspace.error()));
  return in_workspace(kChannelsFile, [&](const std::filesystem::path& path) {
    return messaging::create_stored_channel(path, workspace->id, name);
  });
}

Result<messaging::MessagePage> get_messages(std::string channel_id,
                                            std::optional<std::uint64_t> limit,
                                            std::optional<std::string> before) {
  return in_workspace(kMessagesFile, [&](const std::filesystem::path& path) {
    return messaging::page_messages(path, channel_id, limit.value_or(50), before);
  });
}

Result<protocol::MessageInfo> send_message(
    std::string channel_id, std::string body,
    std::optional<std::vector<protocol::Attachment>> attachments) {
  const auto author = store::load_local_profile();
  if (!author) return std::unexpected(author.error());
  return in_workspace(kMessagesFile, [&](const std::filesystem::path& path) {
    return messaging::send_stored_message(
        path, channel_id, author->id, body,
        attachments.value_or(std::vector<protocol::Attachment>{}));
  });
}

Result<protocol::MessageInfo> edit_message(std::string message_id, std::string body) {
  return in_workspace(kMessagesFile, [&](const std::filesystem::path& path) {
    return messaging::edit_stored_message(path, message_id, body);
  });
}

Result<std::vector<protocol::MessageInfo>> delete_message(std::string message_id) {
  return in_workspace(kMessagesFile, [&](const std::filesystem::path& path) {
    return messaging::delete_stored_message(path, path.parent_path(), message_id);
  });
}

Result<std::vector<protocol::MessageInfo>> search_messages(std::string query,
                                                           std::optional<std::string> channel_id,
                                                           std::optional<bool> has_attachment) {
  return in_workspace(kMessagesFile, [&](const std::filesystem::path& path) {
    return messaging::search_stored_messages(path, query, channel_id, has_attachment);
  });
}

Result<protocol::MessageInfo> toggle_reaction(std::string message_id, std::string emoji) {
  const auto user = store::load_local_profile();
  if (!user) return std::unexpected(user.error());
  return in_workspace(kMessagesFile, [&](const std::filesystem::path& path) {
    return messaging::toggle_stored_reaction(path, message_id, user->id, emoji);
  });
}

Result<protocol::ChannelRead> mark_read(std::string channel_id) {
  return in_workspace(kReadsFile, [&](const std::filesystem::path& path) {
    return messaging::mark_channel_read(path, channel_id);
  });
}

Result<std::vector<messaging::ChannelSummary>> get_channel_summaries() {
  return in_workspace(kChannelsFile, messaging::channel_summaries);
}

}  // namespace corvalen::desktop::commands
