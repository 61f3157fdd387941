#include "app/tray.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/app_icon.h"
#include "engine/text/texts.h"
#include "platform/notifications.h"
#include "platform/system_tray.h"

namespace rv {

std::function<void(int)> tray_handler;
std::function<void(bool)> tray_presence;

namespace {

// A second press within this time makes a double click; the menu of a single left
// click waits for it.
constexpr double double_click_seconds = 0.4;

void deliver(void* data) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(data));
  if (id != 0 && tray_handler) tray_handler(id);
}

// Commands reach the handler from the event loop, after the menu or the click that
// chose them is over.
void send_command(int id) {
  Fl::add_timeout(0.0, deliver, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
}

class TrayIcon : public Fl_Double_Window {
 public:
  TrayIcon() : Fl_Double_Window(-100, -100, 24, 24) {
    set_override();  // never managed by the window manager, only by the tray host
    end();
  }
  ~TrayIcon() override { Fl::remove_timeout(open_later, this); }

  // FLTK's tooltip keeps a pointer to the text it measures and draws while it is up or
  // about to come up: it is moved to the new text before the old one is freed.
  void set_tip(const std::string& text) {
    std::string old = std::move(tip_);
    tip_ = text;
    tooltip(tip_.c_str());
    if (Fl_Tooltip::current() == this) Fl_Tooltip::enter_area(this, 0, 0, w(), h(), tooltip());
  }

  // The program's own picture at the icon's size, on the tray host's background (the
  // window has no transparency of its own).
  void draw() override {
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(0, 0, w(), h());
    const int side = w() < h() ? w() : h();
    if (side < 1) return;
    if (side != side_) {
      side_ = side;
      image_.reset();
      pixels_ = app_icon_rgba(side);
      image_ = std::make_unique<Fl_RGB_Image>(pixels_.data(), side, side, 4);
    }
    image_->draw((w() - side) / 2, (h() - side) / 2);
  }

  int handle(int event) override {
    switch (event) {
      case FL_ENTER:
      case FL_MOVE:
      case FL_LEAVE:
        Fl_Double_Window::handle(event);
        return 1;  // keeps the icon the widget below the mouse, for the tooltip
      case FL_PUSH:
        if (Fl::event_button() == FL_LEFT_MOUSE && Fl::has_timeout(open_later, this)) {
          Fl::remove_timeout(open_later, this);
          second_press_ = true;
          send_command(tray_open_window);
        }
        return 1;
      case FL_RELEASE:
        if (Fl::event_button() == FL_RIGHT_MOUSE) {
          tray_show_menu();
        } else if (Fl::event_button() == FL_LEFT_MOUSE) {
          if (second_press_)
            second_press_ = false;
          else
            Fl::add_timeout(double_click_seconds, open_later, this);
        }
        return 1;
      default:
        return Fl_Double_Window::handle(event);
    }
  }

 private:
  static void open_later(void*) { tray_show_menu(); }
  bool second_press_ = false;
  std::string tip_;
  int side_ = 0;
  std::vector<unsigned char> pixels_;
  std::unique_ptr<Fl_RGB_Image> image_;  // over pixels_
};

void deliver_presence(void* data) {
  if (tray_presence) tray_presence(data != nullptr);
}

// Told from the event loop, after the tray host's event is handled.
void send_presence(bool shown) {
  Fl::add_timeout(0.0, deliver_presence, shown ? &tray() : nullptr);
}

TrayIcon* icon_window() { return static_cast<TrayIcon*>(tray().window); }

// "&" would underline the next letter and "@" start a symbol: both are doubled to
// show as themselves.
std::string plain_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&' || c == '@') out += c;
  }
  return out;
}

void add_items(const std::vector<TrayItem>& model, TrayPopup& popup) {
  long previous = -1;  // the last item of this level, which carries a divider after it
  for (const TrayItem& item : model) {
    if (item.separator) {
      if (previous >= 0) popup.items[static_cast<size_t>(previous)].flags |= FL_MENU_DIVIDER;
      continue;
    }
    popup.labels.push_back(plain_label(item.text));
    Fl_Menu_Item entry{};
    entry.text = popup.labels.back().c_str();
    entry.user_data_ = reinterpret_cast<void*>(static_cast<intptr_t>(item.id));
    if (!item.children.empty())
      entry.flags = FL_SUBMENU;
    else if (!item.enabled || item.id == 0)
      entry.flags = FL_MENU_INACTIVE;
    previous = static_cast<long>(popup.items.size());
    popup.items.push_back(entry);
    if (!item.children.empty()) {
      add_items(item.children, popup);
      popup.items.push_back(Fl_Menu_Item{});  // ends the submenu
    }
  }
}

}  // namespace

Tray& tray() {
  static Tray t;
  return t;
}

TrayPopup tray_popup(const std::vector<TrayItem>& items) {
  TrayPopup popup;
  add_items(items, popup);
  popup.items.push_back(Fl_Menu_Item{});
  return popup;
}

std::string fit_utf16(const std::string& text, size_t units) {
  size_t used = 0, i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = 1, need = 1;
    if (c >= 0xF0 && c < 0xF8) {
      len = 4;
      need = 2;  // a surrogate pair
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    if (i + len > text.size()) len = text.size() - i;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = k, need = 1;
    if (used + need > units) break;
    used += need;
    i += len;
  }
  return text.substr(0, i);
}

bool tray_create() {
  Tray& t = tray();
  if (t.window) return t.shown;
  TrayIcon* icon = new TrayIcon;
  t.window = icon;
  t.tip = fit_utf16(texts().design_title, tray_tip_units);
  icon->set_tip(t.tip);
  platform::tray_realize(icon);
  platform::tray_watch(
      icon,
      [] {
        const bool was = tray().shown;
        if (tray_add() != was) send_presence(!was);
      },
      [] {
        if (!tray().shown) return;
        tray().shown = false;
        send_presence(false);
      });
  return tray_add();
}

bool tray_shown() { return tray().window && tray().shown; }

bool tray_add() {
  Tray& t = tray();
  t.shown = t.window && platform::tray_dock(t.window);
  return t.shown;
}

void tray_set_tip(const std::string& text) {
  Tray& t = tray();
  if (!tray_shown()) return;
  std::string tip = fit_utf16(text, tray_tip_units);
  // The status refreshes every second: an unchanged tooltip is left alone.
  if (tip == t.tip) return;
  t.tip = std::move(tip);
  icon_window()->set_tip(t.tip);
}

void tray_notify(const std::string& title, const std::string& text) {
  if (!tray_shown()) return;
  platform::desktop_notify(texts().design_title, fit_utf16(title, tray_title_units),
                           fit_utf16(text, tray_text_units));
}

void tray_remove() {
  Tray& t = tray();
  t.shown = false;
  if (!t.window) return;
  platform::tray_unwatch();
  delete t.window;
  t.window = nullptr;
}

void tray_set_menu(const std::vector<TrayItem>& items) { tray().menu = items; }

void tray_show_menu() {
  Tray& t = tray();
  if (!t.window) return;
  TrayPopup popup = tray_popup(t.menu);
  if (popup.items.size() < 2) return;
  int x = 0, y = 0;
  Fl::get_mouse(x, y);
  // With the tray low on the screen the menu ends at the pointer, as notification-area
  // menus do; FLTK would start it there and push it partly off the screen's edge.
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh, x, y);
  if (y > sy + sh / 2) {
    int rows = 0;
    for (const Fl_Menu_Item* m = &popup.items[0]; m->text; m = m->next()) ++rows;
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const int height = rows * (fl_height() + 4) + 8;  // FLTK's item leading and border
    y = y - height > sy ? y - height : sy;
  }
  // FLTK reads the position relative to the window of the event in hand, which may not
  // be the icon when the menu opens after a wait.
  const Fl_Menu_Item* picked = popup.items[0].popup(x - (Fl::event_x_root() - Fl::event_x()),
                                                    y - (Fl::event_y_root() - Fl::event_y()));
  if (picked) send_command(static_cast<int>(reinterpret_cast<intptr_t>(picked->user_data())));
}

}  // namespace rv

