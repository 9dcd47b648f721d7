#include <corvalen/base/io.hpp>
#include <corvalen/protocol/unicode.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/process_table.hpp"

namespace corvalen::desktop::platform {
namespace {

bool ends_with_exe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

std::string read_file(const std::filesystem::path& path) {
  // A process may end while we read its files, and a read from a file of a
  // process that is gone fails: that counts as nothing to read.
  return base::read_whole_file(path).value_or(std::string{});
}

class ProcProcessTable final : public ProcessTable {
 public:
  void refresh() override {
    std::map<long, std::string> now;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string id = entry.path().filename().string();
      if (id.empty() || !std::all_of(id.begin(), id.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        continue;
      }
      const long pid = std::stol(id);
      // Names are read afresh: a process that runs another program (exec)
      // takes that program's name under the same id.
      const std::string cmdline = read_file(entry.path() / "cmdline");
      std::string comm = read_file(entry.path() / "comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      if (cmdline.empty() && comm.empty()) continue;  // ended while we looked
      now.emplace(pid, process_name(std::string_view(cmdline.c_str()), comm));
    }
    names_ = std::move(now);
  }

  std::vector<std::string> names() const override {
    std::vector<std::string> out;
    out.reserve(names_.size());
    for (const auto& [pid, name] : names_) out.push_back(name);
    return out;
  }

 private:
  std::map<long, std::string> names_;
};

}  // namespace

std::string process_name(std::string_view argv0, std::string_view comm) {
  const auto cut = argv0.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? argv0 : argv0.substr(cut + 1);
  return protocol::to_valid_utf8(ends_with_exe(base) ? base : comm);
}

std::unique_ptr<ProcessTable> make_proc_process_table() {
  return std::make_unique<ProcProcessTable>();
}

}  // namespace corvalen::desktop::platform
