#pragma once

// The messaging database of a workspace: `messaging.db` in the workspace folder.
// Every store operation opens it, works on that connection on the calling thread
// and drops it before returning; opening brings the schema up to date and, once per
// database, imports the older JSON chat files of the folder.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/db/sqlite.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

using db::Connection;

inline constexpr std::string_view kDatabaseFile = "messaging.db";

// The folder of a path the command layer hands over (a file inside the workspace
// folder); "." when the path names no folder.
std::filesystem::path store_folder(const std::filesystem::path& path);

// Opens the database in the folder of `path`, creating the folder and the file as
// needed, running pending migrations and the one-time import. Fails with the
// runner's text ("sqlite: ", "io: ", "bad migration sequence: ") or SQLite's.
Result<Connection> open_messaging_db(const std::filesystem::path& path);

// One channel row or read-mark row, replacing a row with the same key.
Result<void> insert_channel_row(Connection& db, const protocol::ChannelInfo& channel);
Result<void> insert_read_mark_row(Connection& db, const protocol::ChannelRead& read);

// Writes the message row, then replaces all its reaction rows and all its
// attachment rows. The first failing statement ends it; callers run it inside
// their own transaction so that a failure leaves none of the rows.
Result<void> insert_message_rows(Connection& db, const protocol::MessageInfo& message);

// The message with its reactions and attachments, or nothing when no row has the id.
Result<std::optional<protocol::MessageInfo>> load_message(Connection& db, std::string_view id);
// A channel's messages in send order, with reactions and attachments.
Result<std::vector<protocol::MessageInfo>> load_channel_messages(Connection& db,
                                                                 std::string_view channel_id);
// Every message in send order, with reactions and attachments.
Result<std::vector<protocol::MessageInfo>> load_all_messages(Connection& db);
// The same list as the compact JSON array it writes, written a message at a time:
// at 100 000 messages the list itself cost more than the reading.
Result<std::string> all_messages_json(Connection& db);
// Fills in each message's reactions and attachments, keeping the order given.
Result<std::vector<protocol::MessageInfo>> hydrate_messages(
    Connection& db, std::vector<protocol::MessageInfo> messages);

// Whether a message whose sentAt is not a regular stamp (see send_order.hpp) was
// ever stored; listings then order the whole channel instead of walking its index.
Result<bool> has_irregular_stamps(Connection& db);

}  // namespace corvalen::messaging
