// Opening folders and files with the desktop: xdg-open is a recorder of the test's own
// on PATH, so no real desktop program starts. It must get the path as one argument (no
// shell), the call must not wait for it, and its exit must be collected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_open.h"
#include "engine/text/text.h"
#include "support/file_text.h"
#include "support/processes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class ShellOpen : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_.file("bin"));
    fs::create_directories(record_);
    ASSERT_TRUE(write_text(tmp_.file("bin/xdg-open"),
                           "#!/bin/sh\n"
                           "sleep 0.5\n"
                           "printf '%s\\n' \"$@\" > \"$RECORD/$$.tmp\"\n"
                           "mv \"$RECORD/$$.tmp\" \"$RECORD/$$\"\n",
                           0755));
  }

  // What each run of the recorder was given (its arguments, one a line), once `calls`
  // runs have ended, in sorted order.
  std::vector<std::string> recorded(size_t calls) {
    std::vector<std::string> runs;
    for (int i = 0; i < 100; ++i) {
      runs.clear();
      for (const auto& entry : fs::directory_iterator(record_))
        if (entry.path().extension() != ".tmp") runs.push_back(read_text(entry.path()));
      if (runs.size() >= calls) break;
      usleep(50 * 1000);
    }
    std::sort(runs.begin(), runs.end());
    return runs;
  }

  TempFolder tmp_{"shell"};
  std::string record_ = tmp_.file("runs");
  ScopedEnv path_{"PATH", tmp_.file("bin") + ":" + std::getenv("PATH")};
  ScopedEnv record_env_{"RECORD", record_};
};

TEST_F(ShellOpen, OpenFolderCreatesItThenHandsItOverWithoutAShell) {
  const std::string folder = tmp_.file("a/b c/$(touch pwned); 'x' & \"y\"");
  const auto start = std::chrono::steady_clock::now();
  rv::open_folder(folder);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 0.3);  // the recorder takes half a second: it was not waited for
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(recorded(1), std::vector<std::string>{folder + "\n"});
  EXPECT_FALSE(fs::exists(tmp_.file("a/b c/pwned")));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ShellOpen, ShellOpenCreatesNothing) {
  const std::string file = tmp_.file("missing/history.log");
  rv::shell_open(file);
  rv::shell_open("-rf");  // a relative path that looks like an option
  EXPECT_EQ(recorded(2), (std::vector<std::string>{"./-rf\n", file + "\n"}));
  EXPECT_FALSE(fs::exists(tmp_.file("missing")));
}

TEST_F(ShellOpen, FinishedOpenersAreCollected) {
  for (int i = 0; i < 5; ++i) rv::shell_open(tmp_.file("f" + std::to_string(i)));
  recorded(5);
  std::vector<ChildProcess> children = children_of(getpid());
  for (int i = 0; i < 40 && !children.empty(); ++i) {
    usleep(50 * 1000);
    children = children_of(getpid());
  }
  // A zombie would show as "Z".
  EXPECT_TRUE(children.empty()) << children.front().pid << " " << children.front().state;
}

TEST_F(ShellOpen, NoOpenerIsNotAnError) {
  ScopedEnv bare{"PATH", tmp_.file("empty")};
  rv::open_folder(tmp_.file("made"));
  rv::shell_open(tmp_.file("made"));
  rv::shell_open("");
  EXPECT_TRUE(fs::is_directory(tmp_.file("made")));
  EXPECT_TRUE(fs::is_empty(record_));
}

}  // namespace
