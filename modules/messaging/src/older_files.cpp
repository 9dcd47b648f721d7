/*
 * Reads the older chat files, which hold a JSON list of channels, messages or read marks, into
 * records. Reading loads the file and hands its text to the parser.
 */
#include "corvalen/messaging/older_files.hpp"

#include <string>

#include "corvalen/base/io.hpp"
#include "corvalen/base/utf8.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/messaging/rows.hpp"

namespace corvalen::messaging {

// Gives the complete list or nothing; a parse error does not yield a partial list.
template <class Record>
std::optional<std::vector<Record>> parse_older_chat_file(std::string_view text) {
  // The reader checks only the strings it keeps; the file must be UTF-8 throughout.
  if (!base::is_valid_utf8(text)) return std::nullopt;
  auto records = json::from_text<std::vector<Record>>(text);
  if (!records) return std::nullopt;
  return std::move(*records);
}

// An unreadable file and a malformed one both give nothing.
template <class Record>
std::optional<std::vector<Record>> read_older_chat_file(const std::filesystem::path& path) {
  auto text = base::read_whole_file(path);
  if (!text) return std::nullopt;
  return parse_older_chat_file<Record>(*text);
}

// The template bodies are visible only here, so a record type without a line below fails to link.
#define CORVALEN_OLDER_FILE_RECORD(R)                                             \
  template std::optional<std::vector<R>> parse_older_chat_file(std::string_view); \
  template std::optional<std::vector<R>> read_older_chat_file(const std::filesystem::path&);
CORVALEN_OLDER_FILE_RECORD(protocol::ChannelInfo)
CORVALEN_OLDER_FILE_RECORD(protocol::MessageInfo)
CORVALEN_OLDER_FILE_RECORD(protocol::ChannelRead)
#undef CORVALEN_OLDER_FILE_RECORD

}  // namespace corvalen::messaging
