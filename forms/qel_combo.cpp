/*
 * Fills a choice list from plain texts and selects an item by its label.
 */
#include "forms/qel_widgets.h"

#include <cstring>

void QelCombo::set_items(std::vector<std::string> texts) {
  clear();
  for (const std::string& text : texts) {
    std::string escaped;
    for (char c : text) {
      // Unescaped, "a/b" would become a submenu "a" holding "b".
      if (c == '&' || c == '/' || c == '\\' || c == '_') escaped += '\\';
      escaped += c;
    }
    add(escaped.c_str());
  }
  value(-1);
}

void QelCombo::select_text(const std::string& text) {
  const Fl_Menu_Item* items = menu();
  if (!items) return;
  for (int i = 0; i < size(); ++i) {
    const char* label = items[i].label();
    // size() also counts the menu's terminator, whose label is null.
    if (label && std::strlen(label) == text.size() && text.compare(label) == 0) {
      value(i);
      return;
    }
  }
}
