// The main window under a real window manager (openbox on a private Xvfb): it can be made
// larger and back, never smaller than its designed size; the top strip keeps its layout
// while the list area and the status line follow the window. Screenshots of both sizes
// go to <build>/screenshots.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/desktop_driver.h"
#include "app/form1.h"
#include "app/list_view.h"
#include "app/session_children.h"
#include "diagnostics/demo_window.h"
#include "engine/text/texts.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/x_support.h"

namespace {

using namespace desk;

std::string shot_path(const std::string& name) {
  const std::string folder = std::string(TIDEWELL_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  return folder + "/" + name + "_" + rv::texts().lang + ".png";
}

TEST(WindowResize, GrowsFromItsDesignedSizeAndBackWithTheListArea) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  setenv("DISPLAY", x.name().c_str(), 1);
  TempFolder home("home"), data("data");
  ScopedEnv config("QEL_VXQBK_CONFIG", data.path());
  const std::string ready = home.path() + "/wm-ready";
  Background wm(openbox_argv(ready), {"HOME=" + home.path(), "DISPLAY=" + x.name()});
  Display* d = x.display();
  ASSERT_TRUE(window_manager_up(d, ready, 20));

  Form1* f = new Form1();
  rv::load_demo(*f, 1100, 745);
  f->show();
  ASSERT_TRUE(pump_until([&] { return f->shown() && place(d, fl_xid(f)).viewable; }, 20));
  const Window w = fl_xid(f);

  // What the window manager is told: at least the designed size, and no largest size.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 1100);
  EXPECT_EQ(hints.min_height, 745);
  EXPECT_FALSE((hints.flags & PMaxSize) && hints.max_width > 0 && hints.max_width <= 1100);

  const auto resized_to = [&](int width, int height) {
    XResizeWindow(d, w, width, height);
    XFlush(d);
    return pump_until(
        [&] { return f->w() == width && f->h() == height && place(d, w).w == width; }, 10);
  };
  // The top strip keeps its layout at every size.
  const auto expect_top_strip = [&] {
    EXPECT_EQ(f->top_frame->h(), 172);
    EXPECT_EQ(f->connect_button->x(), 738);
    EXPECT_EQ(f->connect_button->w(), 150);
    EXPECT_EQ(f->minimize_button->x(), 898);
    EXPECT_EQ(f->minimize_button->y(), 157);
    EXPECT_EQ(f->folder_entry->w(), 620);
  };

  ASSERT_TRUE(resized_to(1240, 940));
  pump_until([] { return false; }, 0.3);  // drawn
  EXPECT_EQ(f->list->w(), 1240);
  EXPECT_EQ(f->list->y(), 197);
  EXPECT_EQ(f->list->h(), 940 - 197 - 24);
  EXPECT_EQ(f->status_bar->y(), 940 - 24);
  EXPECT_EQ(f->status_bar->w(), 1240);
  expect_top_strip();
  ASSERT_TRUE(uitest::grab_png(d, shot_path("window_1240x940")));

  ASSERT_TRUE(resized_to(1100, 745));
  pump_until([] { return false; }, 0.3);
  EXPECT_EQ(f->list->w(), 1100);
  EXPECT_EQ(f->list->h(), 524);
  EXPECT_EQ(f->status_bar->y(), 721);
  expect_top_strip();
  ASSERT_TRUE(uitest::grab_png(d, shot_path("window_1100x745")));

  // Smaller than designed is refused.
  XResizeWindow(d, w, 800, 600);
  XFlush(d);
  pump_until([] { return false; }, 0.5);
  EXPECT_GE(f->w(), 1100);
  EXPECT_GE(f->h(), 745);

  f->hide();
  delete f;
  main_form = nullptr;
  if (fl_display) XCloseDisplay(fl_display);
  fl_display = nullptr;
}

}  // namespace
