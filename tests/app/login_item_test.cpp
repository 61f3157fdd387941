// Start at login and the -iconic switch: the Exec line's quoting read back the way a
// desktop reads it, the autostart entry and the sandboxed property list turned on and
// off, and a copy of this binary at a path full of awkward characters started by its
// own entry through gio, as a desktop session would at log-on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/login_item.h"
#include "engine/store/files.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "support/build_language.h"
#include "support/file_text.h"
#include "support/run_child.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Shared by every expected autostart path in the tests here, so a renamed entry is changed in this
// one place.
const char* const entry_name = "velmora-vantory-backups.desktop";

TEST(LoginItem, ExecQuotingReadsBackAsTheSameArguments) {
  struct Case {
    std::string path, exec;  // exec: as written in the file
  };
  // Two layers of escaping stack up in exec. Quoting puts a backslash before a quote, dollar,
  // backtick or backslash, then the desktop file's string rules double each backslash. So a quote
  // becomes \\" and a lone backslash becomes four. A tab needs only the second layer and is
  // written \t, while % is doubled as a field code.
  const std::vector<Case> cases = {
      {"/usr/bin/Tidewell", R"("/usr/bin/Tidewell")"},
      {"/home/ana/mis programas/Tidewell", R"("/home/ana/mis programas/Tidewell")"},
      {"/opt/R&D/Tidewell", R"("/opt/R&D/Tidewell")"},
      {"/opt/100%/Tidewell", R"("/opt/100%%/Tidewell")"},
      {"/opt/say \"hi\"/T", R"("/opt/say \\"hi\\"/T")"},
      {"/opt/$HOME/`id`/a\\b", R"("/opt/\\$HOME/\\`id\\`/a\\\\b")"},
      {"/opt/tab\there", R"("/opt/tab\there")"},
      {"/opt/ñandú/Tidewell", R"("/opt/ñandú/Tidewell")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(rv::desktop_exec_quote(c.path), c.exec);
    EXPECT_EQ(rv::desktop_exec_arguments(c.exec + " -iconic"),
              (std::vector<std::string>{c.path, "-iconic"}));
  }
  // What other entries hold: plain words, field codes, %% and \s.
  EXPECT_EQ(rv::desktop_exec_arguments(R"(tide  %U "a b" 100%%\sx)"),
            (std::vector<std::string>{"tide", "a b", "100%", "x"}));
  // A program path with "%" goes through env, which starts it unchanged.
  EXPECT_EQ(rv::exec_line("/opt/100%/T"), R"(/usr/bin/env "/opt/100%%/T" -iconic)");
  // Without a % the path stands first on the line and env is left out.
  EXPECT_EQ(rv::exec_line("/opt/a b/T"), R"("/opt/a b/T" -iconic)");
  // An empty line gives no arguments at all, not one empty argument.
  EXPECT_TRUE(rv::desktop_exec_arguments("").empty());
}

TEST(LoginItem, PropertyListText) {
  // The apostrophe and the ñ stay as they are; only &, <, > and the double quote turn into
  // entities.
  EXPECT_EQ(rv::xml_escape("a&b<c>d\"e'f ñ"), "a&amp;b&lt;c&gt;d&quot;e'f ñ");
  EXPECT_EQ(rv::login_plist("/x/R&D \"q\" it's"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict>\n"
            "  <key>Label</key><string>com.velmorastudio.vantorybackups</string>\n"
            "  <key>ProgramArguments</key><array><string>/x/R&amp;D &quot;q&quot; "
            "it's</string><string>-iconic</string></array>\n"
            "  <key>RunAtLoad</key><true/>\n"
            "</dict></plist>\n");
}

TEST(LoginItem, IconicSwitch) {
  struct Case {
    std::vector<std::string> args;
    bool iconic;
  };
  // The switch has to be a whole argument after the first one. A longer word, a leading tab or the
  // same text inside the program's path does not count, and an empty list reads as off.
  const std::vector<Case> cases = {
      {{"/usr/bin/Tidewell", "-iconic"}, true},
      {{"/usr/bin/Tidewell", "--x", "-iconic"}, true},
      {{"/usr/bin/Tidewell"}, false},
      {{"-iconic"}, false},  // the program's own name is not a switch
      {{"/usr/bin/Tidewell", "-iconically"}, false},
      {{"/usr/bin/Tidewell", "\t-iconic"}, false},
      {{"/opt/a -iconic/Tidewell"}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rv::iconic_switch(c.args), c.iconic);
  // This binary was started without it.
  EXPECT_FALSE(rv::started_iconic());
  // at() throws on an empty list, so a missing program name fails the test instead of reading out
  // of bounds.
  EXPECT_EQ(rv::platform::process_arguments().at(0).empty(), false);
}

// The user's own config and data folders are never touched: both point into a
// temporary folder for the whole fixture.
class LoginFolders : public testing::Test {
 protected:
  // Members are built in the order declared, and the ones below take their paths from tmp_, so it
  // has to stay first.
  TempFolder tmp_{"login"};
  ScopedEnv config_{"XDG_CONFIG_HOME", tmp_.file("config")};
  ScopedEnv home_{"HOME", tmp_.file("home")};
  // A null value selects the autostart entry. An empty string is a different case and still
  // selects the property list, as the sandboxed test shows.
  ScopedEnv data_{"QEL_VXQBK_CONFIG", nullptr};
  std::string entry_ = tmp_.file("config") + "/autostart/" + entry_name;
};

TEST_F(LoginFolders, AutostartEntryOnAndOffTwice) {
  EXPECT_EQ(rv::autostart_entry_path(), entry_);
  EXPECT_FALSE(rv::run_at_login());
  // Each round turns the setting on twice and off twice: repeating a call must succeed and change
  // nothing. The second round shows that turning it off leaves a state from which it can be turned
  // on again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(rv::set_run_at_login(true));
    EXPECT_EQ(read_text(entry_), rv::autostart_entry(rv::exe_path()));
    EXPECT_TRUE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(true));
    EXPECT_TRUE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(false));
    EXPECT_FALSE(fs::exists(entry_));
    EXPECT_FALSE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(false));
  }
  // With XDG_CONFIG_HOME set, nothing may be created under HOME.
  EXPECT_FALSE(fs::exists(tmp_.file("home")));
}

TEST_F(LoginFolders, EntryText) {
  EXPECT_EQ(rv::autostart_entry("/opt/a b/Tidewell"),
            std::string("[Desktop Entry]\nType=Application\nName=") +
                es_en("Respaldos de Vantory", "Vantory Backups") +
                "\nExec=\"/opt/a b/Tidewell\" -iconic\nTerminal=false\n");
}

TEST_F(LoginFolders, ReadBackComparesWithThisExecutable) {
  // Turning it on first makes the autostart folder exist, so the cases below only replace the
  // entry's text.
  ASSERT_TRUE(rv::set_run_at_login(true));
  struct Case {
    std::string text;
    bool on;
  };
  const std::string exec = rv::desktop_exec_quote(rv::exe_path());
  // The setting reads as on only if the [Desktop Entry] group itself has an Exec that starts this
  // executable with -iconic, and the entry is not hidden. Comments, spaces around the equals sign
  // and a leading env are accepted.
  const std::vector<Case> cases = {
      {rv::autostart_entry(rv::exe_path()), true},
      {rv::autostart_entry("/usr/bin/other"), false},
      {"[Desktop Entry]\nExec=" + exec + "\n", false},  // without -iconic
      {"[Desktop Entry]\nExec=" + exec + " -iconic\nHidden=true\n", false},
      {"[Other]\nExec=" + exec + " -iconic\n[Desktop Entry]\nName=x\n", false},
      {"# mine\n[Desktop Entry]\nName=x\nExec = " + exec + " -iconic\n", true},
      {"[Desktop Entry]\nExec=/usr/bin/env " + exec + " -iconic\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(write_text(entry_, c.text));
    EXPECT_EQ(rv::run_at_login(), c.on);
  }
  ASSERT_TRUE(rv::set_run_at_login(false));
}

TEST_F(LoginFolders, AutostartFolderFallsBackToHome) {
  {
    ScopedEnv unset{"XDG_CONFIG_HOME", nullptr};
    EXPECT_EQ(rv::autostart_entry_path(),
              tmp_.file("home") + "/.config/autostart/" + entry_name);
    ASSERT_TRUE(rv::set_run_at_login(true));
    EXPECT_TRUE(fs::exists(tmp_.file("home") + "/.config/autostart/" + entry_name));
    ASSERT_TRUE(rv::set_run_at_login(false));
  }
  {
    // A relative XDG_CONFIG_HOME is ignored, just as if it were unset.
    ScopedEnv relative{"XDG_CONFIG_HOME", "relative/config"};
    EXPECT_EQ(rv::autostart_entry_path(),
              tmp_.file("home") + "/.config/autostart/" + entry_name);
  }
  // With neither variable there is no place for the entry: the path is empty and turning it on
  // reports failure.
  ScopedEnv no_home{"HOME", nullptr};
  ScopedEnv unset{"XDG_CONFIG_HOME", nullptr};
  EXPECT_EQ(rv::autostart_entry_path(), "");
  EXPECT_FALSE(rv::set_run_at_login(true));
}

TEST_F(LoginFolders, SandboxedModeKeepsAPropertyList) {
  // Two missing levels, so the parent folder has to be created as well.
  const std::string data = tmp_.file("data/deeper");
  ScopedEnv sandbox{"QEL_VXQBK_CONFIG", data};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_FALSE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(true));  // creates the data folder
    EXPECT_EQ(read_text(data + "/login-item.plist"), rv::login_plist(rv::exe_path()));
    EXPECT_TRUE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(false));
    EXPECT_FALSE(fs::exists(data + "/login-item.plist"));
    ASSERT_TRUE(rv::set_run_at_login(false));
  }
  // In this mode the autostart entry is left alone, so its config folder never appears.
  EXPECT_FALSE(fs::exists(tmp_.file("config")));

  // An empty value: the current folder, and no folder made for it.
  ScopedEnv here{"QEL_VXQBK_CONFIG", ""};
  // The current folder belongs to the whole process and must be put back for later tests. The
  // checks in between are EXPECT, not ASSERT, so a failed one still reaches the line that restores
  // it.
  const fs::path before = fs::current_path();
  fs::current_path(tmp_.path());
  EXPECT_TRUE(rv::set_run_at_login(true));
  EXPECT_TRUE(fs::exists(tmp_.file("login-item.plist")));
  EXPECT_TRUE(rv::set_run_at_login(false));
  EXPECT_FALSE(fs::exists(tmp_.file("login-item.plist")));
  fs::current_path(before);
}

// Run only as a child of the test below, from the copy at the awkward path.
TEST(LoginChild, DISABLED_OnOffTwiceInBothModes) {
  // Taken before the sandbox variable is set, so it names the autostart entry throughout.
  const std::string entry = rv::autostart_entry_path();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rv::set_run_at_login(true));
    ASSERT_TRUE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(false));
    ASSERT_FALSE(rv::file_exists(entry));
    ASSERT_FALSE(rv::run_at_login());
    ASSERT_TRUE(rv::set_run_at_login(false));
    {
      // Lives only for this block; leaving it brings back the autostart mode that the next round
      // and the last line rely on.
      ScopedEnv sandbox{"QEL_VXQBK_CONFIG", std::getenv("TIDEWELL_TEST_DATA")};
      ASSERT_TRUE(rv::set_run_at_login(true));
      ASSERT_TRUE(rv::run_at_login());
      ASSERT_FALSE(rv::file_exists(entry));
      ASSERT_TRUE(rv::set_run_at_login(false));
      ASSERT_TRUE(rv::set_run_at_login(false));
      ASSERT_FALSE(rv::run_at_login());
    }
  }
  ASSERT_TRUE(rv::set_run_at_login(true));  // left on for the desktop to start
}

// Started by the desktop through the entry: writes down how it was started.
TEST(LoginChild, DISABLED_Record) {
  // The parent test has to set this variable, as the stream needs a real name.
  std::ofstream out(std::getenv("TIDEWELL_TEST_RECORD"), std::ios::binary);
  out << rv::exe_path() << "\n" << (rv::started_iconic() ? "iconic" : "plain") << "\n";
  for (const std::string& arg : rv::platform::process_arguments()) out << arg << "\n";
}

TEST_F(LoginFolders, AnAwkwardExecutablePathStartsFromItsEntry) {
  const std::string folder = tmp_.file("mis programas & 100% \"listos\" $HOME `x` \\o");
  const std::string exe = folder + "/Tidewell ñ";
  fs::create_directories(folder);
  fs::copy_file(rv::exe_path(), exe);
  std::vector<std::string> env = rv::platform::environment();
  rv::platform::set_env_entry(env, "TIDEWELL_TEST_DATA", tmp_.file("data"));
  std::string out;
  ASSERT_EQ(run_child({exe, "--gtest_also_run_disabled_tests",
                       "--gtest_filter=LoginChild.DISABLED_OnOffTwiceInBothModes"},
                      &out, env),
            0)
      << out;

  const std::string text = read_text(entry_);
  ASSERT_EQ(text, rv::autostart_entry(exe));
  EXPECT_NE(text.find("Exec=/usr/bin/env \"" + tmp_.path() +
                      "/mis programas & 100%% \\\\\"listos\\\\\" \\\\$HOME \\\\`x\\\\` "
                      "\\\\\\\\o/Tidewell ñ\" -iconic\n"),
            std::string::npos)
      << text;
  EXPECT_FALSE(fs::exists(tmp_.file("data/login-item.plist")));

  // The desktop's own reading of the entry starts the right file with -iconic.
  const std::string record = tmp_.file("record.txt");
  rv::platform::set_env_entry(env, "TIDEWELL_TEST_RECORD", record);
  rv::platform::set_env_entry(env, "GTEST_ALSO_RUN_DISABLED_TESTS", "1");
  rv::platform::set_env_entry(env, "GTEST_FILTER", "LoginChild.DISABLED_Record");
  // The program started inherits gio's streams and goes on after gio has ended: a file,
  // which it can still write to then, unlike a pipe whose reader has gone.
  const std::string said = tmp_.file("gio.txt");
  ASSERT_EQ(
      run_child({"sh", "-c", "exec gio launch \"$0\" >\"$1\" 2>&1", entry_, said}, nullptr, env), 0)
      << read_text(said);
  for (int i = 0; i < 100 && read_text(record).find("-iconic\n") == std::string::npos; ++i)
    usleep(50 * 1000);
  EXPECT_EQ(read_text(record), exe + "\niconic\n" + exe + "\n-iconic\n");
}

}  // namespace
