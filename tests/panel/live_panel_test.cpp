// rv::live_test against the fake panel: its console lines and its exit status.
#include <gtest/gtest.h>

#include "diagnostics/live_panel.h"
#include "engine/runner_timings.h"
#include "engine/text/texts.h"
#include "fake_panel.h"
#include "support/build_language.h"
#include "support/scoped_env.h"

namespace {

using fake::Panel;
using fake::Script;


// The ids and names here are tied to the rest of the tests: the ids 5 and 6 appear in the routes
// and the console lines, and the names are what QEL_VXQBK_INSTANCE selects and what the backup
// listing is asked for.
const std::string kInstances =
    R"([{"id": 5, "name": "acme", "odoo_version": "17.0", "status": "running"},
        {"id": 6, "name": "beta", "odoo_version": "16.0", "status": "running"}])";
// The id 9 leads to the scripted download, and file_size equals the 2048 bytes that route serves,
// so the size printed before and after the download is the same.
const std::string kAcmeBackups =
    R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip", "created_at": "2026-11-24T03:00:00+01:00", "file_size": 2048}])";

struct Result {
  int status;
  std::string out;
};

// Members are built before SetUp runs, so the environment is ready when a test starts; a test then
// overrides one variable with a local ScopedEnv. Folder must stay declared above out_, which reads
// it while being built.
class LiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The timings are shared by the whole process, which is why TearDown assigns the defaults
    // again.
    rv::runner_timings().step_ms = 1;
    // Acme can go all the way from listing to download, while beta's empty backup list leads to
    // its error. A new backup is scripted for instance 5 only, so a run with QEL_VXQBK_FRESH has
    // to be limited to acme.
    panel.set(Script()
                  .on("GET /api/instances/", {fake::json(200, kInstances)})
                  .on("POST /api/instances/5/backup/", {fake::json(201, R"({"task_id": 3})")})
                  .on("GET /api/tasks/3/", {fake::json(200, R"({"status": "done"})")})
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kAcmeBackups)})
                  .on("GET /api/backups/?instance=beta", {fake::json(200, "[]")})
                  .on("GET /api/backups/9/download/", {fake::file(2048)}));
  }
  void TearDown() override { rv::runner_timings() = rv::RunnerTimings{}; }
  // Capture starts before the call and ends when the text is fetched, so each Result holds the
  // lines of one run. GoogleTest allows one capture of standard output at a time.
  Result live(const std::string& address) {
    testing::internal::CaptureStdout();
    const int status = rv::live_test(address);
    return {status, testing::internal::GetCapturedStdout()};
  }

  Panel& panel = Panel::get();
  const std::string folder = fake::temp_folder("live");
  ScopedEnv token_{"QEL_VXQBK_TOKEN", fake::kToken};
  ScopedEnv out_{"QEL_VXQBK_OUT", folder};
  ScopedEnv fresh_{"QEL_VXQBK_FRESH", nullptr};
  ScopedEnv instance_{"QEL_VXQBK_INSTANCE", nullptr};
};

// An unusable address gives the same line and status as a missing setting, and the final check
// shows that all three cases end before a request is sent.
TEST_F(LiveTest, MissingSettings) {
  const std::string fail = "FAIL faltan QEL_VXQBK_TOKEN o QEL_VXQBK_OUT\n";
  Result r = live("intranet");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fail);
  {
    // The inner block limits the missing folder to this run, so the next case lacks only the
    // token.
    ScopedEnv no_out("QEL_VXQBK_OUT", nullptr);
    r = live(panel.http());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fail);
  }
  ScopedEnv no_token("QEL_VXQBK_TOKEN", nullptr);
  r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fail);
  EXPECT_TRUE(panel.requests().empty());
}

// A failed listing ends the run: the FAIL line is the whole output, with neither an instance count
// nor a closing summary.
TEST_F(LiveTest, ListingFails) {
  ScopedEnv wrong("QEL_VXQBK_TOKEN", "wrong");
  const Result r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAIL instancias: " +
                       es_en("El panel no acepta el token: puede estar mal escrito, haber caducado "
                             "o faltarle la verificación en dos pasos",
                             "The panel does not accept the token: it may be mistyped, expired or "
                             "missing two-step verification") +
                       "\n");
}

// Both runs share one test because the second depends on the file the first one stored: "nuevo"
// becomes "ya estaba".
TEST_F(LiveTest, OneStoredOneFailedThenAlreadyThere) {
  const std::string path = folder + "/acme/acme_24.zip";
  Result r = live(" " + panel.http() + "/api/ ");
  EXPECT_EQ(r.status, 0);
  // One stored backup is enough for status 0, even with beta's error counted beside it.
  EXPECT_EQ(r.out, "instancias: 2\n"
                   "estado 5: 3\n"
                   "en el panel 5: acme_24.zip (2048)\n"
                   "estado 5: 4\n"
                   "bajado 5: " + path + " (2048) nuevo\n"
                   "estado 6: 3\n"
                   "error 6: " + es_en("El panel no tiene respaldos de esta instancia",
                                       "The panel has no backups of this instance") + "\n"
                   "live ok=1 errores=1\n");

  ScopedEnv only("QEL_VXQBK_INSTANCE", "acme");
  ScopedEnv fresh("QEL_VXQBK_FRESH", "");  // set, though empty
  r = live(panel.http());
  EXPECT_EQ(r.status, 0);
  // The count stays 2 because it covers the whole listing, before the name filter. The fresh
  // backup adds state 2, and state 4 is absent because nothing is downloaded.
  EXPECT_EQ(r.out, "instancias: 2\n"
                   "estado 5: 2\n"
                   "estado 5: 3\n"
                   "en el panel 5: acme_24.zip (2048)\n"
                   "bajado 5: " + path + " (2048) ya estaba\n"
                   "live ok=1 errores=0\n");
  const auto lines = panel.request_lines();
  // Without this check the loop below would pass even if no POST had been sent.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "POST /api/instances/5/backup/"), lines.end());
  for (const rv::Json& request : panel.requests()) {
    if (request.get("method").as_text() == "POST") {
      EXPECT_EQ(request.get("body").as_text(), "include_filestore=false");
    }
  }
}

// Status is 1 whenever ok is 0, whether no instance matched the name (no errors) or the only match
// failed (one error).
TEST_F(LiveTest, NothingStored) {
  {
    ScopedEnv only("QEL_VXQBK_INSTANCE", "nobody");
    const Result r = live(panel.http());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "instancias: 2\nlive ok=0 errores=0\n");
  }
  ScopedEnv only("QEL_VXQBK_INSTANCE", "beta");
  const Result r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "instancias: 2\nestado 6: 3\nerror 6: " +
                       es_en("El panel no tiene respaldos de esta instancia",
                             "The panel has no backups of this instance") +
                       "\nlive ok=0 errores=1\n");
}

}  // namespace
