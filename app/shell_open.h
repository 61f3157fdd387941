// Opening a folder or a file with the desktop's own program for it. Failures are
// silent: the desktop may have nothing to open it with.
#pragma once

#include <string>

namespace rv {

// Creates the folder with its missing parents, then opens it.
void open_folder(const std::string& path);
// Opens the file or folder; creates nothing.
void shell_open(const std::string& path);

}  // namespace rv
