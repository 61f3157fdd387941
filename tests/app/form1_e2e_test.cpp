// The program as a person uses it: the real executable of this build on a private X
// display with a sandboxed data folder, the fake panel and the SSH rig (a real sshd and
// PostgreSQL). It connects at load, a real click on "Respaldar ahora" backs up, and the
// files, history.log and downloaded.tsv are checked; a missed run starts by itself a
// minute after start; bad input never loses what the files held.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/store/settings.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "panel/fake_panel.h"
#include "ssh/rig.h"
#include "ssh/rig_environment.h"
#include "ssh/support.h"
#include "support/build_language.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/run_child.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/child.h"
#include "ui/x_support.h"

namespace {

const char* const kDatabases[2] = {"ventas", "mi base"};
const bool registered = rig::register_environment({{"ventas", 50}, {"mi base", 50}});

const std::string kInstances =
    R"([{"id": 5, "name": "acme", "odoo_version": "17.0", "status": "running"},
        {"id": 6, "name": "beta", "odoo_version": "16.0", "status": "running"}])";
// acme's file arrives over about three seconds, so a run can be seen going.
constexpr int64_t kAcmeSize = 600000;
const std::string kAcme =
    R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip", "created_at": "2026-11-24T03:00:00+01:00", "file_size": 600000}])";
const std::string kBeta =
    R"([{"id": 10, "instance": "beta", "filename": "beta_24.zip", "created_at": "2026-11-24T04:00:00+01:00", "file_size": 4096}])";

fake::Script panel_script() {
  return fake::Script()
      .on("GET /api/instances/", {fake::json(200, kInstances)})
      .on("GET /api/backups/?instance=acme", {fake::json(200, kAcme)})
      .on("GET /api/backups/9/download/", {fake::file(kAcmeSize, "\"rate\": 200000")})
      .on("GET /api/backups/?instance=beta", {fake::json(200, kBeta)})
      .on("GET /api/backups/10/download/", {fake::file(4096)});
}

bool wait_until(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string server_line(const rig::Rig& rig, int port) {
  return "server\t1\trig\t127.0.0.1\t" + std::to_string(port) + "\t" + rig.user + "\t0\t" +
         rig.key_file + "\n";
}

// One start of the program in a sandbox of its own.
class Session {
 public:
  Session() {
    EXPECT_TRUE(x.ok());
    env = uitest::child_env(home.path(), x.name());
    uitest::set_var(env, "QEL_VXQBK_CONFIG", data.path());
  }

  std::string file(const std::string& name) const { return data.file(name); }
  std::string settings() const { return read_text(file("settings.tsv")); }
  std::string history() const { return read_text(file("history.log")); }

  void write_settings(const std::string& text) { write_text(file("settings.tsv"), text); }
  void write_token(const std::string& token) {
    ScopedEnv config("QEL_VXQBK_CONFIG", data.path());
    rv::write_token(token);
  }

  void start() { program = std::make_unique<uitest::Running>(uitest::executable(rv::texts().lang), env); }

  uitest::Window window() {
    if (uitest::wait_for_windows(x.display(), rv::texts().design_title, 1, 20) < 1) return 0;
    for (const uitest::TopWindow& w : uitest::top_windows(x.display()))
      if (w.title == rv::texts().design_title) return w.id;
    return 0;
  }

  // With TIDEWELL_SHOTS set, the screen as a PNG in that folder, named by the build.
  void shot(const std::string& name) {
    const char* folder = std::getenv("TIDEWELL_SHOTS");
    if (!folder || !*folder) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a clock tick drew it
    EXPECT_TRUE(uitest::grab_png(x.display(), std::string(folder) + "/" + rv::texts().lang +
                                                  "-" + name + ".png"));
  }

  // A real pointer click at a point of the window, through the X test extension.
  bool click(int x_in_window, int y_in_window) {
    const uitest::Window id = window();
    if (!id) return false;
    std::vector<std::string> tool_env = env;
    std::string out;
    return run_child({"xdotool", "mousemove", "--sync", "--window", std::to_string(id),
                      std::to_string(x_in_window), std::to_string(y_in_window), "click", "1"},
                     &out, tool_env) == 0;
  }
  // The middle of "Respaldar ahora" (898, 117, 186 x 30).
  bool click_backup_now() { return click(991, 132); }

  bool close() {
    const uitest::Window id = window();
    if (!id) return false;
    uitest::close_window(x.display(), id);
    return program->wait(20) == 0;
  }

  uitest::PrivateX x;
  TempFolder data{"data"};
  TempFolder home{"home"};
  TempFolder backups{"backups"};
  std::vector<std::string> env;
  std::unique_ptr<uitest::Running> program;
};

std::string start_line(int jobs) {
  return rv::format(rv::texts().history_start, {std::to_string(jobs)});
}
// The end line's text before its first number: "Fin: ".
std::string end_prefix() {
  const std::string& t = rv::texts().history_end;
  return t.substr(0, t.find("{0}"));
}
std::string end_line(int ok, int failed) {
  return rv::format(rv::texts().history_end, {std::to_string(ok), std::to_string(failed)});
}


TEST(Form1EndToEnd, AFreshStartShowsNotConnectedAndTheCloseBoxSaves) {
  Session s;
  s.start();
  ASSERT_NE(s.window(), 0u) << s.program->err();
  s.shot("1-not-connected");
  EXPECT_FALSE(rv::file_exists(s.file("settings.tsv")));  // loading writes nothing
  EXPECT_TRUE(s.close());
  const std::string settings = s.settings();
  EXPECT_EQ(settings.rfind("base\t" + rv::default_panel_address() + "\n", 0), 0u) << settings;
  EXPECT_NE(settings.find("\nevery\t24\nhour\t3\nwday\t0\ndays\t3\n"), std::string::npos);
}

TEST(Form1EndToEnd, ConnectsAtLoadAndBacksUpOnAClick) {
  NEED_RIG();
  fake::Panel& panel = fake::Panel::get();
  panel.set(panel_script());
  Session s;
  s.write_settings("base\t" + panel.http() + "\nfolder\t" + s.backups.path() + "\nnext\t" +
                   std::to_string(rv::now() + 86400) + "\n" + server_line(rig, rig.port));
  s.write_token(fake::kToken);
  s.start();
  ASSERT_NE(s.window(), 0u) << s.program->err();

  // Both sources listed at load: the instances and the databases are remembered.
  ASSERT_TRUE(wait_until([&] {
    const std::string t = s.settings();
    return t.find("\tacme\t") != std::string::npos && t.find("\tbeta\t") != std::string::npos &&
           t.find("\tventas\t") != std::string::npos && t.find("\tmi base\t") != std::string::npos;
  }, 30)) << s.settings() << s.program->err();
  const size_t rows = count_of(s.settings(), "\ninst\t");
  ASSERT_GE(rows, 4u);
  s.shot("2-connected");

  ASSERT_TRUE(s.click_backup_now());
  ASSERT_TRUE(wait_until([&] { return s.history().find(start_line(int(rows))) != std::string::npos; },
                         10));
  s.shot("3-running");
  ASSERT_TRUE(wait_until([&] { return s.history().find(end_line(int(rows), 0)) != std::string::npos; },
                         90))
      << s.history() << s.program->err();
  s.shot("4-done");
  const std::string history = s.history();
  EXPECT_NE(history.find(start_line(int(rows))), std::string::npos) << history;
  EXPECT_EQ(count_of(history, "  ✓ "), rows) << history;
  EXPECT_EQ(count_of(history, "  ✗ "), 0u) << history;
  EXPECT_NE(history.find("  ✓ acme: acme_24.zip (" + rv::size_text(kAcmeSize) + ")\n"),
            std::string::npos);
  EXPECT_NE(history.find("  ✓ beta: beta_24.zip (" + rv::size_text(4096) + ")\n"), std::string::npos);
  EXPECT_NE(history.find("  ✓ ventas (rig): ventas_"), std::string::npos) << history;

  // The backup folder's layout: instance/file, server/database/database_stamp.dump.
  const std::vector<std::string> tree = sshtest::list_tree(s.backups.path());
  EXPECT_NE(std::find(tree.begin(), tree.end(), "acme/acme_24.zip"), tree.end());
  EXPECT_NE(std::find(tree.begin(), tree.end(), "beta/beta_24.zip"), tree.end());
  EXPECT_EQ(read_text(s.backups.file("acme/acme_24.zip")).size(), size_t(kAcmeSize));
  for (const char* db : kDatabases) {
    const std::string folder = s.backups.path() + "/rig/" + rv::safe_name(db);
    const std::vector<std::string> dumps = sshtest::list_folder(folder);
    ASSERT_EQ(dumps.size(), 1u) << folder;
    EXPECT_EQ(read_text(folder + "/" + dumps[0]).substr(0, 5), "PGDMP");
  }
  // downloaded.tsv lists every stored file (saved just after the end line is written).
  EXPECT_TRUE(wait_until([&] { return count_of(read_text(s.file("downloaded.tsv")), "\n") == rows; },
                         10));
  const std::string list = read_text(s.file("downloaded.tsv"));
  EXPECT_EQ(count_of(list, "\n"), rows) << list;
  for (const std::string& f : tree) EXPECT_NE(list.find(s.backups.path() + "/" + f + "\t"),
                                             std::string::npos) << f;

  // Again: the panel's backups are there already, none is downloaded twice.
  ASSERT_TRUE(s.click_backup_now());
  ASSERT_TRUE(wait_until([&] { return count_of(s.history(), end_line(int(rows), 0)) == 2; }, 90))
      << s.history();
  size_t downloads = 0;
  for (const std::string& line : panel.request_lines())
    if (line.find("/download/") != std::string::npos) ++downloads;
  EXPECT_EQ(downloads, 2u);  // one per instance over both runs
  EXPECT_EQ(read_text(s.backups.file("acme/acme_24.zip")).size(), size_t(kAcmeSize));
  const std::string list_after = read_text(s.file("downloaded.tsv"));
  EXPECT_EQ(count_of(list_after, "/acme/acme_24.zip\t"), 1u) << list_after;
  EXPECT_EQ(count_of(list_after, "/beta/beta_24.zip\t"), 1u) << list_after;

  // The close box without a tray icon ends the program; the settings stay saved.
  EXPECT_TRUE(s.close());
  EXPECT_EQ(count_of(s.settings(), "\ninst\t"), rows);
}

TEST(Form1EndToEnd, AMissedRunStartsByItselfAMinuteAfterStart) {
  NEED_RIG();
  fake::Panel& panel = fake::Panel::get();
  panel.set(panel_script());
  Session s;
  // Remembered rows, a run due an hour ago, no token: only the server's databases run.
  s.write_settings("folder\t" + s.backups.path() + "\nnext\t" + std::to_string(rv::now() - 3600) +
                   "\n" + server_line(rig, rig.port));
  const auto started = std::chrono::steady_clock::now();
  s.start();
  ASSERT_NE(s.window(), 0u) << s.program->err();
  ASSERT_TRUE(wait_until([&] { return s.history().find(start_line(2)) != std::string::npos; }, 120))
      << s.history() << s.settings();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(waited, 55.0);
  EXPECT_LE(waited, 75.0);
  ASSERT_TRUE(wait_until([&] { return s.history().find(end_line(2, 0)) != std::string::npos; }, 60))
      << s.history();
  // The schedule moved on: the next run lies ahead.
  const std::string settings = s.settings();
  const size_t at = settings.find("\nnext\t");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(rv::to_int(settings.substr(at + 6, 20)), rv::now());
  EXPECT_TRUE(s.close());
}

TEST(Form1EndToEnd, BadInputKeepsWhatTheFilesHeld) {
  NEED_RIG();
  fake::Panel& panel = fake::Panel::get();
  panel.set(panel_script());
  struct Case {
    const char* name;
    bool reachable_panel;
    std::string token;
    bool refusing_server;
    std::string panel_error;  // in the history
  };
  const Case cases[] = {
      {"unreachable panel, refusing server", false, fake::kToken, true,
       rv::format(rv::texts().panel_no_connection, {""})},
      {"wrong token", true, "wrong", false, rv::texts().panel_token_refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    const std::string base = c.reachable_panel
                                 ? panel.http()
                                 : "http://127.0.0.1:" + std::to_string(free_port());
    const std::string remembered =
        "inst\t5\tacme\t17.0\trunning\t1\t5\t\t" + s.backups.file("acme/old.zip") +
        "\t1700000000\t10\told.zip\t2026-11-20T03:00:00\t10\t0\t0\n";
    const std::string stored = "acme\t" + s.backups.file("acme/old.zip") + "\t1700000000\t10\n";
    s.write_settings("garbage line\n\t\t\nevery\tnonsense\nserver\t1\n\xff\xfe\tx\nbase\t" + base +
                     "\nfolder\t" + s.backups.path() + "\nnext\t" + std::to_string(rv::now() + 86400) +
                     "\n" + server_line(rig, c.refusing_server ? free_port() : rig.port) +
                     remembered);
    write_text(s.file("downloaded.tsv"), stored);
    s.write_token(c.token);
    s.start();
    ASSERT_NE(s.window(), 0u) << s.program->err();
    const std::string failed = rv::format(rv::texts().listing_failed, {""});
    const size_t failures = c.refusing_server ? 2 : 1;
    ASSERT_TRUE(wait_until([&] { return count_of(s.history(), failed) >= failures; }, 40))
        << s.history();
    const std::string history = s.history();
    EXPECT_NE(history.find(failed + c.panel_error), std::string::npos) << history;
    if (c.refusing_server) {
      EXPECT_NE(history.find(failed + "rig: "), std::string::npos) << history;
    }

    if (!c.refusing_server) {
      // The server's databases join the list beside the panel's failure.
      ASSERT_TRUE(wait_until([&] { return s.settings().find("\tventas\t") != std::string::npos; },
                             30));
    }

    // A run now: each row fails with its message; nothing stored is lost.
    ASSERT_TRUE(s.click_backup_now());
    ASSERT_TRUE(wait_until([&] { return count_of(s.history(), "  " + end_prefix()) == 1; }, 60))
        << s.history();
    EXPECT_GE(count_of(s.history(), "  ✗ acme: "), 1u) << s.history();
    if (!c.refusing_server) s.shot("5-failed");
    EXPECT_TRUE(s.program->alive());
    EXPECT_TRUE(s.close());
    const std::string settings = s.settings();
    // The row keeps its last copy and shows the failure's message.
    EXPECT_NE(settings.find("inst\t5\tacme\t17.0\trunning\t1\t7\t" + c.panel_error),
              std::string::npos)
        << settings;
    EXPECT_NE(settings.find("\t" + s.backups.file("acme/old.zip") + "\t1700000000\t10\t"),
              std::string::npos);
    EXPECT_NE(settings.find("server\t1\trig\t127.0.0.1\t"), std::string::npos) << settings;
    EXPECT_EQ(settings.rfind("base\t" + base + "\n", 0), 0u) << settings;
    // The old entry stays first (a dump of a reachable server may follow it).
    EXPECT_EQ(read_text(s.file("downloaded.tsv")).rfind(stored, 0), 0u);
  }
}

}  // namespace
