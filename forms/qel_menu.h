// The menu bar, fed with item paths such as "Archivo/Salir".
#pragma once

#include <FL/Fl_Menu_Bar.H>

#include <string>
#include <vector>

class QelMenu : public Fl_Menu_Bar {
 public:
  QelMenu(int x, int y, int w, int h, const char* label = nullptr)
      : Fl_Menu_Bar(x, y, w, h, label) {}
  ~QelMenu() override {}

  // Adds the item; a path ending in '-' ("Archivo/-") adds none but draws a line after
  // the item most recently added under the same parent.
  void add_path(const std::string& path);
  // The full path of the item picked last; empty when there is none.
  std::string picked_path() const;

  // Every path given to add_path but the divider paths, in call order.
  std::vector<std::string> paths;
};
