#pragma once
// The system's file chooser for opening and for saving files.
#include <functional>
#include <string>
#include <vector>

namespace corvalen::desktop::platform {

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> patterns;  // shell-style globs such as "*.[pP][nN][gG]"
};

struct FileDialogRequest {
  std::string parent;  // label of the window the chooser belongs to
  bool multiple = false;
  std::vector<FileDialogFilter> filters;
};

struct FileSaveRequest {
  std::string parent;          // label of the window the chooser belongs to
  std::string suggested_name;  // file name offered in the name field
  bool in_downloads = false;   // opens in the user's download folder
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // Shows the chooser without blocking; `done` runs once, on the event loop,
  // with the chosen paths (none when the user cancelled).
  virtual void open(const FileDialogRequest& request,
                    std::function<void(std::vector<std::string> paths)> done) = 0;
  // The chooser for a file to write: `done` runs once with the absolute path
  // the user confirmed (overwriting asks first), or empty when cancelled.
  virtual void save(const FileSaveRequest& request, std::function<void(std::string path)> done) = 0;
};

}  // namespace corvalen::desktop::platform
