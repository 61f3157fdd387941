// Opening folders and files with the desktop: xdg-open is a recorder of the test's own
// on PATH, so no real desktop program starts. It must get the path as one argument (no
// shell), the call must not wait for it, and its exit must be collected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell_open.h"
#include "engine/text/text.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Children of this process, with their state letter from /proc/PID/stat.
std::vector<std::string> own_children() {
  std::vector<std::string> out;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = read_text(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    const std::vector<std::string> fields = rv::split(stat.substr(close + 2), ' ');
    if (fields.size() > 1 && fields[1] == self)
      out.push_back(entry.path().filename().string() + " " + fields[0]);
  }
  return out;
}

class ShellOpen : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_.file("bin"));
    ASSERT_TRUE(write_text(tmp_.file("bin/xdg-open"),
                           "#!/bin/sh\n"
                           "sleep 0.5\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$RECORD\"\n"
                           "printf 'end\\n' >> \"$RECORD\"\n",
                           0755));
  }

  // What the recorder was given, once `calls` runs of it have ended.
  std::string recorded(int calls) {
    for (int i = 0; i < 100; ++i) {
      const std::string text = read_text(record_);
      size_t ends = 0;
      for (size_t at = text.find("end\n"); at != std::string::npos; at = text.find("end\n", at + 1))
        ++ends;
      if (ends >= static_cast<size_t>(calls)) return text;
      usleep(50 * 1000);
    }
    return read_text(record_);
  }

  TempFolder tmp_{"shell"};
  std::string record_ = tmp_.file("record.txt");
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
  EXPECT_EQ(recorded(1), folder + "\nend\n");
  EXPECT_FALSE(fs::exists(tmp_.file("a/b c/pwned")));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ShellOpen, ShellOpenCreatesNothing) {
  const std::string file = tmp_.file("missing/history.log");
  rv::shell_open(file);
  rv::shell_open("-rf");  // a relative path that looks like an option
  EXPECT_EQ(recorded(2).size(), (file + "\nend\n./-rf\nend\n").size());
  const std::string text = recorded(2);
  EXPECT_NE(text.find(file + "\nend\n"), std::string::npos) << text;
  EXPECT_NE(text.find("./-rf\nend\n"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(tmp_.file("missing")));
}

TEST_F(ShellOpen, FinishedOpenersAreCollected) {
  for (int i = 0; i < 5; ++i) rv::shell_open(tmp_.file("f" + std::to_string(i)));
  recorded(5);
  std::vector<std::string> children = own_children();
  for (int i = 0; i < 40 && !children.empty(); ++i) {
    usleep(50 * 1000);
    children = own_children();
  }
  EXPECT_TRUE(children.empty()) << children.front();  // a zombie would show as "Z"
}

TEST_F(ShellOpen, NoOpenerIsNotAnError) {
  ScopedEnv bare{"PATH", tmp_.file("empty")};
  rv::open_folder(tmp_.file("made"));
  rv::shell_open(tmp_.file("made"));
  rv::shell_open("");
  EXPECT_TRUE(fs::is_directory(tmp_.file("made")));
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
