#include "corvalen/messaging/older_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "corvalen/json/json.hpp"
#include "corvalen/messaging/rows.hpp"

namespace corvalen::messaging {

namespace {

// Plain reads: a stream would throw on a folder, which opens but cannot be read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

template <class Record>
std::optional<std::vector<Record>> read_older_chat_file(const std::filesystem::path& path) {
  auto text = read_file_bytes(path);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto records = json::from_text<std::vector<Record>>(*text);
  if (!records) return std::nullopt;
  return std::move(*records);
}

template std::optional<std::vector<protocol::ChannelInfo>> read_older_chat_file(
    const std::filesystem::path&);
template std::optional<std::vector<protocol::MessageInfo>> read_older_chat_file(
    const std::filesystem::path&);
template std::optional<std::vector<protocol::ChannelRead>> read_older_chat_file(
    const std::filesystem::path&);

}  // namespace corvalen::messaging
