// The real executable of this build in a desktop session of the test's own: a private
// Xvfb with a window manager (openbox), a tray host (trayer) and a listener of the
// notification service on a private session bus, against the fake panel. The icon
// docks; closing the window hides it while the clock goes on (a missed run starts by
// itself); the menu shows the ticked rows and its "Respaldar ahora" runs them; each
// run's summary arrives as a notification; "Abrir la ventana…" brings the window back;
// "Salir" while hidden ends with status 0. An "-iconic" start hides itself and a
// restarted tray host gets the icon again; without a tray host the close box quits and
// "Minimizar" iconizes. Screenshots of the menu during and after a run go to
// <build>/screenshots.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_driver.h"
#include "app/session_children.h"
#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "panel/fake_panel.h"
#include "support/build_language.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace fs = std::filesystem;
using namespace desk;

namespace {

const std::string kInstances =
    R"([{"id": 5, "name": "acme", "odoo_version": "17.0", "status": "running"},
        {"id": 6, "name": "beta", "odoo_version": "16.0", "status": "running"},
        {"id": 7, "name": "gamma", "odoo_version": "16.0", "status": "running"}])";
// acme's file arrives over about four seconds, so the run can be looked at.
const std::string kAcme =
    R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip", "created_at": "2026-11-24T03:00:00+01:00", "file_size": 800000}])";
const std::string kBeta =
    R"([{"id": 10, "instance": "beta", "filename": "beta_24.zip", "created_at": "2026-11-24T04:00:00+01:00", "file_size": 4096}])";

fake::Script panel_script() {
  return fake::Script()
      .on("GET /api/instances/", {fake::json(200, kInstances)})
      .on("GET /api/backups/?instance=acme", {fake::json(200, kAcme)})
      .on("GET /api/backups/9/download/", {fake::file(800000, "\"rate\": 200000")})
      .on("GET /api/backups/?instance=beta", {fake::json(200, kBeta)})
      .on("GET /api/backups/10/download/", {fake::file(4096)});
}

// A remembered row of the panel: id, name, ticked or not.
std::string inst(int id, const std::string& name, bool marked) {
  return "inst\t" + std::to_string(id) + "\t" + name + "\t17.0\trunning\t" + (marked ? "1" : "0") +
         "\t0\t\t\t0\t0\t\t\t0\t0\t0\n";
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string shot_path(const std::string& name) {
  const std::string folder = std::string(TIDEWELL_BINARY_DIR) + "/screenshots";
  fs::create_directories(folder);
  return folder + "/" + name + "_" + rv::texts().lang + ".png";
}

std::string window_name(Display* d, Window w) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return "";
  std::string out = name;
  XFree(name);
  return out;
}

// The first window below `from` whose name is `title` (a window manager has put it in
// a frame of its own); 0 when none.
Window titled(Display* d, Window from, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, from, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    if (window_name(d, children[i]) == title)
      found = children[i];
    else
      found = titled(d, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// The first window below `from` that carries _XEMBED_INFO: the program's tray icon.
Window embedded(Display* d, Window from) {
  const Atom info = XInternAtom(d, "_XEMBED_INFO", False);
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, from, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    int count = 0;
    Atom* props = XListProperties(d, children[i], &count);
    for (int k = 0; k < count; ++k)
      if (props[k] == info) found = children[i];
    if (props) XFree(props);
    if (!found) found = embedded(d, children[i]);
  }
  if (children) XFree(children);
  return found;
}

// ICCCM's WM_STATE of a client window: 1 normal, 3 iconic; 0 when unset.
long wm_state(Display* d, Window w) {
  const Atom state = XInternAtom(d, "WM_STATE", False);
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  long out = 0;
  if (XGetWindowProperty(d, w, state, 0, 2, False, state, &type, &format, &items, &after,
                         &data) == Success &&
      data && items > 0)
    out = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return out;
}

class TraySession : public testing::Test {
 protected:
  // Windows come and go while the tree is walked: a request about one just gone is
  // answered with an error, which is no failure here.
  static int ignore(Display*, XErrorEvent*) { return 0; }
  static void SetUpTestSuite() { XSetErrorHandler(ignore); }

  void SetUp() override {
    ASSERT_TRUE(x.ok());
    d = x.display();
    wm = std::make_unique<Background>(
        openbox_argv(home.file("wm-ready")),
        std::vector<std::string>{"HOME=" + home.path(), "DISPLAY=" + x.name()});
    ASSERT_TRUE(window_manager_up(d, home.file("wm-ready"), 20));
    ASSERT_TRUE(bus.listen());
    // Opening a folder must never start a real desktop program.
    fs::create_directories(home.file("bin"));
    write_text(home.file("bin/xdg-open"), "#!/bin/sh\nexit 0\n", 0755);

    env = uitest::child_env(home.path(), x.name());
    uitest::set_var(env, "QEL_VXQBK_CONFIG", data.path());
    uitest::set_var(env, "DBUS_SESSION_BUS_ADDRESS", bus.address());
    uitest::set_var(env, "PATH", home.file("bin") + ":" + std::getenv("PATH"));
    fake::Panel& panel = fake::Panel::get();
    panel.set(panel_script());
    ScopedEnv config("QEL_VXQBK_CONFIG", data.path());
    rv::write_token(fake::kToken);
  }

  void write_settings(int64_t next) {
    write_text(data.file("settings.tsv"),
               "base\t" + fake::Panel::get().http() + "\nfolder\t" + backups.path() + "\nnext\t" +
                   std::to_string(next) + "\n" + inst(5, "acme", true) + inst(6, "beta", true) +
                   inst(7, "gamma", false));
  }

  void start_host() {
    host.reset();
    host = std::make_unique<Background>(
        std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                 "request", "--height", "32", "--SetDockType", "true",
                                 "--transparent", "false"},
        std::vector<std::string>{"HOME=" + home.path(), "DISPLAY=" + x.name()});
    ASSERT_TRUE(wait_for([&] { return tray_owner(d) != 0; }, 20));
  }

  void start(const std::vector<std::string>& args = {}) {
    program = std::make_unique<uitest::Running>(uitest::executable(rv::texts().lang), env, args);
  }

  Window icon() { return embedded(d, DefaultRootWindow(d)); }
  bool docked() {
    const Window w = icon();
    if (!w) return false;
    const Place p = place(d, w);
    return p.parent != DefaultRootWindow(d) && p.viewable && p.w >= 16 && p.h >= 16;
  }
  Window main_window() { return titled(d, DefaultRootWindow(d), rv::texts().design_title); }
  bool window_shown() {
    const Window w = main_window();
    return w && place(d, w).viewable;
  }
  std::string history() const { return read_text(data.file("history.log")); }

  // Opens the icon's menu with a right click; false when no menu came.
  bool open_menu(Display* own) {
    const Place p = place(own, icon());
    pointer_to(own, p.x + p.w / 2, p.y + p.h / 2);
    click(own, 3);
    const bool opened = wait_for([&] { return !popups(own, icon()).empty(); }, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // drawn
    return opened;
  }
  // Opens the menu, walks `downs` active items down (0: up to the last) and picks it.
  bool pick(int downs) {
    if (!open_menu(d)) return false;
    if (downs == 0) key(d, XK_Up);
    for (int i = 0; i < downs; ++i) key(d, XK_Down);
    key(d, XK_Return);
    return wait_for([&] { return popups(d, icon()).empty(); }, 20);
  }
  void close_menu() {
    for (int i = 0; i < 3 && !popups(d, icon()).empty(); ++i) key(d, XK_Escape);
  }

  uitest::PrivateX x;
  Display* d = nullptr;
  TempFolder home{"home"};
  TempFolder data{"data"};
  TempFolder backups{"backups"};
  NotifyListener bus;
  std::unique_ptr<Background> wm;
  std::unique_ptr<Background> host;
  std::vector<std::string> env;
  std::unique_ptr<uitest::Running> program;
};

// The items of the menu with two ticked rows, walked with Down from the top (greyed
// lines are skipped): acme, beta, "Respaldar ahora", "Abrir la carpeta de respaldos",
// "Abrir la ventana…"; Up from the top reaches "Salir".
constexpr int kBackUpNow = 3;
constexpr int kOpenWindow = 5;
constexpr int kQuit = 0;

TEST_F(TraySession, HiddenInTheTrayTheProgramGoesOnAndTheMenuRunsTheTickedRows) {
  const std::string summary = rv::format(rv::texts().run_summary, {"2"});
  const std::string start_line = rv::format(rv::texts().history_start, {"2"});
  start_host();
  // A run missed while the program was not running: it starts a minute after start.
  write_settings(rv::now() - 3600);
  const auto started = std::chrono::steady_clock::now();
  start();
  ASSERT_TRUE(wait_for([&] { return docked(); }, 20)) << program->err();
  ASSERT_TRUE(wait_for([&] { return window_shown(); }, 20));
  // Listed at load: beta's version comes from the panel.
  ASSERT_TRUE(wait_for([&] { return read_text(data.file("settings.tsv")).find("\tbeta\t16.0\t") !=
                                    std::string::npos; },
                       20));
  ASSERT_TRUE(uitest::grab_png(d, shot_path("session_shown")));

  // The close box hides the window in the tray; the program goes on.
  uitest::close_window(d, main_window());
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }, 10));
  EXPECT_TRUE(program->alive());
  EXPECT_TRUE(docked());

  // The clock goes on while hidden: the missed run starts by itself.
  ASSERT_TRUE(wait_for([&] { return history().find(start_line) != std::string::npos; }, 80))
      << history();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(waited, 55.0);
  EXPECT_FALSE(window_shown());
  // Its menu during the run: the rows and the progress line.
  ASSERT_TRUE(open_menu(d));
  ASSERT_TRUE(uitest::grab_png(d, shot_path("session_menu_running")));
  close_menu();

  // The summary arrives as a notification.
  const std::vector<std::string> balloon = bus.next_notify(30);
  ASSERT_EQ(balloon.size(), 4u) << history();
  EXPECT_EQ(balloon[0], rv::texts().design_title);
  EXPECT_EQ(balloon[2], rv::texts().design_title);
  EXPECT_EQ(balloon[3], summary);
  ASSERT_TRUE(wait_for([&] { return count_of(history(), "  ✓ ") == 2; }, 10)) << history();

  // After the run: the first row's submenu open.
  ASSERT_TRUE(open_menu(d));
  key(d, XK_Down);
  key(d, XK_Right);
  EXPECT_TRUE(wait_for([&] { return popups(d, icon()).size() >= 2; }, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(uitest::grab_png(d, shot_path("session_menu_after")));
  close_menu();

  // "Respaldar ahora" of the menu runs the ticked rows again (already stored: present).
  ASSERT_TRUE(pick(kBackUpNow));
  ASSERT_TRUE(wait_for([&] { return count_of(history(), start_line) == 2; }, 10)) << history();
  const std::vector<std::string> second = bus.next_notify(30);
  ASSERT_EQ(second.size(), 4u) << history();
  EXPECT_EQ(second[3], summary);
  EXPECT_EQ(count_of(history(), "gamma"), 0u);  // never ticked, never run

  // "Abrir la ventana…" brings the window back.
  ASSERT_TRUE(pick(kOpenWindow));
  ASSERT_TRUE(wait_for([&] { return window_shown(); }, 10));

  // Hidden again, then "Salir": the process ends with status 0, its settings saved.
  uitest::close_window(d, main_window());
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }, 10));
  const auto before = fs::file_time_type::clock::now();
  ASSERT_TRUE(pick(kQuit));
  EXPECT_EQ(program->wait(20), 0) << program->err();
  EXPECT_GE(fs::last_write_time(data.file("settings.tsv")) + std::chrono::seconds(1), before);
  EXPECT_EQ(icon(), 0u);  // the icon left the tray
}

TEST_F(TraySession, AnIconicStartHidesItselfAndARestartedHostGetsTheIconAgain) {
  start_host();
  write_settings(rv::now() + 86400);
  start({"-iconic"});
  ASSERT_TRUE(wait_for([&] { return docked(); }, 20)) << program->err();
  // Seen to start, then hidden in the tray.
  ASSERT_TRUE(wait_for([&] { return main_window() != 0; }, 20));
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }, 10));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(window_shown());
  EXPECT_TRUE(program->alive());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host.reset();
    ASSERT_TRUE(wait_for([&] { return !docked(); }, 10));
    EXPECT_TRUE(program->alive());
    start_host();
    ASSERT_TRUE(wait_for([&] { return docked(); }, 20));
  }
  ASSERT_TRUE(uitest::grab_png(d, shot_path("session_redocked")));
  ASSERT_TRUE(pick(kQuit));
  EXPECT_EQ(program->wait(20), 0) << program->err();
}

// Hidden in the tray when the tray host ends: nothing could bring the window back, so it
// shows itself again; a host that returns gets the icon, and hiding works again.
TEST_F(TraySession, ATrayHostEndingWhileHiddenShowsTheWindowAgain) {
  start_host();
  write_settings(rv::now() + 86400);
  start();
  ASSERT_TRUE(wait_for([&] { return docked(); }, 20)) << program->err();
  ASSERT_TRUE(wait_for([&] { return window_shown(); }, 20));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    uitest::close_window(d, main_window());
    ASSERT_TRUE(wait_for([&] { return !window_shown(); }, 30));
    host.reset();
    ASSERT_TRUE(wait_for([&] { return window_shown(); }, 30));
    if (round == 0) {
      ASSERT_TRUE(uitest::grab_png(d, shot_path("session_host_gone")));
    }
    start_host();
    ASSERT_TRUE(wait_for([&] { return docked(); }, 20));
  }
  uitest::close_window(d, main_window());
  ASSERT_TRUE(wait_for([&] { return !window_shown(); }, 10));
  EXPECT_TRUE(program->alive());
  ASSERT_TRUE(pick(kQuit));
  EXPECT_EQ(program->wait(20), 0) << program->err();
}

TEST_F(TraySession, WithoutATrayHostMinimizeIconizesAndTheCloseBoxQuits) {
  write_settings(rv::now() + 86400);
  start({"-iconic"});  // no icon to hide in: the window stays
  ASSERT_TRUE(wait_for([&] { return window_shown(); }, 20)) << program->err();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(window_shown());
  EXPECT_EQ(wm_state(d, main_window()), 1);

  // Escape in the window never closes it (without an icon closing would quit).
  const Place w = place(d, main_window());
  pointer_to(d, w.x + 550, w.y + 600);
  click(d, 1);
  key(d, XK_Escape);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(program->alive());
  EXPECT_TRUE(window_shown());

  // "Minimizar": the window goes to the task bar as an ordinary minimized window.
  pointer_to(d, w.x + 991, w.y + 172);
  click(d, 1);
  ASSERT_TRUE(wait_for([&] { return wm_state(d, main_window()) == 3; }, 10));
  EXPECT_TRUE(program->alive());

  uitest::close_window(d, main_window());
  EXPECT_EQ(program->wait(20), 0) << program->err();
  EXPECT_NE(read_text(data.file("settings.tsv")).find("\tacme\t"), std::string::npos);
}

}  // namespace
