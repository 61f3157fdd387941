#include "forms/qel_menu.h"

void QelMenu::add_path(const std::string& path) {
  if (path.empty() || path.back() != '-') {
    add(path.c_str());
    paths.push_back(path);
    return;
  }
  const std::string prefix = path.substr(0, path.size() - 1);
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    if (it->compare(0, prefix.size(), prefix) != 0) continue;
    // The child of prefix on the way to that entry: the item itself, or the submenu
    // title that holds it.
    const size_t end = it->find('/', prefix.size());
    const std::string child = prefix + it->substr(prefix.size(), end - prefix.size());
    const int index = find_index(child.c_str());
    if (index >= 0) mode(index, mode(index) | FL_MENU_DIVIDER);
    return;
  }
}

std::string QelMenu::picked_path() const {
  char buffer[512];
  if (item_pathname(buffer, sizeof buffer) != 0) return "";
  return buffer;
}
