/*
 * Both openers hand the path to the desktop, but only open_folder makes missing folders first.
 */
#include "app/shell_open.h"

#include "engine/store/files.h"
#include "platform/desktop.h"

namespace rv {

void open_folder(const std::string& path) {
  create_folders(path);
  platform::desktop_open(path);
}

void shell_open(const std::string& path) { platform::desktop_open(path); }

}  // namespace rv
