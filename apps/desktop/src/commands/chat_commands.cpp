/*
 * Carries out the pages' chat commands by turning the workspace folder into the path the messaging
 * store expects and calling one store operation for each. Every body joins the folder with one of
 * three fixed names, and ids of authors and reacting users come from the host's local profile, not
 * from the page. The command table lists all of them as disk commands, so they run one after
 * another on the host's command thread, and a send followed by a page read is carried out in that
 * order.
 */
#include "commands/chat_commands.hpp"

#include <corvalen/messaging/channels.hpp>
#include <corvalen/messaging/messages.hpp>
#include <corvalen/messaging/reactions.hpp>
#include <corvalen/messaging/search.hpp>
#include <corvalen/store/workspace_file.hpp>

namespace corvalen::desktop::commands {

namespace {

// The store finds the workspace's database by a file inside the workspace
// folder; each kind of operation names the older chat file it used to keep.
constexpr std::string_view kChannelsFile = "channels.json";
// Shared by paging, sending, editing, deleting, searching and reactions, so a change here moves
// all of them together.
constexpr std::string_view kMessagesFile = "messages.json";
// Only mark_read goes by this name; the channel summaries are asked for through the channels name
// instead.
constexpr std::string_view kReadsFile = "reads.json";

}  // namespace

Result<std::vector<protocol::ChannelInfo>> get_channels(const WorkspaceDir& workspace) {
  return messaging::list_channels(workspace.path / kChannelsFile);
}

// Works in two steps, because a channel is stored with the id of its workspace. The workspace
// record is loaded first, or created when there is none yet, and a failure there returns before
// any channel is written.
Result<protocol::ChannelInfo> create_channel(std::string name, const WorkspaceDir& workspace) {
  // The record's path is built from state_dir, while the chat paths are built from workspace.path;
  // the two fields are not interchangeable.
  const auto info =
      store::load_or_create_workspace(store::workspace_json_path(workspace.state_dir));
  // The workspace store has its own error type, so the error is rebuilt here: the code is kept and
  // the message is the store's wording for it, which becomes the page's rejection text.
  if (!info) return fail(info.error().code, store::workspace_error_message(info.error()));
  return messaging::create_stored_channel(workspace.path / kChannelsFile, info->id, name);
}

Result<messaging::MessagePage> get_messages(std::string channel_id,
                                            std::optional<std::uint64_t> limit,
                                            std::optional<std::string> before,
                                            const WorkspaceDir& workspace) {
  // Only an absent limit becomes 50. A given one is passed on unchanged, so 200 stays 200 and 0
  // stays 0. An absent `before` also stays absent, and the store decides where such a page begins.
  return messaging::page_messages(workspace.path / kMessagesFile, channel_id, limit.value_or(50),
                                  before);
}

Result<protocol::MessageInfo> send_message(
    std::string channel_id, std::string body,
    std::optional<std::vector<protocol::Attachment>> attachments, const LocalProfile& author,
    const WorkspaceDir& workspace) {
  // The author's id is taken from the profile the host supplies, so the page has no argument with
  // which to name another author. A missing attachment list becomes an empty one, so the store
  // sees no difference between the two.
  return messaging::send_stored_message(workspace.path / kMessagesFile, channel_id,
                                        author.profile.id, body,
                                        attachments.value_or(std::vector<protocol::Attachment>{}));
}

Result<protocol::MessageInfo> edit_message(std::string message_id, std::string body,
                                           const WorkspaceDir& workspace) {
  // The message is picked by its id alone; the page does not name the channel.
  return messaging::edit_stored_message(workspace.path / kMessagesFile, message_id, body);
}

Result<messaging::MessageListJson> delete_message(std::string message_id,
                                                  const WorkspaceDir& workspace) {
  // Besides the messages path, the store is given the workspace folder itself here. The answer is
  // a list already written as JSON text, which the dispatcher can hand to the page without
  // serialising it again.
  return messaging::delete_stored_message_json(workspace.path / kMessagesFile, workspace.path,
                                               message_id);
}

Result<std::vector<protocol::MessageInfo>> search_messages(std::string query,
                                                           std::optional<std::string> channel_id,
                                                           std::optional<bool> has_attachment,
                                                           const WorkspaceDir& workspace) {
  // Both filters stay optional all the way to the store, so an absent has_attachment remains
  // distinct from false. Defaulting it here would merge "not asked" with "without attachments".
  return messaging::search_stored_messages(workspace.path / kMessagesFile, query, channel_id,
                                           has_attachment);
}

Result<protocol::MessageInfo> toggle_reaction(std::string message_id, std::string emoji,
                                              const LocalProfile& user,
                                              const WorkspaceDir& workspace) {
  // The page sends only the message and the emoji, not whether to add or remove: the store settles
  // that, using the local profile's id as the reacting user.
  return messaging::toggle_stored_reaction(workspace.path / kMessagesFile, message_id,
                                           user.profile.id, emoji);
}

Result<protocol::ChannelRead> mark_read(std::string channel_id, const WorkspaceDir& workspace) {
  // The page names only the channel. No time or message id is passed, so how far the mark reaches
  // is settled by the store.
  return messaging::mark_channel_read(workspace.path / kReadsFile, channel_id);
}

Result<std::vector<messaging::ChannelSummary>> get_channel_summaries(
    const WorkspaceDir& workspace) {
  // One path is enough, although a summary is not a plain channel record: the name serves to find
  // the workspace's database, not to limit what is read from it.
  return messaging::channel_summaries(workspace.path / kChannelsFile);
}

}  // namespace corvalen::desktop::commands
