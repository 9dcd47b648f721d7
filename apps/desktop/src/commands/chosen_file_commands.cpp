#include "commands/chosen_file_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <corvalen/base/io.hpp>
#include <corvalen/base/unique_fd.hpp>
#include <corvalen/base/utf8.hpp>

namespace corvalen::desktop::commands {

Result<std::string> read_chosen_file(HostState& state, std::string path) {
  if (!state.chosen_files().contains(path))
    return fail(ErrorCode::Unauthorized, "only a file picked in the file chooser can be read");
  // Without O_NONBLOCK a FIFO in the file's place would hold the command
  // thread until a writer came.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::unexpected(base::os_error(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(base::os_error(errno));
  if (!S_ISREG(info.st_mode)) return fail(ErrorCode::Invalid, "source is not a file");
  constexpr auto kLimit = kChosenFileMaxBytes;
  const auto too_large = [] { return fail(ErrorCode::Invalid, "the file is larger than 2 MiB"); };
  if (static_cast<std::uint64_t>(info.st_size) > kLimit) return too_large();
  // The size may change while it is read: never more than the limit is taken.
  std::string text;
  text.resize(kLimit + 1);
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(base::os_error(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kLimit) return too_large();
  text.resize(filled);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (!base::is_valid_utf8(text)) return fail(ErrorCode::Invalid, "the file is not UTF-8 text");
  return text;
}

}  // namespace corvalen::desktop::commands
