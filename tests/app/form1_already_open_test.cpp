// The message a second start shows while the program is open: a box titled with the
// program's name, whose button reads the build's word for closing.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <cstdlib>
#include <string>

#include "engine/text/texts.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

TEST(Form1AlreadyOpen, TheBoxCarriesTheProgramsTitle) {
  uitest::PrivateX x;
  ASSERT_TRUE(x.ok());
  TempFolder home("home");
  const std::vector<std::string> env = uitest::child_env(home.path(), x.name());
  const std::string exe = uitest::executable(rv::texts().lang);
  const std::string& title = rv::texts().design_title;
  uitest::Running first(exe, env);
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title, 1, 20), 1u) << first.err();
  uitest::Running second(exe, env);
  ASSERT_TRUE(second.wait_err(rv::texts().already_open, 20)) << second.err();
  // The main window and the message box, both under the program's name.
  ASSERT_EQ(uitest::wait_for_windows(x.display(), title, 2, 20), 2u);
  if (const char* shots = std::getenv("TIDEWELL_SHOTS")) {
    EXPECT_TRUE(uitest::grab_png(x.display(),
                                 std::string(shots) + "/" + rv::texts().lang + "-0-already-open.png"));
  }
  for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
    if (w.title == title) uitest::close_window(x.display(), w.id);
  EXPECT_EQ(second.wait(20), 0);
  EXPECT_TRUE(first.alive() || first.wait(1) == 0);
}

}  // namespace
