// Ending the real executable while a download runs against the fake panel (a body sent
// slowly). "Salir" or SIGTERM: the program ends with status 0, its curl child ended with
// it, the partial file gone and the settings saved, and the download it cut short is not
// taken for a failure. Killed: curl goes with it, and the next start removes the
// partial file.
#include <gtest/gtest.h>  // first: Xlib's macros clash with its names

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/quit_support.h"
#include "engine/store/secrets.h"
#include "engine/text/texts.h"
#include "panel/fake_panel.h"
#include "support/remembered_state.h"
#include "support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

// A download of the program on a sandbox of its own, under way: its curl child and the
// partial file it writes.
struct Downloading {
  quit::Sandbox s;
  long curl = 0;
  std::string part;

  void start() {
    fake::Panel& panel = fake::Panel::get();
    // About four minutes at this rate: still going whenever the test ends it.
    panel.set(
        fake::Script()
            .on("GET /api/instances/",
                {fake::json(200, R"([{"id": 5, "name": "acme", "odoo_version": "17.0",
                                     "status": "running"}])")})
            .on("GET /api/backups/?instance=acme",
                {fake::json(200, R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip",
                                    "created_at": "2026-11-24T03:00:00+01:00",
                                    "file_size": 50000000}])")})
            .on("GET /api/backups/9/download/", {fake::file(50000000, "\"rate\": 200000")}));
    ASSERT_TRUE(s.x.ok());
    {
      ScopedEnv config("QEL_VXQBK_CONFIG", s.data.path());
      rv::write_token(fake::kToken);
    }
    ASSERT_TRUE(s.start("base\t" + panel.http() + "\nfolder\t" + s.backups.path() + "\nnext\t" +
                        std::to_string(rv::now() + 86400) + "\n"));
    // Listed at load, then "Respaldar ahora".
    ASSERT_TRUE(desk::wait_for([&] { return s.settings_hold("\tacme\t"); }, 20));
    quit::click_backup_now(s.x.display(), s.window);

    part = s.backups.file("acme/acme_24.zip.part");
    ASSERT_TRUE(desk::wait_for(
        [&] {
          curl = quit::child_named(s.program->pid(), "curl");
          return curl && fs::exists(part) && fs::file_size(part) > 0;
        },
        20))
        << s.program->err();
  }

  // The failure that ending curl gives the job is the quit's doing, not the download's:
  // the row is remembered as it was before the run, not as failed, and the history has
  // no failure for it.
  void expect_not_failed() const {
    EXPECT_EQ(remembered_state(s.data.file("settings.tsv"), 5), rv::idle);
    const std::string log = read_text(s.data.file("history.log"));
    EXPECT_EQ(log.find("✗"), std::string::npos) << log;
  }
};

TEST(QuitDuringADownload, EndsCurlRemovesThePartialFileAndSaves) {
  Downloading d;
  ASSERT_NO_FATAL_FAILURE(d.start());
  const auto before = fs::file_time_type::clock::now();
  ASSERT_TRUE(quit::pick_exit(d.s.x.display(), d.s.window));
  quit::expect_clean_end(d.s, d.curl, d.part, d.s.backups.file("acme"), before);
  d.expect_not_failed();
  // The panel saw no second download start after the quit.
  size_t downloads = 0;
  for (const std::string& line : fake::Panel::get().request_lines())
    if (line.find("/download/") != std::string::npos) ++downloads;
  EXPECT_EQ(downloads, 1u);
}

TEST(QuitDuringADownload, ASignalEndsItAsQuitAndAKillTakesCurlAlong) {
  for (int how : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(how);
    Downloading d;
    ASSERT_NO_FATAL_FAILURE(d.start());
    quit::expect_end_by_signal(d.s, how, d.curl, d.part, d.s.backups.file("acme"));
    if (how != SIGKILL) d.expect_not_failed();
  }
}

}  // namespace
