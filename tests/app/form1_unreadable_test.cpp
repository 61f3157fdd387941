// The real executable meeting a settings.tsv or downloaded.tsv that is there and cannot
// be read: it names the file and why on stderr and in a box, writes nothing while the
// box is up (the clock ticks behind it: a minute of it here), and ends when the box is
// closed, with every file of the data folder as it was. Include the test framework
// first: Xlib's macros clash with its names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "support/file_text.h"
#include "support/folder_state.h"
#include "support/processes.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

constexpr uid_t kNobody = 65534;

struct Case {
  const char* what;
  bool closed_files;  // settings.tsv and downloaded.tsv at mode 000, run as an ordinary user
  const char* named;  // the file the program names
};

// One start of the program on a display of its own.
struct Start {
  const Case& c;
  uitest::PrivateX x;
  TempFolder home{"home"}, data{"data"};
  std::map<std::string, std::string> before;
  std::unique_ptr<uitest::Running> program;
  std::string told;

  explicit Start(const Case& which) : c(which) {}

  void prepare() {
    // A panel on loopback's discard port and a stored token: what a connect would use.
    write_text(data.file("settings.tsv"), "base\thttp://127.0.0.1:9\nfolder\t" + home.path() +
                                              "\nnext\t5\n" +
                                              "inst\t11\tcrm\t\t\t1\t0\t\t\t0\t0\t\t\t0\t0\t0\n");
    write_text(data.file("downloaded.tsv"), "crm\t" + home.file("a.zip") + "\t5\t1\n");
    write_text(data.file("token.key"), "stored-token\n", 0600);
    const rv::Texts& t = rv::texts();
    if (c.closed_files) {
      for (const char* name : {"settings.tsv", "downloaded.tsv"})
        ::chmod(data.file(name).c_str(), 0);
      told = rv::format(t.data_file_unreadable, {data.file(c.named), t.read_denied});
    } else {
      std::filesystem::remove(data.file(c.named));
      std::filesystem::create_directory(data.file(c.named));
      told = rv::format(t.data_file_unreadable, {data.file(c.named), t.read_folder});
    }
    before = folder_state(data.path());
  }

  void run() {
    std::vector<std::string> env = uitest::child_env(home.path(), x.name());
    uitest::set_var(env, "QEL_VXQBK_CONFIG", data.path());
    uitest::set_var(env, "LC_MESSAGES", rv::texts().lang == "en" ? "en_US.UTF-8" : "es_ES.UTF-8");
    const std::string exe = uitest::executable(rv::texts().lang);
    if (c.closed_files && ::geteuid() == 0) {
      // Root reads any file: the program runs as nobody, in folders of its own.
      for (const std::string& folder : {home.path(), data.path()}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
          ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
      }
      before = folder_state(data.path());
      program = std::make_unique<uitest::Running>(
          "/usr/bin/setpriv", env,
          std::vector<std::string>{"--reuid=65534", "--regid=65534", "--clear-groups", exe});
    } else {
      program = std::make_unique<uitest::Running>(exe, env);
    }
  }

  // The box: of the two windows under the program's name, the one made last.
  uitest::Window box() {
    uitest::Window last = 0;
    for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
      if (w.title == rv::texts().design_title && w.id > last) last = w.id;
    return last;
  }
};

TEST(Form1Unreadable, TheFileIsNamedAndNothingInTheDataFolderChanges) {
  const Case cases[] = {
      {"mode 000, an ordinary user", true, "settings.tsv"},
      {"a folder in place of downloaded.tsv", false, "downloaded.tsv"},
  };
  std::vector<std::unique_ptr<Start>> starts;
  for (const Case& c : cases) {
    starts.push_back(std::make_unique<Start>(c));
    ASSERT_TRUE(starts.back()->x.ok());
    starts.back()->prepare();
    starts.back()->run();
  }
  const auto started = std::chrono::steady_clock::now();
  for (auto& s : starts) {
    SCOPED_TRACE(s->c.what);
    ASSERT_TRUE(s->program->wait_err(s->told + "\n", 20)) << s->program->err();
    EXPECT_EQ(uitest::wait_for_windows(s->x.display(), rv::texts().design_title, 2, 20), 2u);
  }
  // A minute of the clock: a due run, the hourly retention and any save would come now.
  std::this_thread::sleep_until(started + std::chrono::seconds(61));
  for (auto& s : starts) {
    SCOPED_TRACE(s->c.what);
    ASSERT_TRUE(s->program->alive()) << s->program->err();
    EXPECT_TRUE(children_of(s->program->pid()).empty());  // no curl, no ssh
    EXPECT_EQ(folder_state(s->data.path()), s->before);
    uitest::close_window(s->x.display(), s->box());
    EXPECT_EQ(s->program->wait(20), 1) << s->program->err();
    EXPECT_EQ(folder_state(s->data.path()), s->before);
  }
}

}  // namespace
