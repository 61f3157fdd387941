// rv::live_test against the fake panel: its console lines and its exit status.
#include <gtest/gtest.h>

#include <cstdlib>

#include "diagnostics/live_test.h"
#include "engine/runner_timings.h"
#include "engine/texts.h"
#include "fake_panel.h"

namespace {

using fake::Panel;
using fake::Script;

// Follows the language the program's own texts are using, so the expected messages match in either
// build.
bool spanish() { return rv::texts().lang == "es"; }
// Needed only for the panel messages; labels such as "instancias" and "estado" are expected in
// Spanish whatever the language.
std::string es_en(const std::string& es, const std::string& en) { return spanish() ? es : en; }

// The tests filter by these names and expect these ids in the output, so a change here also
// touches the routes in SetUp and the expected lines.
const std::string kInstances =
    R"([{"id": 5, "name": "acme", "odoo_version": "17.0", "status": "running"},
        {"id": 6, "name": "beta", "odoo_version": "16.0", "status": "running"}])";
// The instance name and file name together give the stored path, acme/acme_24.zip under the output
// folder.
const std::string kAcmeBackups =
    R"([{"id": 9, "instance": "acme", "filename": "acme_24.zip", "created_at": "2026-11-24T03:00:00+01:00", "file_size": 2048}])";

// Keeps exit status and console text together, since the tests check both for every run.
struct Result {
  int status;
  std::string out;
};

// Tests change the process environment directly, so SetUp builds a known state from nothing and
// TearDown removes the four variables again, even after a failed expectation.
class LiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rv::runner_timings().step_ms = 1;
    // The folder has to exist as a value before QEL_VXQBK_OUT is set from it below.
    folder = fake::temp_folder("live");
    // Clearing comes first so that a filter or fresh flag inherited from the shell can't change
    // the expected lines; the two required settings are then put in place.
    for (const char* name : {"QEL_VXQBK_TOKEN", "QEL_VXQBK_OUT", "QEL_VXQBK_FRESH", "QEL_VXQBK_INSTANCE"})
      unsetenv(name);
    setenv("QEL_VXQBK_TOKEN", fake::kToken.c_str(), 1);
    setenv("QEL_VXQBK_OUT", folder.c_str(), 1);
    // Replaces the script on the shared panel for each test. The POST answers task 3, whose status
    // is already "done", so a fresh backup goes straight on to the listing and download.
    panel.set(Script()
                  .on("GET /api/instances/", {fake::json(200, kInstances)})
                  .on("POST /api/instances/5/backup/", {fake::json(201, R"({"task_id": 3})")})
                  .on("GET /api/tasks/3/", {fake::json(200, R"({"status": "done"})")})
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kAcmeBackups)})
                  .on("GET /api/backups/?instance=beta", {fake::json(200, "[]")})
                  .on("GET /api/backups/9/download/", {fake::file(2048)}));
  }
  void TearDown() override {
    rv::runner_timings() = rv::RunnerTimings{};
    for (const char* name : {"QEL_VXQBK_TOKEN", "QEL_VXQBK_OUT", "QEL_VXQBK_FRESH", "QEL_VXQBK_INSTANCE"})
      unsetenv(name);
  }
  // The status is saved before the capture is closed, so everything the call prints lands in out
  // and not on the test's console.
  Result live(const std::string& address) {
    testing::internal::CaptureStdout();
    const int status = rv::live_test(address);
    return {status, testing::internal::GetCapturedStdout()};
  }

  Panel& panel = Panel::get();
  std::string folder;
};

// Each case breaks one thing: first the address, then the folder, then the token.
TEST_F(LiveTest, MissingSettings) {
  const std::string fail = "FAIL faltan QEL_VXQBK_TOKEN o QEL_VXQBK_OUT\n";
  Result r = live("intranet");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fail);
  unsetenv("QEL_VXQBK_OUT");
  r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fail);
  // Puts the folder back, so the last case fails for the token alone.
  setenv("QEL_VXQBK_OUT", folder.c_str(), 1);
  unsetenv("QEL_VXQBK_TOKEN");
  r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, fail);
  // The settings are checked before the panel is contacted, even when the address is good.
  EXPECT_TRUE(panel.requests().empty());
}

// The token is present but refused, so this gets past the settings check and fails at the first
// request.
TEST_F(LiveTest, ListingFails) {
  setenv("QEL_VXQBK_TOKEN", "wrong", 1);
  const Result r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAIL instancias: " +
                       es_en("El panel no acepta el token: puede estar mal escrito, haber caducado "
                             "o faltarle la verificación en dos pasos",
                             "The panel does not accept the token: it may be mistyped, expired or "
                             "missing two-step verification") +
                       "\n");
}

TEST_F(LiveTest, OneStoredOneFailedThenAlreadyThere) {
  const std::string path = folder + "/acme/acme_24.zip";
  // The surrounding spaces and the trailing "/api/" must be stripped, or the scripted routes,
  // which already start with /api/, would not match.
  Result r = live(" " + panel.http() + "/api/ ");
  // Beta's failure comes after acme's success and doesn't turn the status into 1; the summary
  // still reports it as errores=1.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "instancias: 2\n"
                   "estado 5: 3\n"
                   "en el panel 5: acme_24.zip (2048)\n"
                   "estado 5: 4\n"
                   "bajado 5: " + path + " (2048) nuevo\n"
                   "estado 6: 3\n"
                   "error 6: " + es_en("El panel no tiene respaldos de esta instancia",
                                       "The panel has no backups of this instance") + "\n"
                   "live ok=1 errores=1\n");

  setenv("QEL_VXQBK_INSTANCE", "acme", 1);
  // Being set is what counts, not the value: this run makes a new backup, as the added "estado 5:
  // 2" line and the POST below show.
  setenv("QEL_VXQBK_FRESH", "", 1);  // set, though empty
  r = live(panel.http());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "instancias: 2\n"
                   "estado 5: 2\n"
                   "estado 5: 3\n"
                   "en el panel 5: acme_24.zip (2048)\n"
                   "bajado 5: " + path + " (2048) ya estaba\n"
                   "live ok=1 errores=0\n");
  const auto lines = panel.request_lines();
  // Proves that a backup was requested, so the body check in the loop has at least one POST to
  // look at.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "POST /api/instances/5/backup/"), lines.end());
  for (const rv::Json& request : panel.requests()) {
    if (request.get("method").as_text() == "POST") {
      EXPECT_EQ(request.get("body").as_text(), "include_filestore=false");
    }
  }
}

// With "nobody" the listing succeeds but leaves no job, giving ok=0 errores=0 and still status 1.
TEST_F(LiveTest, NothingStored) {
  setenv("QEL_VXQBK_INSTANCE", "nobody", 1);
  Result r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "instancias: 2\nlive ok=0 errores=0\n");

  // Overwrites the earlier filter, so this run covers beta alone and ends with ok=0 errores=1.
  setenv("QEL_VXQBK_INSTANCE", "beta", 1);
  r = live(panel.http());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "instancias: 2\nestado 6: 3\nerror 6: " +
                       es_en("El panel no tiene respaldos de esta instancia",
                             "The panel has no backups of this instance") +
                       "\nlive ok=0 errores=1\n");
}

}  // namespace
