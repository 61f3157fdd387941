// "Salir" while a download runs, in the real executable against the fake panel (a body
// sent slowly): the program ends with status 0, its curl child ended with it, the
// partial file gone and the settings saved.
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
#include "support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

TEST(QuitDuringADownload, EndsCurlRemovesThePartialFileAndSaves) {
  fake::Panel& panel = fake::Panel::get();
  // About four minutes at this rate: still going whenever the test quits.
  panel.set(fake::Script()
                .on("GET /api/instances/",
                    {fake::json(200, R"([{"id": 5, "name": "acme", "odoo_version": "17.0",
                                           "status": "running"}])")})
                .on("GET /api/backups/?instance=acme",
                    {fake::json(200, R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip",
                                          "created_at": "2026-11-24T03:00:00+01:00",
                                          "file_size": 50000000}])")})
                .on("GET /api/backups/9/download/", {fake::file(50000000, "\"rate\": 200000")}));
  quit::Sandbox s;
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

  const std::string part = s.backups.file("acme/acme_24.zip.part");
  long curl = 0;
  ASSERT_TRUE(desk::wait_for(
      [&] {
        curl = quit::child_named(s.program->pid(), "curl");
        return curl && fs::exists(part) && fs::file_size(part) > 0;
      },
      20))
      << s.program->err();

  const auto before = fs::file_time_type::clock::now();
  ASSERT_TRUE(quit::pick_exit(s.x.display(), s.window));
  quit::expect_clean_end(s, curl, part, s.backups.file("acme"), before);
  // The panel saw no second download start after the quit.
  size_t downloads = 0;
  for (const std::string& line : panel.request_lines())
    if (line.find("/download/") != std::string::npos) ++downloads;
  EXPECT_EQ(downloads, 1u);
}

}  // namespace
