// The notification-area icon on a real desktop: a private Xvfb with a window manager
// (openbox) and a real tray host (trayer). The icon docks, a click opens the menu,
// choosing an item reaches the handler with its id, a double click asks for the window,
// a restarted host gets the icon again; notifications reach a listener of the test's
// own on a private session bus. Pointer and keys are sent with XTest from a second
// thread on its own connection while the main thread runs FLTK's loop.
// The test framework first: Xlib's macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_driver.h"
#include "app/session_children.h"
#include "app/tray.h"
#include "platform/process.h"
#include "support/build_language.h"
#include "support/temp_folder.h"
#include "ui/x_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace desk;

std::string shot_path(const std::string& name) {
  const std::string folder = std::string(TIDEWELL_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  return folder + "/" + name + "_" + rv::texts().lang + ".png";
}

// The menu the program would show during a run: rows in their states, one that failed.
std::vector<rv::TrayItem> sample_menu() {
  std::vector<rv::Row> rows(5);
  rows[0].name = "oculta";
  rows[0].marked = false;
  rows[1].name = "tampoco";
  rows[1].marked = false;
  rows[2].name = "tienda";
  rows[2].state = rv::saved;
  rows[2].stored_at = 1800000000 - 600;
  rows[3].name = "R&D @lab";
  rows[3].state = rv::failed;
  rows[3].message = "El panel no acepta el token: puede estar mal escrito, haber caducado o "
                    "faltarle la verificación en dos pasos";
  rows[4].name = "ventas";
  rows[4].server_id = 2;
  rows[4].odoo_version = "oficina";
  rows[4].state = rv::downloading;
  rows[4].download_total = 100;
  rows[4].download_done = 42;
  return rv::tray_menu(rows, true, 2, 3, 1800000000 + 3600, 1800000000 - 600, 1800000000);
}

class TrayIcon : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    XInitThreads();  // the driver thread has a connection of its own
    x_ = new uitest::PrivateX;
    ASSERT_TRUE(x_->ok());
    setenv("DISPLAY", x_->name().c_str(), 1);
    home_ = new TempFolder("trayhome");
    const std::string ready = home_->path() + "/wm-ready";
    wm_ = new Background(openbox_argv(ready), {"HOME=" + home_->path()});
    Display* d = x_->display();
    ASSERT_TRUE(window_manager_up(d, ready, 20));
    fl_open_display();
  }
  static void TearDownTestSuite() {
    rv::tray_remove();
    delete host_;
    delete wm_;
    delete home_;
    if (fl_display) XCloseDisplay(fl_display);
    fl_display = nullptr;
    delete x_;
  }

  void SetUp() override {
    ASSERT_TRUE(x_->ok());
    d_ = XOpenDisplay(x_->name().c_str());
    ASSERT_NE(d_, nullptr);
    chosen_.clear();
    rv::tray_handler = [this](int id) { chosen_.push_back(id); };
  }
  void TearDown() override {
    rv::tray_handler = nullptr;
    if (d_) XCloseDisplay(d_);
  }

  static void start_host() {
    delete host_;
    host_ = new Background({"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                            "request", "--height", "32", "--SetDockType", "true",
                            "--transparent", "false"},
                           {"HOME=" + home_->path()});
  }

  Window icon() const { return rv::tray().window ? fl_xid(rv::tray().window) : 0; }

  // Docked: inside the host's window, mapped, at a size an icon can be seen at.
  bool docked() {
    const Place p = place(d_, icon());
    return p.exists && p.parent != DefaultRootWindow(d_) && p.viewable && p.w >= 16 &&
           p.h >= 16;
  }

  void ensure_docked() {
    if (!host_) start_host();
    ASSERT_TRUE(wait_for([this] { return tray_owner(d_) != 0; }, 20));
    if (!rv::tray().window) rv::tray_create();
    const bool ok = pump_until([this] { return docked(); }, 20);
    const Place p = place(d_, icon());
    ASSERT_TRUE(ok) << "parent " << p.parent << " root " << DefaultRootWindow(d_) << " viewable "
                    << p.viewable << " " << p.w << "x" << p.h << " parent viewable " << place(d_, p.parent).viewable;
    ASSERT_TRUE(rv::tray_shown());
  }

  // Runs `drive` on a thread of its own while FLTK's loop runs here, until it ends.
  void drive(const std::function<void(Display*)>& steps) {
    std::atomic<bool> over{false};
    std::thread t([&] {
      Display* own = XOpenDisplay(x_->name().c_str());
      steps(own);
      XCloseDisplay(own);
      over = true;
    });
    pump_until([&] { return over.load(); }, 60);
    t.join();
    pump_until([] { return false; }, 0.2);  // commands arrive from the loop
  }

  // The icon's middle on the root window.
  void pointer_on_icon(Display* d) {
    const Place p = place(d, icon());
    pointer_to(d, p.x + p.w / 2, p.y + p.h / 2);
  }

  // Clicks the icon until its menu opens (at most three tries, each after the icon has
  // stayed put for a moment): a tray host still laying out its icons, or a loaded
  // machine, can lose a click. The tries lie seconds apart, never a double click.
  Place open_menu(Display* d, int button) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Place last = place(d, icon());
      wait_for(
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const Place now = place(d, icon());
            const bool still = now.x == last.x && now.y == last.y && now.w == last.w;
            last = now;
            return still;
          },
          5);
      pointer_on_icon(d);
      click(d, button);
      const Place menu = wait_menu(d, icon(), 8);
      if (menu.h > 0) return menu;
    }
    return Place();
  }

  static Place wait_menu(Display* d, Window icon, double seconds) {
    Place found;
    wait_for(
        [&] {
          const std::vector<Place> shown = popups(d, icon);
          for (const Place& p : shown)
            if (p.h > found.h) found = p;
          return !shown.empty();
        },
        seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // drawn
    return found;
  }

  static uitest::PrivateX* x_;
  static TempFolder* home_;
  static Background* wm_;
  static Background* host_;
  Display* d_ = nullptr;
  std::vector<int> chosen_;
};

uitest::PrivateX* TrayIcon::x_ = nullptr;
TempFolder* TrayIcon::home_ = nullptr;
Background* TrayIcon::wm_ = nullptr;
Background* TrayIcon::host_ = nullptr;

TEST_F(TrayIcon, WithoutAHostThereIsNoIconUntilOneAppears) {
  ASSERT_EQ(tray_owner(d_), 0u);
  EXPECT_FALSE(rv::tray_create());
  EXPECT_FALSE(rv::tray_shown());
  // The window waits unmapped: never a stray window on the desktop.
  ASSERT_NE(icon(), 0u);
  pump_until([] { return false; }, 0.3);
  EXPECT_FALSE(place(d_, icon()).viewable);

  start_host();
  EXPECT_TRUE(pump_until([this] { return docked() && rv::tray_shown(); }, 20));
  const Place p = place(d_, icon());
  EXPECT_GE(p.w, 16);
  EXPECT_LE(p.w, 64);
  // A second create keeps the one icon.
  const Window first = icon();
  EXPECT_TRUE(rv::tray_create());
  EXPECT_EQ(icon(), first);
}

TEST_F(TrayIcon, RightClickOpensTheMenuAndAChoiceReachesTheHandler) {
  ensure_docked();
  rv::tray_set_menu(sample_menu());
  rv::tray_set_tip(es_en("Respaldos de Vantory\nConectado", "Vantory Backups\nConnected"));
  Place menu;
  drive([&](Display* d) {
    pointer_on_icon(d);
    ASSERT_TRUE(uitest::grab_png(d, shot_path("tray_docked")));
    menu = open_menu(d, 3);
    if (menu.h == 0) return;
    // Down to the first row, into its submenu, and take "Bajar ahora".
    key(d, XK_Down);
    key(d, XK_Right);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(uitest::grab_png(d, shot_path("tray_menu")));
    key(d, XK_Return);
  });
  ASSERT_GT(menu.h, 0) << "no menu opened";
  EXPECT_EQ(chosen_, std::vector<int>{1002});  // "tienda" is row 2 of the rows

  // The failed row's submenu: its two commands and the message, cut and greyed.
  chosen_.clear();
  drive([&](Display* d) {
    if (open_menu(d, 3).h == 0) return;
    key(d, XK_Down);
    key(d, XK_Down);
    key(d, XK_Right);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(uitest::grab_png(d, shot_path("tray_menu_failed_row")));
    key(d, XK_Escape);
    wait_for([&] { return popups(d, icon()).empty(); }, 20);
  });
  EXPECT_TRUE(chosen_.empty());

  // A real click on the last item of the menu: "Salir".
  chosen_.clear();
  drive([&](Display* d) {
    const Place m = open_menu(d, 3);
    if (m.h == 0) return;
    pointer_to(d, m.x + m.w / 2, m.y + m.h - 8);
    ASSERT_TRUE(uitest::grab_png(d, shot_path("tray_menu_salir")));
    click(d, 1);
  });
  EXPECT_EQ(chosen_, std::vector<int>{rv::tray_quit});
}

TEST_F(TrayIcon, LeftClickOpensTheMenuDoubleClickAsksForTheWindow) {
  ensure_docked();
  rv::tray_set_menu(rv::tray_menu({}, false, 0, 0, 0, 0, 1000));
  bool opened = false;
  drive([&](Display* d) {
    opened = open_menu(d, 1).h > 0;
    key(d, XK_Escape);  // closes it, choosing nothing
    wait_for([&] { return popups(d, icon()).empty(); }, 20);
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(chosen_.empty());

  bool menu_after_double = true;
  drive([&](Display* d) {
    pointer_on_icon(d);
    click(d, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    click(d, 1);
    menu_after_double = wait_menu(d, icon(), 1.0).h > 0;
    if (menu_after_double) key(d, XK_Escape);
  });
  EXPECT_FALSE(menu_after_double);
  EXPECT_EQ(chosen_, std::vector<int>{rv::tray_open_window});
}

TEST_F(TrayIcon, HoveringShowsTheTooltip) {
  ensure_docked();
  rv::tray_set_tip(std::string(200, 'x'));
  EXPECT_EQ(rv::tray().tip, std::string(127, 'x'));
  rv::tray_set_tip(es_en("Respaldos de Vantory\nConectado: 3 instancias",
                         "Vantory Backups\nConnected: 3 instances"));
  bool shown = false;
  drive([&](Display* d) {
    pointer_to(d, 10, 10);
    pointer_on_icon(d);
    shown = wait_menu(d, icon(), 20).h > 0;
    ASSERT_TRUE(uitest::grab_png(d, shot_path("tray_tooltip")));
    pointer_to(d, 10, 10);
    wait_for([&] { return popups(d, icon()).empty(); }, 20);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(chosen_.empty());
}

// The status changes while the tooltip is up: the tooltip shows the new text (FLTK's
// tooltip is moved to it, never left on a freed one), and an unchanged text leaves it be.
TEST_F(TrayIcon, ANewTipWhileTheTooltipIsUpShowsInIt) {
  ensure_docked();
  rv::tray_set_tip("Respaldos de Vantory\nuno");
  Place first;
  drive([&](Display* d) {
    pointer_to(d, 10, 10);
    pointer_on_icon(d);
    first = wait_menu(d, icon(), 20);
  });
  ASSERT_GT(first.w, 0) << "no tooltip";
  const std::string wide = "Respaldos de Vantory\n" + std::string(90, 'w');
  for (int i = 0; i < 5; ++i) rv::tray_set_tip(wide);  // once a second, the same text
  bool widened = false;
  drive([&](Display* d) {
    widened = wait_for(
        [&] {
          for (const Place& p : popups(d, icon()))
            if (p.w > first.w + 100) return true;
          return false;
        },
        20);
    ASSERT_TRUE(uitest::grab_png(d, shot_path("tray_tooltip_changed")));
    pointer_to(d, 10, 10);
    wait_for([&] { return popups(d, icon()).empty(); }, 20);
  });
  EXPECT_TRUE(widened);
  EXPECT_EQ(rv::tray().tip, wide);
}

TEST_F(TrayIcon, ARestartedHostGetsTheIconAgain) {
  ensure_docked();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host_->stop();
    // The icon is handed back to the root window: it is hidden, not left as a window.
    EXPECT_TRUE(pump_until([this] { return !rv::tray_shown(); }, 10));
    EXPECT_TRUE(pump_until(
        [this] {
          const Place p = place(d_, icon());
          return p.parent == DefaultRootWindow(d_) && !p.viewable;
        },
        10));
    rv::tray_set_tip("ignored while hidden");
    EXPECT_NE(rv::tray().tip, "ignored while hidden");
    start_host();
    EXPECT_TRUE(pump_until([this] { return docked() && rv::tray_shown(); }, 20));
  }
}

using Bus = desk::NotifyListener;

TEST_F(TrayIcon, NotificationsReachTheSessionsService) {
  ensure_docked();
  Bus bus;
  ASSERT_FALSE(bus.address().empty());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

  // Nobody owns the service's name yet: nothing shows and nothing waits.
  auto start = Clock::now();
  rv::tray_notify("Respaldos de Vantory", "nadie escucha");
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);

  ASSERT_TRUE(bus.listen());
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += i % 10 == 9 ? "é" : "x";
  rv::tray_notify(std::string(70, 't'), long_text);
  const std::vector<std::string> got = bus.next_notify(5);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], es_en("Respaldos de Vantory", "Vantory Backups"));
  EXPECT_EQ(got[2], std::string(63, 't'));
  EXPECT_EQ(got[3], rv::fit_utf16(long_text, 255));
  EXPECT_EQ(rv::fit_utf16(long_text, 255).size(), 255u + 25u);  // é takes two bytes

  // Bytes that are not UTF-8 arrive replaced, and the program goes on.
  rv::tray_notify("Fin", "archivo \xff\xfe.zip");
  const std::vector<std::string> odd = bus.next_notify(5);
  ASSERT_EQ(odd.size(), 4u);
  EXPECT_EQ(odd[3], "archivo \xEF\xBF\xBD\xEF\xBF\xBD.zip");

  // A bus that is not there: nothing, at once.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  start = Clock::now();
  rv::tray_notify("Fin", "sin bus");
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(TrayIcon, RemovingTheIconTakesItOutOfTheTray) {
  ensure_docked();
  const Window gone = icon();
  rv::tray_remove();
  EXPECT_FALSE(rv::tray_shown());
  EXPECT_EQ(rv::tray().window, nullptr);
  pump_until([] { return false; }, 0.3);
  EXPECT_FALSE(place(d_, gone).exists);
  rv::tray_remove();  // twice is harmless
}

}  // namespace

