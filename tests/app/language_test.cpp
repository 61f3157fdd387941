// The language choice without a display: the language file's rules, the system's
// interface language, where the file lives, the detached start of another program, the
// relaunch after a switch, and the built executable handing its start over to a sibling
// beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/language.h"
#include "app/run_app.h"
#include "app/single_instance.h"
#include "engine/store/files.h"
#include "engine/text/texts.h"
#include "platform/file_system.h"
#include "platform/relaunch.h"
#include "platform/ui_language.h"
#include "support/file_text.h"
#include "support/run_child.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/child.h"

namespace {

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

const std::string own = rv::texts().lang;
const std::string sibling = own == "es" ? "en" : "es";

// The interface language variables, each set, empty or unset (nullopt).
struct Locale {
  Opt all, messages, lang;
};

class ScopedLocale {
 public:
  explicit ScopedLocale(const Locale& l)
      : all_("LC_ALL", l.all), messages_("LC_MESSAGES", l.messages), lang_("LANG", l.lang) {}

 private:
  ScopedEnv all_, messages_, lang_;
};

std::string locale_of(const std::string& code) {
  return code == "es" ? "es_ES.UTF-8" : "en_GB.UTF-8";
}

// Waits until the file exists and is not empty; its text, "" after the time.
std::string wait_for_file(const std::string& path, double seconds = 10) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (std::chrono::steady_clock::now() < until) {
    // The recorder writes to a temporary name and renames it, so a file seen is whole.
    if (fs::exists(path)) return read_text(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

// A shell script standing in for a program: it records its arguments (one per line,
// bracketed), its working folder, parent, session, chosen variables and the targets of
// its open descriptors, then renames the record into place.
std::string write_recorder(const std::string& path, const std::string& record) {
  const std::string script =
      "#!/bin/sh\n"
      "out='" + record + "'\n"
      "{\n"
      "  for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
      "  echo \"pwd=$(pwd)\"\n"
      "  echo \"ppid=$PPID\"\n"
      "  echo \"sid=$(ps -o sid= -p $$ | tr -d ' ')\"\n"
      "  echo \"self=$$\"\n"
      "  echo \"mark=$TIDEWELL_MARK\"\n"
      "  echo \"askpass=${QEL_VXQBK_ASKPASS-unset}\"\n"
      "  find /proc/$$/fd -mindepth 1 -printf 'fd=%l\\n'\n"
      "} > \"$out.tmp\"\n"
      "mv \"$out.tmp\" \"$out\"\n";
  write_text(path, script, 0755);
  return path;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return found;
}

std::string value_of(const std::string& record, const std::string& name) {
  const std::vector<std::string> v = lines_with(record, name + "=");
  return v.empty() ? "<none>" : v.front();
}

TEST(LanguageFile, OnlyLineEndsAndBlanksAtTheEndAreTrimmedAndTheCodeMustMatchExactly) {
  const struct {
    const char* text;
    const char* language;
  } cases[] = {
      {"es", "es"},          {"en", "en"},          {"en\r\n", "en"},
      {"en\n", "en"},        {"en   ", "en"},       {"es \r \r\n", "es"},
      {"en\r\r\r", "en"},    {"en\nes", "en"},      {"es\nanything", "es"},
      {"en\t", ""},          {"en\t\r\n", ""},      {" en", ""},
      {"\ten", ""},          {"EN", ""},            {"Es", ""},
      {"", ""},              {"\n", ""},            {"\nen", ""},
      {"e", ""},             {"eng", ""},           {"en es", ""},
      {"en\r\t", ""},        {"de", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(rv::language_in_file(c.text), c.language);
  }
  EXPECT_EQ(rv::language_in_file(std::string("es\0", 3)), "");  // a NUL is not a blank
}

TEST(SystemLanguage, TheFirstVariableSetAndNotEmptyDecidesBySpanishOrNot) {
  const struct {
    Locale locale;
    const char* part;      // platform::ui_language()
    const char* language;  // rv::system_language()
  } cases[] = {
      {{Opt(), Opt(), Opt("es_MX.UTF-8")}, "es", "es"},
      {{Opt(), Opt(), Opt("de_DE.UTF-8")}, "de", "en"},
      {{Opt(), Opt(), Opt()}, "", "en"},
      {{Opt(""), Opt(""), Opt("")}, "", "en"},
      {{Opt(""), Opt(""), Opt("es_ES@euro")}, "es", "es"},
      {{Opt(), Opt(), Opt("es.UTF-8")}, "es", "es"},
      {{Opt(), Opt(), Opt("es")}, "es", "es"},
      {{Opt(), Opt(), Opt("es@valencia")}, "es", "es"},
      {{Opt(), Opt(), Opt("C.UTF-8")}, "C", "en"},
      {{Opt(), Opt(), Opt("POSIX")}, "POSIX", "en"},
      {{Opt(), Opt(), Opt("ES_es")}, "ES", "en"},
      {{Opt(), Opt(), Opt("est_EE")}, "est", "en"},
      {{Opt("de_AT"), Opt("es_ES"), Opt("es_ES")}, "de", "en"},
      {{Opt("es_AR"), Opt("en_US"), Opt("de_DE")}, "es", "es"},
      {{Opt(""), Opt("es_CL"), Opt("en_US")}, "es", "es"},
      {{Opt(), Opt("en_US"), Opt("es_ES")}, "en", "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale.all.value_or("-") << " "
                                    << c.locale.messages.value_or("-") << " "
                                    << c.locale.lang.value_or("-"));
    ScopedLocale locale(c.locale);
    EXPECT_EQ(rv::platform::ui_language(), c.part);
    EXPECT_EQ(rv::system_language(), c.language);
  }
}

TEST(LanguageFile, LivesAboveTheDataFolderAndIsNotMovedByARedirectedDataFolder) {
  const std::string tail = "/Velmora Studio Demos";
  {
    ScopedEnv appdata("APPDATA", "/a/roaming");
    ScopedEnv config("QEL_VXQBK_CONFIG", nullptr);
    EXPECT_EQ(rv::demos_folder(), "/a/roaming" + tail);
    EXPECT_EQ(rv::data_folder(), "/a/roaming" + tail + "/vxqbackup");
    EXPECT_EQ(rv::language_file(), "/a/roaming" + tail + "/lang");
    ScopedEnv redirected("QEL_VXQBK_CONFIG", "/elsewhere");
    EXPECT_EQ(rv::data_folder(), "/elsewhere");
    EXPECT_EQ(rv::language_file(), "/a/roaming" + tail + "/lang");
  }
  ScopedEnv no_appdata("APPDATA", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", "/x/conf");
  EXPECT_EQ(rv::language_file(), "/x/conf" + tail + "/lang");
}

TEST(LanguageFile, ItsLanguageWinsElseTheSystemsAndNothingIsWrittenAtStartUp) {
  TempFolder home("lang");
  ScopedEnv appdata("APPDATA", home.path());
  const std::string file = home.path() + "/Velmora Studio Demos/lang";
  const struct {
    Opt file;  // nullopt: no language file
    const char* lang;
    const char* wanted;
  } cases[] = {
      {Opt("en\r\n"), "es_MX.UTF-8", "en"},  {Opt("en  "), "es_MX.UTF-8", "en"},
      {Opt("es"), "de_DE.UTF-8", "es"},      {Opt("en\t"), "es_MX.UTF-8", "es"},
      {Opt(" en"), "es_MX.UTF-8", "es"},     {Opt("EN"), "es_MX.UTF-8", "es"},
      {Opt(""), "es_MX.UTF-8", "es"},        {Opt(""), "de_DE.UTF-8", "en"},
      {Opt(), "es_MX.UTF-8", "es"},          {Opt(), "de_DE.UTF-8", "en"},
      {Opt("fr"), "de_DE.UTF-8", "en"},      {Opt("\nes"), "de_DE.UTF-8", "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file.value_or("<none>") << " " << c.lang);
    fs::remove_all(home.path() + "/Velmora Studio Demos");
    if (c.file) {
      fs::create_directories(home.path() + "/Velmora Studio Demos");
      ASSERT_TRUE(write_text(file, *c.file));
    }
    ScopedLocale locale({Opt(), Opt(), Opt(c.lang)});
    EXPECT_EQ(rv::wanted_language(), c.wanted);
    if (c.file) {
      EXPECT_EQ(read_text(file), *c.file);
    } else {
      EXPECT_FALSE(fs::exists(home.path() + "/Velmora Studio Demos"));
    }
  }
  // A folder where the file should be reads as no file.
  fs::remove(file);
  fs::create_directories(file);
  ScopedLocale locale({Opt(), Opt(), Opt("de_DE.UTF-8")});
  EXPECT_EQ(rv::wanted_language(), "en");
}

TEST(Sibling, IsTheOtherBuildsExecutableBesideTheRunningOne) {
  const std::string self = rv::exe_path();
  const std::string name = own == "es" ? "Tidewell-en" : "Tidewell";
  EXPECT_EQ(rv::other_language_exe(), fs::path(self).parent_path().string() + "/" + name);
}

// Sets up a descriptor this process leaves inheritable, as a careless library might.
class LeakedDescriptors {
 public:
  explicit LeakedDescriptors(const std::string& folder) {
    file_ = ::open((folder + "/leak-marker").c_str(), O_RDWR | O_CREAT, 0600);  // no O_CLOEXEC
    if (::pipe(pipe_) != 0) pipe_[0] = pipe_[1] = -1;
  }
  ~LeakedDescriptors() {
    for (int fd : {file_, pipe_[0], pipe_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool ok() const { return file_ >= 0 && pipe_[0] >= 0; }

 private:
  int file_ = -1;
  int pipe_[2] = {-1, -1};
};

TEST(StartDetached, TheProgramGetsTheArgumentsAsTheyAreAndNothingOfOurs) {
  TempFolder folder("lang");
  const std::string record = folder.file("record");
  const std::string program = write_recorder(folder.file("prog"), record);
  LeakedDescriptors leaked(folder.path());
  ASSERT_TRUE(leaked.ok());
  ScopedEnv mark("TIDEWELL_MARK", "from the starter");
  const std::vector<std::string> args = {"-iconic", "a b", "", "*", "$HOME", "'q\"", "ü;|&"};

  ASSERT_TRUE(rv::platform::start_detached(program, args, rv::platform::environment()));
  // Nothing is left to reap at once: not the program, not a middle process.
  int raw = 0;
  errno = 0;
  EXPECT_EQ(waitpid(-1, &raw, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::string got = wait_for_file(record);
  ASSERT_FALSE(got.empty());
  std::vector<std::string> expected_args;
  for (const std::string& a : args) expected_args.push_back(a + "]");
  EXPECT_EQ(lines_with(got, "["), expected_args);
  EXPECT_EQ(value_of(got, "pwd"), fs::current_path().string());
  EXPECT_EQ(value_of(got, "mark"), "from the starter");
  EXPECT_NE(value_of(got, "ppid"), std::to_string(getpid()));
  EXPECT_EQ(value_of(got, "sid"), value_of(got, "self"));  // a session of its own
  const std::vector<std::string> fds = lines_with(got, "fd=");
  ASSERT_FALSE(fds.empty());
  for (const std::string& target : fds) {
    // Its standard descriptors are /dev/null (1 is the record while it writes), and
    // the shell's own copies of them and of its script.
    EXPECT_TRUE(target == "/dev/null" || target == record + ".tmp" || target == program)
        << target;
  }
}

TEST(StartDetached, AProgramThatCannotBeStartedIsFalseAndLeavesNoChild) {
  TempFolder folder("lang");
  write_text(folder.file("not-executable"), "#!/bin/sh\ntouch ran\n", 0644);
  fs::create_directory(folder.file("a-folder"));
  for (const std::string& path :
       {folder.file("missing"), folder.file("not-executable"), folder.file("a-folder")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(rv::platform::start_detached(path, {"x"}, rv::platform::environment()));
    int raw = 0;
    EXPECT_EQ(waitpid(-1, &raw, WNOHANG), -1);
  }
  EXPECT_FALSE(fs::exists(folder.file("ran")));
}

TEST(Relaunch, AfterASwitchTheLockIsFreeWhenTheSiblingStarts) {
  TempFolder folder("lang");
  ScopedEnv appdata("APPDATA", folder.path());
  ScopedEnv config("QEL_VXQBK_CONFIG", nullptr);
  const std::string lock = rv::data_folder() + "/VelmoraStudio.VantoryBackups";
  const std::string record = folder.file("record");
  // The sibling's first act: try the lock without waiting, as a fast start would.
  write_text(folder.file("sibling"),
             "#!/bin/sh\n"
             "if flock -n '" + lock + "' true; then r=free; else r=held; fi\n"
             "echo $r > '" + record + ".tmp'; mv '" + record + ".tmp' '" + record + "'\n",
             0755);
  ASSERT_TRUE(rv::single_instance());
  ASSERT_NE(run_child({"flock", "-n", lock, "true"}), 0);  // held by this process

  relaunch_path = folder.file("sibling");
  rv::relaunch_if_switched();
  relaunch_path.clear();
  EXPECT_EQ(wait_for_file(record), "free\n");
  rv::release_single_instance();  // a second release does nothing
}

// Run only as a child of the test below, with the command line under test: the event
// loop has ended after a switch to the sibling.
TEST(SwitchChild, DISABLED_AfterTheLoop) {
  const char* sibling_path = std::getenv("TIDEWELL_TEST_SIBLING");
  if (!sibling_path) GTEST_SKIP() << "started by hand";
  relaunch_path = sibling_path;
  rv::relaunch_if_switched();
}

// A window started at login was opened from the tray to use the menu: the sibling must
// come up shown, so it gets every argument but "-iconic".
TEST(Relaunch, AStartAtLoginSwitchedFromTheMenuStartsTheSiblingWithoutIconic) {
  TempFolder folder("lang");
  const std::string record = folder.file("record");
  std::vector<std::string> env = rv::platform::environment();
  rv::platform::set_env_entry(env, "TIDEWELL_TEST_SIBLING",
                              write_recorder(folder.file("sibling"), record));
  rv::platform::set_env_entry(env, "XDG_RUNTIME_DIR", folder.path());
  rv::platform::set_env_entry(env, "GTEST_ALSO_RUN_DISABLED_TESTS", "1");
  rv::platform::set_env_entry(env, "GTEST_FILTER", "SwitchChild.DISABLED_AfterTheLoop");
  std::string out;
  ASSERT_EQ(run_child({rv::exe_path(), "-iconic", "a b", "", "-iconic", "-iconics", "--iconic",
                       "ü"},
                      &out, env),
            0)
      << out;
  EXPECT_EQ(lines_with(wait_for_file(record), "["),
            (std::vector<std::string>{"a b]", "]", "-iconics]", "--iconic]", "ü]"}));
}

// The built executable of this test's build, copied into a folder of its own so that
// its sibling there can be a recorder (or missing, or not executable).
class Installed {
 public:
  Installed() : folder_("lang"), exe_(folder_.file(own == "es" ? "Tidewell" : "Tidewell-en")) {
    fs::copy_file(uitest::executable(own), exe_);
    fs::create_directories(home() + "/Velmora Studio Demos");
  }
  const std::string& exe() const { return exe_; }
  std::string home() const { return folder_.file("home"); }
  std::string sibling_path() const {
    return folder_.file(own == "es" ? "Tidewell-en" : "Tidewell");
  }
  std::string record() const { return folder_.file("record"); }
  std::string password_file() const { return folder_.file("pw"); }
  void set_language_file(const std::string& text) const {
    write_text(home() + "/Velmora Studio Demos/lang", text);
  }

  // Runs the executable in a mode (the variable set to the value) with LANG alone naming
  // the interface language, as a shell would start it.
  uitest::Outcome run_mode(const std::string& lang, const std::string& variable,
                           const std::string& value) const {
    std::vector<std::string> env = uitest::child_env(home(), "");
    uitest::set_system_language(env, lang);
    uitest::set_var(env, variable, value);
    return uitest::run(exe_, env, 60);
  }

  // Runs the executable with the arguments under the given LANG (LC_ALL and
  // LC_MESSAGES unset) as ssh's askpass program: when it keeps the start, it prints the
  // password and ends; when it hands over, it prints nothing.
  int run(const std::vector<std::string>& args, const std::string& lang, std::string& out) const {
    write_text(password_file(), "s3cret\n");
    std::vector<std::string> kept = uitest::child_env(home(), "");
    uitest::set_var(kept, "LANG", lang);
    uitest::set_var(kept, "QEL_VXQBK_ASKPASS", password_file());
    uitest::set_var(kept, "TIDEWELL_MARK", "kept");
    std::vector<std::string> argv = {exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_child(argv, &out, kept);
  }

 private:
  TempFolder folder_;
  std::string exe_;
};

TEST(StartUp, TheSiblingsLanguageHandsTheStartToItWithTheSameArgumentsBeforeAnyMode) {
  const struct {
    const char* name;
    Opt file;
    std::string lang;
    bool handed;
  } cases[] = {
      {"the file names the sibling's language", Opt(sibling), locale_of(own), true},
      {"the file with CR LF", Opt(sibling + "\r\n"), locale_of(own), true},
      {"the file names our own language", Opt(own), locale_of(sibling), false},
      {"a file with a tab: the system decides", Opt(sibling + "\t"), locale_of(own), false},
      {"an upper-case file: the system decides", Opt(own == "es" ? "EN" : "ES"), locale_of(own),
       false},
      {"no file, Spanish of Mexico", Opt(), "es_MX.UTF-8", own == "en"},
      {"an empty file, Spanish of Mexico", Opt(""), "es_MX.UTF-8", own == "en"},
      {"no file, German", Opt(), "de_DE.UTF-8", own == "es"},
  };
  const std::vector<std::string> args = {"-iconic", "a b", "", "ü"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installed installed;
    write_recorder(installed.sibling_path(), installed.record());
    if (c.file) installed.set_language_file(*c.file);
    std::string out;
    EXPECT_EQ(installed.run(args, c.lang, out), 0);
    if (c.handed) {
      EXPECT_EQ(out, "");  // ended before the askpass reply, or anything else
      const std::string got = wait_for_file(installed.record());
      EXPECT_EQ(lines_with(got, "["), (std::vector<std::string>{"-iconic]", "a b]", "]", "ü]"}));
      EXPECT_EQ(value_of(got, "mark"), "kept");
      EXPECT_EQ(value_of(got, "askpass"), installed.password_file());
      EXPECT_EQ(value_of(got, "pwd"), fs::current_path().string());
    } else {
      EXPECT_EQ(out, "s3cret\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(fs::exists(installed.record()));
    }
  }
}

TEST(StartUp, WithoutAStartableSiblingTheBuildKeepsTheStart) {
  for (const char* sibling_kind : {"missing", "not executable", "a folder"}) {
    SCOPED_TRACE(sibling_kind);
    Installed installed;
    const std::string kind = sibling_kind;
    if (kind == "not executable") {
      write_recorder(installed.sibling_path(), installed.record());
      fs::permissions(installed.sibling_path(), fs::perms(0644));
    } else if (kind == "a folder") {
      fs::create_directory(installed.sibling_path());
    }
    installed.set_language_file(sibling);
    std::string out;
    EXPECT_EQ(installed.run({}, locale_of(sibling), out), 0);
    EXPECT_EQ(out, "s3cret\n");
    EXPECT_FALSE(fs::exists(installed.record()));
  }
}

// Handed over at start-up, the sibling takes this very process: a diagnostic mode's or
// the askpass answer's caller gets the sibling's output and exit status.
TEST(StartUp, TheSiblingGivesItsOutputAndStatusToWhoeverStartedThisBuild) {
  const struct {
    const char* name;
    std::string sibling_exe;
    std::string variable;
    int status;
    std::string out;
  } cases[] = {
      {"the self-test", uitest::executable(sibling), "QEL_VXQBK_SELFTEST", 0, "selftest ok\n"},
      {"a failing self-test", TIDEWELL_SIBLING_SELFTEST_BROKEN_EXE, "QEL_VXQBK_SELFTEST", 1,
       "FAIL "},
      {"the askpass answer", uitest::executable(sibling), "QEL_VXQBK_ASKPASS", 0, "s3cret\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installed installed;
    fs::copy_file(c.sibling_exe, installed.sibling_path());
    write_text(installed.password_file(), "s3cret\n");
    // A plain C locale names no Spanish: English is wanted.
    const uitest::Outcome got =
        installed.run_mode(own == "es" ? "C.UTF-8" : locale_of(sibling), c.variable,
                           c.variable == "QEL_VXQBK_ASKPASS" ? installed.password_file() : "1");
    EXPECT_EQ(got.status, c.status) << got.err;
    EXPECT_EQ(got.out.substr(0, c.out.size()), c.out) << got.err;
  }
}

// Two copies of one build under both names: the second start was handed over and keeps
// the start in its own language instead of handing it back.
TEST(StartUp, AStartHandedOverNeverHandsOverAgain) {
  Installed installed;
  fs::copy_file(installed.exe(), installed.sibling_path());
  installed.set_language_file(sibling);
  write_text(installed.password_file(), "s3cret\n");
  const auto start = std::chrono::steady_clock::now();
  const uitest::Outcome got =
      installed.run_mode(locale_of(sibling), "QEL_VXQBK_ASKPASS", installed.password_file());
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.out, "s3cret\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
