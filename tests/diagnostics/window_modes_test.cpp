// The window's diagnostic modes as the real executables run them: the UI self-test and
// the screenshot mode on a private Xvfb, and both without a display.
#include <gtest/gtest.h>

#include <FL/Fl_PNG_Image.H>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/build_language.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

const std::string own = rv::texts().lang;

// The build's own language, so that the start is not handed to the sibling build.
std::vector<std::string> mode_env(const std::string& home, const std::string& display,
                                  const std::string& variable, const std::string& value) {
  std::vector<std::string> env = uitest::child_env(home, display);
  uitest::set_var(env, "LC_MESSAGES", spanish() ? "es_ES.UTF-8" : "en_US.UTF-8");
  uitest::set_var(env, variable, value);
  return env;
}

// Everything below folder, as paths relative to it.
std::set<std::string> contents(const std::string& folder) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    found.insert(std::filesystem::relative(entry.path(), folder).string());
  return found;
}

size_t distinct_colours(const Fl_PNG_Image& image) {
  std::set<uint32_t> colours;
  const auto* pixels = reinterpret_cast<const unsigned char*>(image.data()[0]);
  const int d = image.d(), ld = image.ld() ? image.ld() : image.w() * d;
  for (int y = 0; y < image.h(); ++y) {
    for (int x = 0; x < image.w(); ++x) {
      const unsigned char* p = pixels + y * ld + x * d;
      colours.insert(d >= 3 ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2] : p[0]);
    }
  }
  return colours.size();
}

TEST(UiSelftest, EveryCheckPassesOnXvfbAndNothingIsWritten) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("uitest");
  const uitest::Outcome o = uitest::run(
      uitest::executable(own), mode_env(home.path(), x.name(), "QEL_VXQBK_UITEST", "1"));
  EXPECT_EQ(o.out, "uitest ok\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(Screenshots, SixPicturesOfTheirSizesEachWithContent) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("shots");
  // The folder and its missing parents are made.
  const std::string folder = home.path() + "/out/pictures";
  const uitest::Outcome o = uitest::run(
      uitest::executable(own), mode_env(home.path(), x.name(), "QEL_VXQBK_SHOT", folder));
  EXPECT_EQ(o.out, "shots ok " + folder + "\n");
  EXPECT_EQ(o.status, 0);
  const struct {
    const char* file;
    int w, h;
  } pictures[] = {{"window.png", 1600, 1000},       {"menu.png", 1600, 1000},
                  {"running.png", 1600, 1000},      {"menu-running.png", 1600, 1000},
                  {"schedule.png", 1600, 1000},     {"servers.png", 780, 470}};
  std::set<std::string> expected = {"out", "out/pictures"};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.file);
    expected.insert(std::string("out/pictures/") + p.file);
    Fl_PNG_Image image((folder + "/" + p.file).c_str());
    ASSERT_EQ(image.fail(), 0);
    EXPECT_EQ(image.w(), p.w);
    EXPECT_EQ(image.h(), p.h);
    // Text, gradients and coloured dots: far more than a blank or one-colour picture.
    EXPECT_GT(distinct_colours(image), 50u);
  }
  // Nothing else: no data folder, no settings, no history.
  EXPECT_EQ(contents(home.path()), expected);
}

TEST(WindowModes, WithoutADisplayEachSaysSoInOneLineAndEndsWith1) {
  TempFolder home("nodisplay");
  const std::string folder = home.path() + "/pictures";
  for (const auto& [variable, value] : {std::pair<std::string, std::string>{"QEL_VXQBK_UITEST", "1"},
                                        {"QEL_VXQBK_SHOT", folder}}) {
    SCOPED_TRACE(variable);
    const uitest::Outcome o =
        uitest::run(uitest::executable(own), mode_env(home.path(), "", variable, value));
    EXPECT_EQ(o.out, uitest::no_display_line(own, variable));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
