// What the real program's window tells the desktop: its class, for naming and grouping
// in a taskbar, and its own icon at three sizes, the same picture the code draws.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app_icon.h"
#include "app/x_properties.h"
#include "support/build_language.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

TEST(AppIcon, IsAnOpaqueBlueSquareWithAWhiteMarkAndClearCorners) {
  EXPECT_TRUE(rv::app_icon_rgba(0).empty());
  for (int size : rv::app_icon_sizes) {
    SCOPED_TRACE(size);
    const std::vector<unsigned char> p = rv::app_icon_rgba(size);
    ASSERT_EQ(p.size(), static_cast<size_t>(size) * size * 4);
    const auto at = [&](int x, int y) { return &p[(static_cast<size_t>(y) * size + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0);  // rounded corners stay clear
    EXPECT_EQ(at(size - 1, size - 1)[3], 0);
    const unsigned char* edge = at(size / 8, size / 2);  // blue, left of the mark
    EXPECT_EQ((std::vector<int>{edge[0], edge[1], edge[2], edge[3]}),
              (std::vector<int>{0x25, 0x63, 0xeb, 255}));
    const unsigned char* shaft = at(size / 2, size * 3 / 10);  // the arrow, white
    EXPECT_GE(std::min({shaft[0], shaft[1], shaft[2]}), 200);
    EXPECT_EQ(shaft[3], 255);
  }
}

// The class and the icons (16, 32 and 48 pixels, each the picture app_icon_rgba draws)
// of one window.
void expect_identity(uitest::Display* display, uitest::Window window) {
  EXPECT_EQ(uitest::wm_class(display, window), (std::vector<std::string>{"tidewell", "Tidewell"}));
  // _NET_WM_ICON: width, height, then width × height pixels as ARGB, per icon.
  const std::vector<unsigned long> icon = uitest::cardinals(display, window, "_NET_WM_ICON");
  std::vector<int> sizes;
  size_t i = 0;
  while (i + 2 <= icon.size()) {
    const int w = static_cast<int>(icon[i]), h = static_cast<int>(icon[i + 1]);
    ASSERT_EQ(w, h);
    ASSERT_LE(i + 2 + static_cast<size_t>(w) * h, icon.size());
    sizes.push_back(w);
    const std::vector<unsigned char> drawn = rv::app_icon_rgba(w);
    size_t differ = 0;
    for (int k = 0; k < w * h; ++k) {
      const unsigned char* p = &drawn[static_cast<size_t>(k) * 4];
      const unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) | (p[0] << 16) |
                                 (p[1] << 8) | p[2];
      if (p[3] != 0 && (icon[i + 2 + k] & 0xffffffffUL) != argb) ++differ;
    }
    EXPECT_EQ(differ, 0u) << "icon " << w;
    i += 2 + static_cast<size_t>(w) * h;
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
  EXPECT_EQ(i, icon.size());
}

// The main window, and the message box of a second start, which says the program is
// already open.
TEST(WindowIdentity, TheProgramsWindowsHaveItsClassAndItsIconAtThreeSizes) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("identity");
  std::vector<std::string> env = uitest::child_env(home.path(), x.name());
  uitest::set_var(env, "QEL_VXQBK_CONFIG", home.path() + "/data");
  const std::string title = es_en("Respaldos de Vantory", "Vantory Backups");
  uitest::Running app(uitest::executable(rv::texts().lang), env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title, 1, 20), 1u) << app.err();
  const std::vector<uitest::TopWindow> before = uitest::top_windows(x.display());
  ASSERT_EQ(before.size(), 1u);
  {
    SCOPED_TRACE("main window");
    expect_identity(x.display(), before[0].id);
  }

  uitest::Running second(uitest::executable(rv::texts().lang), env);
  std::vector<uitest::TopWindow> now;
  for (int i = 0; i < 400 && now.size() < 2; ++i) {
    now = uitest::top_windows(x.display());
    if (now.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(now.size(), 2u) << second.err();
  for (const uitest::TopWindow& w : now) {
    if (w.id == before[0].id) continue;
    SCOPED_TRACE("already-open message box");
    expect_identity(x.display(), w.id);
    uitest::close_window(x.display(), w.id);
  }
  EXPECT_EQ(second.wait(10), 0);
  app.terminate();
}

}  // namespace
