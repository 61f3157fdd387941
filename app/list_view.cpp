#include "app/list_view.h"

#include <FL/Fl.H>

namespace rv {

ListView::ListView(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
ListView::~ListView() = default;

void ListView::draw() {}
int ListView::handle(int event) { return Fl_Widget::handle(event); }
void ListView::draw_empty(const char*, const char*) {}

void fill_frame(int, int, int, int, int, Fl_Color, Fl_Color) {}
std::string fit_text(const std::string& text, int) { return text; }

}  // namespace rv
