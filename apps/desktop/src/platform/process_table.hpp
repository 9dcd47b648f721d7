#pragma once
// The running processes by name, kept between refreshes so that each refresh
// updates what it has.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::desktop::platform {

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // Brings the table up to date: new processes in, ended ones out.
  virtual void refresh() = 0;
  // The name of every process in the table, in the table's order (UTF-8).
  virtual std::vector<std::string> names() const = 0;
};

using ProcessTableFactory = std::function<std::unique_ptr<ProcessTable>()>;

// The name a process goes by: the file name of its first argument (cut at
// "/" and "\") when that ends in ".exe" in any case, as a Windows game run
// through a compatibility layer shows it; else the kernel's command name.
std::string process_name(std::string_view argv0, std::string_view comm);

// The processes of this system, read from /proc.
std::unique_ptr<ProcessTable> make_proc_process_table();

}  // namespace corvalen::desktop::platform
