#pragma once

// The schema of a workspace's messaging database: four numbered migrations, each
// one SQL batch, applied by the migration runner in this order.

#include <span>
#include <string_view>

#include "corvalen/db/migrations.hpp"

namespace corvalen::messaging {

inline constexpr std::size_t kMigrationCount = 4;

// 1 "baseline", 2 "message_fts", 3 "message_reply", 4 "channels_model".
std::span<const db::Migration> messaging_migrations();

// The batch of migration 1. Every statement is "IF NOT EXISTS", so each open runs
// it again without changing a migrated database.
extern const std::string_view kBaselineSql;
extern const std::string_view kMessageFtsSql;
extern const std::string_view kMessageReplySql;
extern const std::string_view kChannelsModelSql;

}  // namespace corvalen::messaging
