// Whole panel jobs through rv::Runner::run against the fake panel, with the runner's
// waits shortened: the exact event sequences, the files left in the backup folder and
// the requests the panel saw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/text/display.h"
#include "engine/store/files.h"
#include "engine/store/final_name.h"
#include "engine/store/row_folders.h"
#include "engine/runner.h"
#include "engine/runner_timings.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "fake_panel.h"
#include "platform/file_system.h"
#include "support/build_language.h"
#include "support/scoped_env.h"
#include "support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using fake::Panel;
using fake::Script;
using Lines = std::vector<std::string>;


// Expected when the status is acceptable but the body is not: it is no JSON, or it lacks a usable
// task id.
const std::string kUnreadable =
    es_en("El panel contestó algo que no entiendo", "The panel answered something I don't understand");

// One line per event; the job's id is checked on every event but `finished`.
std::string describe(const rv::Ev& e) {
  // States are printed as bare numbers. In the sequences below, 2 comes before the request for a
  // new backup, 3 before the listing, 4 before the download, 5 with a file just stored, 6 with one
  // that was already there, and 7 with the message of a failure.
  switch (e.kind) {
    case rv::update:
      return "update " + std::to_string(e.state) + (e.text.empty() ? "" : " " + e.text);
    case rv::found:
      return "found " + std::to_string(e.backup_id) + " " + e.file + " " + e.created_at + " " +
             std::to_string(e.size) + (e.include_filestore ? " fs" : "");
    case rv::stored:
      return "stored " + std::to_string(e.state) + " " + e.file + " " + std::to_string(e.size);
    case rv::finished: return "finished";
    default: return "kind " + std::to_string(e.kind);
  }
}

// The three backups of "acme": the newest is the one in the middle.
const std::string kBackups =
    R"([{"id": 7, "instance": "acme", "filename": "acme_22.zip", "created_at": "2026-11-22T03:00:00+01:00", "file_size": 100},
        {"id": 9, "instance": "acme", "filename": "acme_24.zip", "created_at": "2026-11-24T03:00:00+01:00", "file_size": 2048, "include_filestore": true},
        {"id": 8, "instance": "acme", "filename": "acme_23.zip", "created_at": "2026-11-23T03:00:00+01:00", "file_size": 300}])";
// The line for id 9, the middle entry of kBackups. A job that took the first or the last entry
// would report 7 or 8 instead. The closing "fs" comes from include_filestore, which the other two
// entries do not have.
const std::string kFound = "found 9 acme_24.zip 2026-11-24T03:00:00+01:00 2048 fs";

// A listing with a single entry and a fixed date, so the "found" line can be written out in the
// tests. It has no include_filestore member, so that line has no "fs". A size of 0 stands for a
// size the panel does not know, and `id` decides which download route the job will ask for.
std::string one_backup(const std::string& name, const std::string& file, int64_t size,
                       int32_t id = 9) {
  return "[{\"id\": " + std::to_string(id) + ", \"instance\": " + fake::quoted(name) + ", \"filename\": " +
         fake::quoted(file) + ", \"created_at\": \"2026-11-24T03:00:00+01:00\", \"file_size\": " +
         std::to_string(size) + "}]";
}

// Gives each test a new backup folder, a new runner and an empty event list, while the server and
// its script are shared by the whole process. A test therefore calls panel.set before a run that
// reaches the server, or it would get the previous test's answers and log.
class PanelJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // The timings are one object for the whole process, so they are put back to their defaults
    // before the single change below, and again in TearDown for whatever test comes next.
    rv::runner_timings() = rv::RunnerTimings{};
    rv::runner_timings().step_ms = 1;  // 3 s waits take 30 ms, 10 s waits 100 ms
    folder = fake::temp_folder("backups");
    runner.base = panel.http();
    runner.token = fake::kToken;
    runner.folder = folder;
    // The job's number goes into the path of the request for a new backup
    // (/api/instances/5/backup/), its name into the query of the listing (?instance=acme) and into
    // the folder name.
    runner.jobs = {rv::Job{5, "acme", 0}};
  }
  void TearDown() override { rv::runner_timings() = rv::RunnerTimings{}; }

  // Runs the jobs with a flag that stays false; tests that cancel call runner.run themselves. The
  // events are kept after the call, so a test can look at fields that describe() leaves out, such
  // as part_path, total, folder or id.
  Lines run() {
    events.clear();
    std::atomic<bool> cancel{false};
    runner.run([this](const rv::Ev& e) { events.push_back(e); }, cancel);
    return lines();
  }
  Lines lines() const {
    Lines out;
    for (const rv::Ev& e : events) {
      if (e.kind != rv::finished) {
        EXPECT_NE(e.id, 0) << describe(e);
      }
      out.push_back(describe(e));
    }
    return out;
  }
  // Every file below the backup folder as "relative path size".
  Lines files() const {
    // Folders are not listed, and a leftover partial file would show up, which is why many tests
    // compare the whole list. The iterator throws when the backup folder itself does not exist, so
    // a test that removed it relies on the job having made it again.
    Lines out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file())
        out.push_back(fs::relative(entry.path(), folder).string() + " " +
                      std::to_string(entry.file_size()));
    }
    // The order in which a folder is read is not defined, so the lines are sorted to compare equal
    // from run to run.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string at(const std::string& relative) const { return folder + "/" + relative; }

  // Taking the reference starts the server if this is the first use in the process.
  Panel& panel = Panel::get();
  std::string folder;
  rv::Runner runner;
  std::vector<rv::Ev> events;
};

TEST(SleepUnlessCancelled, StepsAndEarlyEnd) {
  using clock = std::chrono::steady_clock;
  auto took_ms = [](clock::time_point start) {
    return std::chrono::duration<double, std::milli>(clock::now() - start).count();
  };
  // This test does not use the fixture, so it sets the shared timings itself and puts them back on
  // its last line. One second of waiting is ten steps: at 5 ms a step that makes 50 ms.
  rv::runner_timings().step_ms = 5;
  std::atomic<bool> cancel{false};
  auto start = clock::now();
  rv::sleep_unless_cancelled(1, cancel);  // 10 steps
  EXPECT_GE(took_ms(start), 50);
  start = clock::now();
  rv::sleep_unless_cancelled(0, cancel);
  rv::sleep_unless_cancelled(-3, cancel);
  EXPECT_LT(took_ms(start), 50);  // at once (the bound leaves room for a loaded machine)
  cancel = true;
  start = clock::now();
  rv::sleep_unless_cancelled(100, cancel);
  EXPECT_LT(took_ms(start), 50);  // ignoring the flag would take 5 s

  // Ten seconds would be 100 steps of 100 ms. The flag is set after about 250 ms, in the middle of
  // the third step, so a wait that looks at it between steps ends near 300 ms. The upper bound of
  // 500 ms leaves two more steps for a busy machine.
  rv::runner_timings().step_ms = 100;  // the program's own step
  cancel = false;
  std::thread quit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    cancel = true;
  });
  start = clock::now();
  rv::sleep_unless_cancelled(10, cancel);
  quit.join();
  EXPECT_GE(took_ms(start), 250);
  EXPECT_LT(took_ms(start), 500);
  rv::runner_timings() = rv::RunnerTimings{};
}

TEST_F(PanelJob, NoJobsOrCancelledRunSendOnlyFinished) {
  runner.jobs.clear();
  EXPECT_EQ(run(), Lines{"finished"});

  runner.jobs = {rv::Job{5, "acme", 0}, rv::Job{6, "beta", 0}};
  // The empty script is there to clear the request log, so that the check for no requests at the
  // end speaks of this run alone.
  panel.set(Script());
  // The flag is already true when the run starts. Neither job may report a state or send a
  // request, yet "finished" must still come, since it closes the run in this case too.
  std::atomic<bool> cancel{true};
  events.clear();
  runner.run([this](const rv::Ev& e) { events.push_back(e); }, cancel);
  EXPECT_EQ(lines(), Lines{"finished"});
  EXPECT_TRUE(panel.requests().empty());
}

TEST_F(PanelJob, NoTokenFailsAtOnce) {
  panel.set(Script());
  runner.token.clear();
  // With a new backup wanted, the job's first request would create something on the panel. The
  // expected lines have no "update 2" and the log is empty, so the token is checked before that
  // point.
  runner.fresh = true;
  EXPECT_EQ(run(), (Lines{"update 7 " + es_en("Falta el token: escríbalo arriba y pulse Conectar",
                                               "The token is missing: type it above and press Connect"),
                          "finished"}));
  EXPECT_TRUE(panel.requests().empty());
}

TEST_F(PanelJob, DownloadsTheNewestThenFindsItPresent) {
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  const std::string path = at("acme/acme_24.zip");
  // The events are numbered from 0 in this order, so events[2] below is the "update 4" that
  // announces the download. It carries the path of the partial file and the expected total, from
  // which progress can be followed.
  EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4", "stored 5 " + path + " 2048", "finished"}));
  EXPECT_EQ(events[2].part_path, path + ".part");
  EXPECT_EQ(events[2].total, 2048);
  EXPECT_EQ(files(), Lines{"acme/acme_24.zip 2048"});
  std::string blob, got;
  // The server leaves the file it generated in its folder, named after its size. Comparing with it
  // checks the content, which a check of the length alone would not.
  ASSERT_TRUE(rv::read_file(panel.folder() + "/blob-2048", blob));
  ASSERT_TRUE(rv::read_file(path, got));
  EXPECT_EQ(got, blob);
  EXPECT_EQ(panel.request_lines(),
            (Lines{"GET /api/backups/?instance=acme", "GET /api/backups/9/download/"}));

  // The same answers are set again to clear the log. The second run must list, see a file of the
  // right name and size, report 6 and stop there, with no "update 4" and no download request.
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  EXPECT_EQ(run(), (Lines{"update 3", kFound, "stored 6 " + path + " 2048", "finished"}));
  EXPECT_EQ(panel.request_lines(), Lines{"GET /api/backups/?instance=acme"});
  EXPECT_EQ(files(), Lines{"acme/acme_24.zip 2048"});
}

// The panel names its backup files, and one may end in ".part" as the job's partial
// files do. Stored and recorded as the window records it, it outlasts the start-up's
// removal of partial files, and the next run finds it present.
TEST_F(PanelJob, ABackupNamedLikeAPartialFileOutlastsTheStartUpAndIsFoundPresent) {
  const Script script = Script()
                            .on("GET /api/backups/?instance=acme",
                                {fake::json(200, one_backup("acme", "acme.zip.part", 2048))})
                            .on("GET /api/backups/9/download/", {fake::file(2048)});
  const std::string path = at("acme/acme.zip.part");
  const std::string found = "found 9 acme.zip.part 2026-11-24T03:00:00+01:00 2048";
  panel.set(script);
  ASSERT_EQ(run(),
            (Lines{"update 3", found, "update 4", "stored 5 " + path + " 2048", "finished"}));
  // Event 3 is the "stored" one. It is copied because the next run() clears `events`, and its
  // folder, name and size make up the record handed to remove_partial_files.
  const rv::Ev saved = events.at(3);
  EXPECT_EQ(rv::remove_partial_files(folder, {saved.folder},
                                     {{saved.folder, saved.file, rv::now(), saved.size}}),
            0);
  EXPECT_EQ(files(), Lines{"acme/acme.zip.part 2048"});

  panel.set(script);
  // The name ends in ".part", so only the name and the size can tell this finished file from a
  // partial one. The single request in the log shows that it was recognised.
  EXPECT_EQ(run(), (Lines{"update 3", found, "stored 6 " + path + " 2048", "finished"}));
  EXPECT_EQ(panel.request_lines(), Lines{"GET /api/backups/?instance=acme"});
}

TEST_F(PanelJob, OverHttpsWithALeftoverPartialFile) {
  runner.base = panel.https();
  // Both files hold 17 bytes. The partial one must be started over: had the download been appended
  // to it, the result would have 2065 bytes and not 2048. The complete one differs from the listed
  // 2048 bytes, so it is no copy of this backup and must keep its content and its name.
  fs::create_directories(at("acme"));
  std::ofstream(at("acme/acme_24.zip.part")) << "left from a crash";
  std::ofstream(at("acme/acme_24.zip")) << "older, other size";
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  // The older file of that name is not the job's own: it stays, and the download takes
  // the next free name, where the next run finds it present.
  EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4",
                          "stored 5 " + at("acme/acme_24-2.zip") + " 2048", "finished"}));
  EXPECT_EQ(files(), (Lines{"acme/acme_24-2.zip 2048", "acme/acme_24.zip 17"}));
  EXPECT_EQ(panel.requests().at(0).get("tls").as_text(), "true");
  // The script is not set again, as a route repeats its last answer. The job must look beyond the
  // first name here, because acme_24.zip still has the wrong size and the match is acme_24-2.zip.
  EXPECT_EQ(run(), (Lines{"update 3", kFound, "stored 6 " + at("acme/acme_24-2.zip") + " 2048",
                          "finished"}));
  EXPECT_EQ(events.at(2).folder, "acme");
}

TEST_F(PanelJob, FreshBackupIsPolledUntilDone) {
  runner.fresh = true;
  runner.include_filestore = true;
  // The panel may send the task id as a number or as a string of digits, and both must lead to
  // /api/tasks/5/.
  for (const char* id : {"5", "\"5\""}) {
    SCOPED_TRACE(id);
    // The three answers of the task route are used in turn, so the job polls three times. Polling
    // sends no events of its own: "update 2" appears once, and "update 3" follows when the status
    // is "done".
    panel.set(Script()
                  .on("POST /api/instances/5/backup/", {fake::json(201, std::string("{\"task_id\": ") + id + "}")})
                  .on("GET /api/tasks/5/", {fake::json(200, R"({"status": "pending"})"),
                                            fake::json(200, R"({"status": "running"})"),
                                            fake::json(200, R"({"status": "done"})")})
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                  .on("GET /api/backups/9/download/", {fake::file(2048)}));
    // Without this, the second pass would find the file of the first, report 6 and skip the
    // download.
    fs::remove_all(at("acme"));
    EXPECT_EQ(run(), (Lines{"update 2", "update 3", kFound, "update 4",
                            "stored 5 " + at("acme/acme_24.zip") + " 2048", "finished"}));
    EXPECT_EQ(panel.request_lines(),
              (Lines{"POST /api/instances/5/backup/", "GET /api/tasks/5/", "GET /api/tasks/5/",
                     "GET /api/tasks/5/", "GET /api/backups/?instance=acme",
                     "GET /api/backups/9/download/"}));
    EXPECT_EQ(panel.requests().at(0).get("body").as_text(), "include_filestore=true");
  }
  // The file of the last pass is left in place this time. The new backup is still requested and
  // awaited, but the listing then names a file that is already there, so the run ends with 6. The
  // answer to the first request is 200 here and 201 above, and both are accepted.
  runner.include_filestore = false;
  panel.set(Script()
                .on("POST /api/instances/5/backup/", {fake::json(200, R"({"task_id": 6})")})
                .on("GET /api/tasks/6/", {fake::json(200, R"({"status": "done"})")})
                .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  EXPECT_EQ(run(), (Lines{"update 2", "update 3", kFound, "stored 6 " + at("acme/acme_24.zip") + " 2048",
                          "finished"}));
  EXPECT_EQ(panel.requests().at(0).get("body").as_text(), "include_filestore=false");
}

TEST_F(PanelJob, NewBackupRefusedOrUnreadable) {
  runner.fresh = true;
  // The first five answers have an accepted status but no usable task id: zero, absent, a word, an
  // array and plain text. The last one holds a valid id, yet its status 302 makes it an error. The
  // message for 403 speaks of a read-only token and differs from the one a refused poll or listing
  // gives.
  const std::pair<std::string, std::string> cases[] = {
      {fake::json(201, R"({"task_id": 0})"), kUnreadable},
      {fake::json(201, R"({})"), kUnreadable},
      {fake::json(201, R"({"task_id": "soon"})"), kUnreadable},
      {fake::json(202, R"([5])"), kUnreadable},
      {fake::text(201, "task 5 queued"), kUnreadable},
      {fake::json(403, R"({"detail": "read only"})"),
       es_en("El token es de solo lectura y no puede crear respaldos: desmarque «Crear un "
             "respaldo nuevo» o use otro token",
             "The token is read-only and can't make backups: untick “Make a new backup” or use "
             "another token")},
      {fake::json(500, R"({"detail": "x"})"), es_en("El panel contestó 500: x", "The panel answered 500: x")},
      {fake::json(302, R"({"task_id": 5})"), es_en("El panel contestó 302", "The panel answered 302")},
  };
  for (const auto& [answer, message] : cases) {
    SCOPED_TRACE(answer);
    panel.set(Script().on("POST /api/instances/5/backup/", {answer}));
    EXPECT_EQ(run(), (Lines{"update 2", "update 7 " + message, "finished"}));
    // The request is sent once and not repeated after a failure, as a second one could start a
    // second backup on the panel.
    EXPECT_EQ(panel.request_lines(), Lines{"POST /api/instances/5/backup/"});
  }
}

// Everything a new backup needs up to the stored file, with task 12 and the given answers for its
// polls. The last answer repeats, so a list with one element answers however many polls the job
// makes.
Script fresh_script(std::vector<std::string> polls) {
  Script s;
  s.on("POST /api/instances/5/backup/", {fake::json(201, R"({"task_id": 12})")})
      .on("GET /api/tasks/12/", std::move(polls))
      .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
      .on("GET /api/backups/9/download/", {fake::file(2048)});
  return s;
}

// Counts from the server's log and not from the job's events, so it can also be called from
// another thread while a job is running.
size_t polls(const Panel& panel) {
  size_t n = 0;
  for (const std::string& line : panel.request_lines()) n += line == "GET /api/tasks/12/";
  return n;
}

TEST_F(PanelJob, TaskFailsOrPollIsRefused) {
  runner.fresh = true;
  // The first two are failures of the task itself. The reason comes from result.error; when that
  // is absent, the last line of the log with text in it is shown, so "start" is dropped and the
  // pg_dump line remains. The other three are refusals of the poll, with a message chosen by
  // status, and their detail is not shown.
  const std::pair<std::string, std::string> cases[] = {
      {fake::json(200, R"({"status": "failed", "result": {"error": "disk full"}})"),
       es_en("El respaldo falló en el panel: disk full", "The backup failed on the panel: disk full")},
      {fake::json(200, R"({"status": "failed", "result": {}, "log": "start\npg_dump: error: no space\n"})"),
       es_en("El respaldo falló en el panel: pg_dump: error: no space",
             "The backup failed on the panel: pg_dump: error: no space")},
      {fake::json(401, R"({"detail": "expired"})"),
       es_en("El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle la "
             "verificación en dos pasos",
             "The panel does not accept the token: it may be mistyped, expired or missing "
             "two-step verification")},
      {fake::json(403, R"({"detail": "no"})"),
       es_en("El token no tiene permiso para los respaldos de esta instancia",
             "The token has no permission for the backups of this instance")},
      {fake::json(404, R"({"detail": "Not found."})"),
       es_en("El panel no lo encuentra (¿es correcta la dirección?)",
             "The panel can't find it (is the address right?)")},
  };
  for (const auto& [answer, message] : cases) {
    SCOPED_TRACE(answer);
    // The first poll is answered normally and the second with the case, hence two polls. A refusal
    // with 401, 403 or 404 ends the job at once, unlike the 503 in the next test, which is tried
    // again.
    panel.set(fresh_script({fake::json(200, R"({"status": "running"})"), answer}));
    EXPECT_EQ(run(), (Lines{"update 2", "update 7 " + message, "finished"}));
    EXPECT_EQ(polls(panel), 2u);
  }
}

TEST_F(PanelJob, ThirtyOneUnusableAnswersInARow) {
  runner.fresh = true;
  // One second between polls is ten steps of 1 ms, so thirty-one polls wait about a third of a
  // second in all.
  rv::runner_timings().poll_wait = 1;
  const std::string busy = fake::json(503, R"({"detail": "busy"})");
  panel.set(fresh_script({busy}));
  EXPECT_EQ(run(), (Lines{"update 2", "update 7 " + es_en("El panel contestó 503: busy",
                                                          "The panel answered 503: busy"),
                          "finished"}));
  // Thirty unusable answers in a row are tolerated. The thirty-first ends the job, and its own
  // message is the one reported.
  EXPECT_EQ(polls(panel), 31u);

  // One readable answer starts the count again; an unreadable 200 counts as unusable.
  std::vector<std::string> answers(30, busy);
  // This replaces one of the thirty and adds none. The answers are then 30 unusable, 1 "running",
  // 30 more unusable and 1 "done", 62 in all. If "running" did not reset the count, the first 429
  // would be the thirty-first failure and the job would end there.
  answers[10] = fake::text(200, "<html>maintenance</html>", "text/html");
  answers.push_back(fake::json(200, R"({"status": "running"})"));
  answers.insert(answers.end(), 30, fake::json(429, "{}"));
  answers.push_back(fake::json(200, R"({"status": "done"})"));
  panel.set(fresh_script(answers));
  EXPECT_EQ(run(), (Lines{"update 2", "update 3", kFound, "update 4",
                          "stored 5 " + at("acme/acme_24.zip") + " 2048", "finished"}));
  EXPECT_EQ(polls(panel), 62u);
}

TEST_F(PanelJob, TaskPastTheDeadline) {
  runner.fresh = true;
  rv::runner_timings().poll_wait = 1;
  // The deadline is measured by the clock and not in steps: a one-second wait takes 10 ms here,
  // yet the job must last at least a full second. The upper bound leaves room for the polls still
  // under way and for a slow machine.
  rv::runner_timings().deadline = 1;
  panel.set(fresh_script({fake::json(200, R"({"status": "running"})")}));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(), (Lines{"update 2", "update 7 " + es_en("El respaldo tarda demasiado en el panel",
                                                          "The backup is taking too long on the panel"),
                          "finished"}));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(took, 1.0);
  EXPECT_LT(took, 3.5);
  // Guards against a job that sleeps through to its deadline without asking: with about 10 ms
  // between polls, many fit into the second.
  EXPECT_GT(polls(panel), 3u);
}

TEST_F(PanelJob, CancelDuringTheWaitEndsTheJobSilently) {
  runner.fresh = true;
  // The short steps of SetUp would make the ten-second wait last 100 ms, and it would be over
  // before the flag is set. With first_wait at 0 the first poll goes out at once, and at 600 ms
  // the job is in the wait after it.
  rv::runner_timings() = rv::RunnerTimings{};  // the program's own 100 ms steps
  rv::runner_timings().first_wait = 0;
  runner.jobs = {rv::Job{5, "acme", 0}, rv::Job{6, "beta", 0}};
  panel.set(fresh_script({fake::json(200, R"({"status": "running"})")}));
  std::atomic<bool> cancel{false};
  std::atomic<int64_t> set_at{0};
  std::thread quit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // inside the 10-s wait
    set_at = std::chrono::steady_clock::now().time_since_epoch().count();
    cancel = true;
  });
  events.clear();
  runner.run([this](const rv::Ev& e) { events.push_back(e); }, cancel);
  // Taken before the join, so that the time spent on the thread does not count. Both times are raw
  // steady clock ticks, which the comparison below reads as nanoseconds. The limit of 250 ms
  // allows one step of 100 ms and some delay.
  const int64_t ended = std::chrono::steady_clock::now().time_since_epoch().count();
  quit.join();
  // A cancelled job reports no failure: after "update 2" comes "finished" at once, without an
  // "update 7".
  EXPECT_EQ(lines(), (Lines{"update 2", "finished"}));
  EXPECT_LT(std::chrono::nanoseconds(ended - set_at.load()), std::chrono::milliseconds(250));
  EXPECT_EQ(polls(panel), 1u);
  EXPECT_EQ(panel.request_lines().size(), 2u);  // the second job never started
}

// The flag set while the poll that reports "done" is on its way is seen once the task is
// done: the job ends there, before it looks for the backup.
TEST_F(PanelJob, CancelWhileTheLastPollRunsEndsTheJobSilently) {
  runner.fresh = true;
  // The answer is held back for a second. The thread watches the request log, sees the poll arrive
  // and sets the flag while curl is still waiting for the reply.
  panel.set(fresh_script({"{\"delay\": 1.0, \"json\": {\"status\": \"done\"}}"}));
  std::atomic<bool> cancel{false};
  // Ends the watching thread if the job should finish without a poll; the join below would
  // otherwise wait without end.
  std::atomic<bool> stop{false};
  std::thread quit([&] {
    while (!stop && polls(panel) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel = true;
  });
  events.clear();
  runner.run([this](const rv::Ev& e) { events.push_back(e); }, cancel);
  stop = true;
  quit.join();
  EXPECT_EQ(lines(), (Lines{"update 2", "finished"}));
  // The task did report "done", but no listing follows, so the flag is looked at between the two
  // phases.
  EXPECT_EQ(panel.request_lines(), (Lines{"POST /api/instances/5/backup/", "GET /api/tasks/12/"}));
}

TEST_F(PanelJob, BackupListRefusedUnreadableOrEmpty) {
  // A listing needs status 200: the 201 that is fine for a new backup is an error here, even with
  // a good body. An empty list is accepted both bare and wrapped in "results". In the last case
  // one entry has no file name and the other has id 0, so neither can be fetched and the list
  // counts as empty.
  const std::pair<std::string, std::string> cases[] = {
      {fake::json(401, R"({"detail": "x"})"),
       es_en("El panel no acepta el token: puede estar mal escrito, haber caducado o faltarle la "
             "verificación en dos pasos",
             "The panel does not accept the token: it may be mistyped, expired or missing "
             "two-step verification")},
      {fake::json(403, "{}"), es_en("El token no tiene permiso para los respaldos de esta instancia",
                                    "The token has no permission for the backups of this instance")},
      {fake::json(201, kBackups), es_en("El panel contestó 201", "The panel answered 201")},
      {fake::text(200, "<html></html>", "text/html"), kUnreadable},
      {fake::json(200, "[]"), es_en("El panel no tiene respaldos de esta instancia",
                                    "The panel has no backups of this instance")},
      {fake::json(200, R"({"count": 0, "results": []})"),
       es_en("El panel no tiene respaldos de esta instancia", "The panel has no backups of this instance")},
      {fake::json(200, R"([{"id": 3, "filename": ""}, {"id": 0, "filename": "x.zip"}])"),
       es_en("El panel no tiene respaldos de esta instancia", "The panel has no backups of this instance")},
  };
  for (const auto& [answer, message] : cases) {
    SCOPED_TRACE(answer);
    panel.set(Script().on("GET /api/backups/?instance=acme", {answer}));
    // "found" and "update 4" are absent: the job ends before it picks a backup, so nothing is
    // created in the folder.
    EXPECT_EQ(run(), (Lines{"update 3", "update 7 " + message, "finished"}));
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(PanelJob, IncompleteDownloadsAreDeleted) {
  const std::string older = at("acme/acme_24.zip");
  fs::create_directories(at("acme"));
  std::ofstream(older) << "older";
  // The listing promises 2048 bytes in both cases. `got` is what arrives, once too little because
  // the connection closes and once too much in a transfer that is complete by itself. Both give
  // the same message, with the two sizes in it.
  struct Case {
    std::string answer;
    int64_t got;
  } cases[] = {
      {fake::file(1000, "\"length\": 2048"), 1000},  // the connection ends early
      {fake::file(3000), 3000},                      // more than the panel promised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    panel.set(Script()
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                  .on("GET /api/backups/9/download/", {c.answer}));
    const std::string message =
        rv::format(es_en("El archivo llegó incompleto ({0} de {1})", "The file arrived incomplete ({0} of {1})"),
                   {rv::size_text(c.got), rv::size_text(2048)});
    EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4", "update 7 " + message, "finished"}));
    EXPECT_EQ(files(), Lines{"acme/acme_24.zip 5"});  // the older file survives
  }
  // The expected messages above are built with size_text itself, so a mistake in it would not show
  // there. These two lines pin its output: plain bytes at 1000, and 2048 / 1024 as 2.0 with the
  // decimal mark of the language.
  EXPECT_EQ(rv::size_text(1000), "1000 B");
  EXPECT_EQ(rv::size_text(2048), es_en("2,0 KB", "2.0 KB"));
}

TEST_F(PanelJob, UnknownSizeAcceptsAnyLengthButNotACutBody) {
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, one_backup("acme", "x.zip", 0))})
                .on("GET /api/backups/9/download/", {fake::file(1000)}));
  EXPECT_EQ(run(), (Lines{"update 3", "found 9 x.zip 2026-11-24T03:00:00+01:00 0", "update 4",
                          "stored 5 " + at("acme/x.zip") + " 1000", "finished"}));
  // Without a size the job downloads every time.
  EXPECT_EQ(run().size(), 5u);
  // Five events, as in the first run, mean that the download took place; a copy found present
  // would give four. The last request in the log confirms it.
  EXPECT_EQ(panel.request_lines().back(), "GET /api/backups/9/download/");

  // The file stored above goes, so that the empty list at the end speaks of the failed download.
  fs::remove_all(at("acme"));
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, one_backup("acme", "x.zip", 0))})
                .on("GET /api/backups/9/download/", {fake::file(1000, "\"length\": 5000")}));
  // The listing has no size to compare with, so the sole sign of a cut body is curl's own error:
  // 1000 bytes came of the 5000 announced. An arrived length that is merely greater than zero is
  // not enough.
  const Lines got = run();
  ASSERT_EQ(got.size(), 5u);
  // rfind with position 0 tests whether the line starts with this text. The rest is curl's
  // wording, and the next check looks for just a part of it.
  EXPECT_EQ(got[3].rfind("update 7 " + es_en("No se puede conectar con el panel: ",
                                             "Can't connect to the panel: "), 0), 0u) << got[3];
  EXPECT_NE(got[3].find("transfer closed"), std::string::npos) << got[3];
  EXPECT_TRUE(files().empty());
}

// The panel's listing gives the size, the download promises more and closes early: the
// file has the listed size but is cut short. It is no backup: the older copy stays, no
// partial file is left and the next run downloads again.
TEST_F(PanelJob, BodyCutShortFailsAlsoAtTheListedSize) {
  fs::create_directories(at("acme"));
  std::ofstream(at("acme/acme_24.zip")) << "older";
  panel.set(Script()
                .on("GET /api/backups/?instance=acme",
                    {fake::json(200, one_backup("acme", "acme_24.zip", 1000))})
                .on("GET /api/backups/9/download/", {fake::file(1000, "\"length\": 2048")}));
  const std::string failed =
      "update 7 " + es_en("No se puede conectar con el panel: ", "Can't connect to the panel: ");
  // The listed size and the received one are both 1000, so a comparison of sizes alone would
  // accept the file. The announced length is 2048, which leaves the 1048 missing bytes that curl
  // names. The second pass shows that the first left nothing that could be taken for a stored
  // copy.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    const Lines got = run();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2], "update 4");
    EXPECT_EQ(got[3].rfind(failed, 0), 0u) << got[3];
    EXPECT_NE(got[3].find("transfer closed with 1048 bytes remaining"), std::string::npos)
        << got[3];
    EXPECT_EQ(files(), Lines{"acme/acme_24.zip 5"});
    EXPECT_EQ(panel.request_lines().back(), "GET /api/backups/9/download/");
  }
}

// Only a regular file counts as a stored copy: a link at one of the names a copy may
// have, pointing at a file of the listed size or at nothing, is passed over, the
// download takes a free name and nothing is written through the link.
TEST_F(PanelJob, ALinkIsNoStoredCopy) {
  const std::string elsewhere = fake::temp_folder("elsewhere");
  const std::string same_size = elsewhere + "/same_size.zip";
  std::ofstream(same_size) << std::string(2048, 'x');
  // In the first case the link holds the plain name, so the download becomes the "-2" file. In the
  // second the link holds "-2" and the plain name is free. In the third the link leads nowhere: a
  // check that follows links would call the name free, but the link itself still occupies it.
  struct Case {
    std::string link, target, stored;
  } cases[] = {
      {"acme_24.zip", same_size, "acme_24-2.zip"},
      {"acme_24-2.zip", same_size, "acme_24.zip"},
      {"acme_24.zip", elsewhere + "/missing.zip", "acme_24-2.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    fs::remove_all(at("acme"));
    fs::create_directories(at("acme"));
    fs::create_symlink(c.target, at("acme/" + c.link));
    panel.set(Script()
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                  .on("GET /api/backups/9/download/", {fake::file(2048)}));
    // "update 4" and state 5 show a real download. Had the link to a file of 2048 bytes counted as
    // a copy, the run would have reported 6.
    EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4",
                            "stored 5 " + at("acme/" + c.stored) + " 2048", "finished"}));
    EXPECT_TRUE(fs::is_symlink(at("acme/" + c.link)));
    EXPECT_EQ(fs::read_symlink(at("acme/" + c.link)), c.target);
    // symlink_status looks at the entry itself. is_regular_file on the bare path would follow a
    // link and also accept one that points to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at("acme/" + c.stored))));
    EXPECT_FALSE(rv::file_exists(at("acme/acme_24.zip.part")));
    EXPECT_FALSE(rv::file_exists(elsewhere + "/missing.zip"));
    std::string kept;
    // The target was filled with the letter x, so a write through the link would show even though
    // the length is the same.
    ASSERT_TRUE(rv::read_file(same_size, kept));
    EXPECT_EQ(kept, std::string(2048, 'x'));
  }
}

// The download's request, as the job hands it to curl, sets no overall time limit, only
// the slow-transfer abort, while the API requests keep theirs. A stand-in for curl on
// PATH keeps each configuration it is given and hands it on to the real curl.
TEST_F(PanelJob, DownloadHasNoTimeLimit) {
  const std::string bin = fake::temp_folder("curl-recorder");
  const std::string path = std::getenv("PATH");
  // The script saves its standard input byte for byte and then starts curl with the former PATH,
  // written into the script, so that the name finds the real program and not the script again.
  std::ofstream(bin + "/curl") << "#!/bin/sh\n"
                               << "config=$(mktemp \"$0.config.XXXXXX\")\n"
                               << "cat > \"$config\"\n"
                               << "PATH=" << fake::quoted(path)
                               << " exec curl \"$@\" < \"$config\"\n";
  fs::permissions(bin + "/curl", fs::perms::owner_all);
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  {
    // The changed PATH is limited to this block, so the checks after it run with the usual one.
    ScopedEnv recorder("PATH", bin + ":" + path);
    EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4",
                            "stored 5 " + at("acme/acme_24.zip") + " 2048", "finished"}));
  }
  std::string listing, download;
  // A configuration is recognised by the end of its URL line. Others that the job may hand to curl
  // match neither text and are passed over.
  for (const std::string& name : rv::platform::folder_entries(bin)) {
    std::string config;
    if (name == "curl" || !rv::read_file(bin + "/" + name, config)) continue;
    if (config.find("/api/backups/?instance=acme\"\n") != std::string::npos) listing = config;
    if (config.find("/api/backups/9/download/\"\n") != std::string::npos) download = config;
  }
  EXPECT_NE(listing.find("\nmax-time = 60\n"), std::string::npos) << listing;
  // This check also fails when no download was recorded. The next one, which looks for the absence
  // of max-time, would pass on an empty text and needs this one before it.
  EXPECT_NE(download.find("\nspeed-limit = 1\nspeed-time = 300\n"), std::string::npos) << download;
  EXPECT_EQ(download.find("max-time"), std::string::npos) << download;
}

// A curl older than 7.63 knows no %{stderr}: it warns about the variable and writes the
// rest of the write-out to standard output, which is the download's file. Through such a
// curl, a download stores the panel's bytes alone, and its status is read right: an
// error's detail is still shown, and curl's reason for a transfer it cut short too.
TEST_F(PanelJob, DownloadsThroughACurlWithoutTheStderrVariable) {
  const std::string bin =
      fake::curl_stand_in("curl-7.61", {fake::curl_step::without_stderr_variable});
  const std::string path = std::getenv("PATH");
  const std::string no_connection =
      es_en("No se puede conectar con el panel: ", "Can't connect to the panel: ");
  // The cases cross the ways a status can be learned through such a curl: plain and encrypted
  // connections, a redirect with two answers in a row, error statuses and a cut transfer. The last
  // one lists no size, so its message has to come from curl and not from a comparison of sizes.
  struct Case {
    std::string what, base;
    std::vector<std::string> answers;  // of the download, then of /media/a.zip
    int64_t listed;                    // the size the listing gives; 0: none
    int64_t stored;                    // bytes of the panel's file stored; 0: none
    std::string failure;               // the job's message when nothing is stored
  } cases[] = {
      {"http", panel.http(), {fake::file(2048)}, 2048, 2048, ""},
      {"https", panel.https(), {fake::file(2048)}, 2048, 2048, ""},
      {"size not listed", panel.http(), {fake::file(1000)}, 0, 1000, ""},
      {"redirected", panel.https(), {"{\"redirect\": \"/media/a.zip\"}", fake::file(2048)}, 2048,
       2048, ""},
      {"404", panel.http(), {fake::json(404, R"({"detail": "x"})")}, 2048, 0,
       es_en("El panel no lo encuentra (¿es correcta la dirección?)",
             "The panel can't find it (is the address right?)")},
      {"500", panel.https(), {fake::json(500, R"({"detail": "disk on fire"})")}, 2048, 0,
       es_en("El panel contestó 500: disk on fire", "The panel answered 500: disk on fire")},
      {"cut short", panel.http(), {fake::file(1000, "\"length\": 2048")}, 0, 0,
       no_connection + "transfer closed with 1048 bytes remaining to read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the whole backup folder, so a case cannot find the file of the one before it; the
    // job makes the folder again.
    fs::remove_all(folder);
    runner.base = c.base;
    Script script;
    script
        .on("GET /api/backups/?instance=acme",
            {fake::json(200, one_backup("acme", "a.zip", c.listed))})
        .on("GET /api/backups/9/download/", {c.answers[0]});
    if (c.answers.size() > 1) script.on("GET /media/a.zip", {c.answers[1]});
    panel.set(script);
    Lines got;
    {
      ScopedEnv older("PATH", bin + ":" + path);
      got = run();
    }
    // The name a.zip is free in each case, so a success has state 5 and the number of bytes that
    // the panel generated. If the write-out had gone into the file, the size would already be
    // larger than this.
    const std::string outcome =
        c.failure.empty() ? "stored 5 " + at("acme/a.zip") + " " + std::to_string(c.stored)
                          : "update 7 " + c.failure;
    EXPECT_EQ(got, (Lines{"update 3",
                          "found 9 a.zip 2026-11-24T03:00:00+01:00 " + std::to_string(c.listed),
                          "update 4", outcome, "finished"}));
    if (!c.failure.empty()) {
      EXPECT_TRUE(files().empty());
      continue;
    }
    EXPECT_EQ(files(), Lines{"acme/a.zip " + std::to_string(c.stored)});
    std::string blob, stored;
    ASSERT_TRUE(rv::read_file(panel.folder() + "/blob-" + std::to_string(c.stored), blob));
    ASSERT_TRUE(rv::read_file(at("acme/a.zip"), stored));
    // Compared inside EXPECT_TRUE, so a failure prints this sentence and not two files of binary
    // data.
    EXPECT_TRUE(stored == blob) << "the stored file is not the panel's, byte for byte";
  }
}

// Each curl gets the way it knows, asked of the curl on PATH, and a new PATH asks again:
// a curl that knows %{stderr} writes its status there as before, one that does not and
// one that does not answer the question have their headers dumped instead, with no
// write-out into the file.
TEST_F(PanelJob, EachCurlOnPathIsAskedHowItTellsTheStatus) {
  using namespace fake::curl_step;
  const std::string path = std::getenv("PATH");
  // `record` stands first in the steps, so the copy shows what the program wrote, before the next
  // step takes %{stderr} out. With api_only a configuration that names no /api/ path ends in exit
  // 7, so such a question to curl stays unanswered while the job's own requests go through. The
  // last case repeats the first to show that the answer for an earlier PATH is not reused.
  struct Case {
    std::string what;
    std::vector<std::string> steps;
    bool write_out;
  } cases[] = {
      {"today's curl", {record}, true},
      {"older curl", {record, without_stderr_variable}, false},
      {"no answer", {record, api_only}, false},
      {"today's curl again", {record}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is a new one in each round, so PATH has a value not seen before even where the
    // steps are the same.
    const std::string bin = fake::curl_stand_in("ask", c.steps);
    fs::remove_all(folder);
    panel.set(Script()
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                  .on("GET /api/backups/9/download/", {fake::file(2048)}));
    {
      ScopedEnv stand_in("PATH", bin + ":" + path);
      EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4",
                              "stored 5 " + at("acme/acme_24.zip") + " 2048", "finished"}));
    }
    std::string download;
    for (const std::string& config : fake::recorded_configs(bin))
      if (config.find("/api/backups/9/download/\"\n") != std::string::npos) download = config;
    // Stops here when no download was recorded, since the searches below would find nothing and
    // could be taken for a curl that dumps its headers.
    ASSERT_FALSE(download.empty());
    // The two ways exclude each other: a write-out on a curl without %{stderr} would end up in the
    // stored file, so there the headers have to be dumped instead.
    const bool has_write_out = download.find("\nwrite-out = ") != std::string::npos;
    const bool dumps_headers = download.find("\ndump-header = ") != std::string::npos;
    EXPECT_EQ(has_write_out, c.write_out) << download;
    EXPECT_EQ(dumps_headers, !c.write_out) << download;
    if (c.write_out) {
      // Inside quotes in a curl configuration, a backslash and an n make a line feed, so the
      // status stands on a line of its own on standard error.
      EXPECT_NE(download.find("write-out = \"%{stderr}\\n%{http_code}\"\n"), std::string::npos);
    }
  }
}

// A curl that cannot do what the program asks at all is told as that, in curl's own
// words, and never as a panel that cannot be reached; nothing is left of the download.
TEST_F(PanelJob, AnUnusableCurlIsToldAsSuch) {
  const std::string path = std::getenv("PATH");
  // `reason` is what must remain of `says`: the leading "curl: " goes, then a number in brackets
  // such as "(4) ", and in the first case the second line with its advice.
  struct Case {
    std::string says;
    int code;
    std::string reason;
  } cases[] = {
      {"curl: option --dump-header: is unknown\n"
       "curl: try 'curl --help' or 'curl --manual' for more information",
       2, "option --dump-header: is unknown"},
      {"curl: (4) A requested feature, protocol or option was not found built-in in this "
       "libcurl due to a build-time decision.",
       4, "A requested feature, protocol or option was not found built-in in this libcurl due "
          "to a build-time decision."},
      {"curl: (48) An unknown option was passed in to libcurl", 48,
       "An unknown option was passed in to libcurl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The listing goes through; the download's curl refuses, as a curl does before any
    // transfer.
    std::string says;  // in single quotes for the shell
    // A single quote cannot stand inside a shell string in single quotes. It is replaced by '\''
    // which closes the string, adds an escaped quote and opens it again; the words 'curl --help'
    // need this.
    for (char ch : c.says) says += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    // The step ends the script when the configuration names a download, with the message on
    // standard error and the case's exit code. Other configurations pass on to the real curl, so
    // the job gets as far as "update 4".
    const std::string bin = fake::curl_stand_in(
        "unusable", {"case $config in *'/download/'*) printf '%s\\n' '" + says + "' >&2; exit " +
                         std::to_string(c.code) + ";; esac\n"});
    panel.set(Script()
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                  .on("GET /api/backups/9/download/", {fake::file(2048)}));
    {
      ScopedEnv stand_in("PATH", bin + ":" + path);
      EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4",
                              "update 7 " + rv::format(es_en("No puedo usar el curl instalado: {0}",
                                                             "I can't use the installed curl: {0}"),
                                                       {c.reason}),
                              "finished"}));
    }
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(PanelJob, RefusedDownloadShowsTheDetail) {
  // A detail is shown for 500 but not for 404, which has a fixed text. The body of the 502 is
  // plain text, not JSON with a detail, so the status stands alone in the message.
  const std::pair<std::string, std::string> cases[] = {
      {fake::json(404, R"({"detail": "x"})"), es_en("El panel no lo encuentra (¿es correcta la dirección?)",
                                                    "The panel can't find it (is the address right?)")},
      {fake::json(500, R"({"detail": "x"})"), es_en("El panel contestó 500: x", "The panel answered 500: x")},
      {fake::text(502, "Bad gateway"), es_en("El panel contestó 502", "The panel answered 502")},
  };
  for (const auto& [answer, message] : cases) {
    SCOPED_TRACE(answer);
    panel.set(Script()
                  .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                  .on("GET /api/backups/9/download/", {answer}));
    EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4", "update 7 " + message, "finished"}));
    // The body of an error answer is no backup, so neither a partial nor a finished file may
    // remain after the refusal.
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(PanelJob, UnsafeNamesAreMadeSafe) {
  // The same name is treated in two ways. In the query it is percent-encoded, with %20 for the
  // blank and %2F for the slash; as a folder it keeps the blank and turns the slash into "_". The
  // "found" line still shows the panel's file name, while the stored path has a_b_.zip for
  // a:b*.zip.
  runner.jobs = {rv::Job{11, "mi instancia/1", 0}};
  panel.set(Script()
                .on("GET /api/backups/?instance=mi%20instancia%2F1",
                    {fake::json(200, one_backup("mi instancia/1", "a:b*.zip", 10))})
                .on("GET /api/backups/9/download/", {fake::file(10)}));
  EXPECT_EQ(run(), (Lines{"update 3", "found 9 a:b*.zip 2026-11-24T03:00:00+01:00 10", "update 4",
                          "stored 5 " + at("mi instancia_1/a_b_.zip") + " 10", "finished"}));
  EXPECT_EQ(files(), Lines{"mi instancia_1/a_b_.zip 10"});
}

TEST_F(PanelJob, NamesThatShareASafeNameKeepApart) {
  // "a/b" and "a:b" both make "a_b"; their newest backups have one name and one size.
  // Once the second was found "present" in the first one's folder and never fetched.
  rv::Row ab, a_colon_b;
  ab.id = 21;
  ab.name = "a/b";
  a_colon_b.id = 22;
  a_colon_b.name = "a:b";
  // These are the folders the window would use. The loop runs the jobs once with them and once
  // with empty ones, and both times expects the files in the same two folders, so the runner has
  // to arrive at them by itself.
  const std::vector<std::string> keys = rv::row_folders({ab, a_colon_b}, {});
  // As the window runs them (keys from its rows), and as the live test does (no keys).
  for (const std::vector<std::string>& given : {keys, std::vector<std::string>{"", ""}}) {
    fs::remove_all(folder);
    panel.set(Script()
                  .on("GET /api/backups/?instance=a%2Fb",
                      {fake::json(200, one_backup("a/b", "b.zip", 10, 31))})
                  .on("GET /api/backups/?instance=a%3Ab",
                      {fake::json(200, one_backup("a:b", "b.zip", 10, 32))})
                  .on("GET /api/backups/31/download/", {fake::file(10)})
                  .on("GET /api/backups/32/download/", {fake::file(10)}));
    runner.jobs = {rv::Job{21, "a/b", 0, given[0]}, rv::Job{22, "a:b", 0, given[1]}};
    const Lines got = run();
    // Four events for each of the two jobs and one "finished". The "stored" events are therefore
    // at 3 and 7, and the length must be right before they are indexed.
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[3], "stored 5 " + at(keys[0] + "/b.zip") + " 10");
    EXPECT_EQ(got[7], "stored 5 " + at(keys[1] + "/b.zip") + " 10");
    EXPECT_EQ(events[3].folder, keys[0]);
    EXPECT_EQ(events[7].folder, keys[1]);
    // Both backups are called b.zip and have 10 bytes, so separate folders are all that keeps the
    // second from being taken for the first. files() is sorted, so the comparison also relies on
    // the first folder name sorting before the second.
    EXPECT_EQ(files(), (Lines{keys[0] + "/b.zip 10", keys[1] + "/b.zip 10"}));
    EXPECT_EQ(panel.request_lines(),
              (Lines{"GET /api/backups/?instance=a%2Fb", "GET /api/backups/31/download/",
                     "GET /api/backups/?instance=a%3Ab", "GET /api/backups/32/download/"}));
  }
}

TEST_F(PanelJob, RedirectedAndSlowDownloads) {
  const int64_t size = 96 * 1024;
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, one_backup("acme", "a.zip", size))})
                .on("GET /api/backups/9/download/", {"{\"redirect\": \"/media/a.zip\"}"})
                .on("GET /media/a.zip", {fake::file(size, "\"rate\": 196608")}));
  // The body goes straight into the partial file while curl runs.
  std::atomic<bool> done{false};
  // Written by the watching thread and read after its join, so it needs no lock. The value stays
  // at -1 unless a size strictly between nothing and the whole was seen; the rate in the answer
  // slows the body down enough for a look every 20 ms to catch one.
  int64_t seen_while_running = -1;
  std::thread watch([&] {
    const std::string part = at("acme/a.zip.part");
    while (!done) {
      const int64_t now = rv::file_size(part);
      if (now > 0 && now < size) seen_while_running = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const Lines got = run();
  done = true;
  watch.join();
  EXPECT_EQ(got, (Lines{"update 3", "found 9 a.zip 2026-11-24T03:00:00+01:00 98304", "update 4",
                        "stored 5 " + at("acme/a.zip") + " 98304", "finished"}));
  EXPECT_GT(seen_while_running, 0);
  EXPECT_EQ(files(), Lines{"acme/a.zip 98304"});
}

// A redirect the download must not follow ends it with curl's reason and stores
// nothing: an https panel's backup never travels in the clear, no panel's leaves http(s),
// and a loop ends at curl's limit.
TEST_F(PanelJob, RefusedRedirectsStoreNothingAndSayWhy) {
  const std::string no_connection = es_en("No se puede conectar con el panel: ",
                                          "Can't connect to the panel: ");
  // An https panel that redirects to http, a redirect to ftp, and an address that redirects to
  // itself until curl gives up after 50. The reasons are curl's own texts and follow the usual
  // message for a panel that cannot be reached.
  struct Case {
    std::string base, location, reason;
  } cases[] = {
      {panel.https(), panel.http() + "/media/a.zip", R"(Protocol "http" not supported or disabled in libcurl)"},
      {panel.http(), "ftp://127.0.0.1:1/a.zip", R"(Protocol "ftp" not supported or disabled in libcurl)"},
      {panel.http(), "/api/backups/9/download/", "Maximum (50) redirects followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + " to " + c.location);
    runner.base = c.base;
    // Both members change together, because the runner writes to its own folder while at() and
    // files() read the fixture's.
    runner.folder = folder = fake::temp_folder("redirect");
    Script script;
    script.on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
        .on("GET /api/backups/9/download/", {fake::redirect(c.location)})
        .on("GET /media/a.zip", {fake::file(2048)});
    script.open = {"GET /media/a.zip"};  // curl sends the token to the panel's host alone
    panel.set(script);
    EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4", "update 7 " + no_connection + c.reason,
                            "finished"}));
    EXPECT_TRUE(files().empty());
    // An empty folder would not be enough: the target is served without a token, so a request that
    // reached it would have been answered. The log shows that none was sent.
    for (const std::string& line : panel.request_lines()) EXPECT_NE(line, "GET /media/a.zip");
  }
}

TEST_F(PanelJob, FolderOrFileNotWritable) {
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, kBackups)})
                .on("GET /api/backups/9/download/", {fake::file(2048)}));
  // The backup folder is a file: the instance folder cannot be made.
  const std::string blocked = folder + "/blocked";
  // A file in the folder's place fails for root as well, whom missing write permission would not
  // stop. The message names the instance folder, and it comes before "update 4", so nothing has
  // been downloaded yet.
  std::ofstream(blocked) << "x";
  runner.folder = blocked;
  EXPECT_EQ(run(), (Lines{"update 3", kFound,
                          "update 7 " + rv::format(es_en("No puedo escribir en la carpeta {0}",
                                                         "I can't write to the folder {0}"),
                                                   {blocked + "/acme"}),
                          "finished"}));
  // Folders stand at every name the file may take: the rename fails.
  runner.folder = folder;
  // A file cannot be renamed onto a folder, and with each of the kFinalNames numbers taken there
  // is no free name left. The download itself succeeds here, which is why "update 4" comes first.
  // The message names the plain path, not the last one tried.
  for (int n = 1; n <= rv::kFinalNames; ++n)
    fs::create_directories(rv::numbered_name(at("acme/acme_24.zip"), n) + "/inside");
  EXPECT_EQ(run(), (Lines{"update 3", kFound, "update 4",
                          "update 7 " + rv::format(es_en("No puedo guardar el archivo en {0}",
                                                         "I can't save the file in {0}"),
                                                   {at("acme/acme_24.zip")}),
                          "finished"}));
  // The complete download still lay in the partial file when the rename failed, and it must be
  // removed as well.
  EXPECT_FALSE(rv::file_exists(at("acme/acme_24.zip.part")));
}

// A backup folder on a full disk: the panel answers but curl cannot write the body. That
// is the folder's fault, not the panel's or the network's, and nothing is left or stored;
// an error answer that did not fit still reads as the panel's error.
TEST_F(PanelJob, FullBackupFolderSaysItCannotSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const int64_t size = 256 * 1024;
  // Both bodies have 256 KB and the disk holds 64 KB, so curl fails to write in either case. With
  // a good status the folder is to blame; with status 500 the panel's error takes precedence over
  // the failed write.
  struct Case {
    std::string answer, message;
  } cases[] = {
      {fake::file(size),
       rv::format(es_en("No puedo guardar el archivo en {0}", "I can't save the file in {0}"),
                  {at("acme/a.zip")})},
      {fake::file(size, "\"status\": 500"), es_en("El panel contestó 500", "The panel answered 500")},
  };
  // The disk is mounted on the backup folder itself, so the space runs out where the job writes.
  // The rest of the test, the server's log included, keeps its room.
  SmallDisk disk(folder, "64k");
  ASSERT_TRUE(disk.mounted());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    panel.set(Script()
                  .on("GET /api/backups/?instance=acme", {fake::json(200, one_backup("acme", "a.zip", size))})
                  .on("GET /api/backups/9/download/", {c.answer}));
    EXPECT_EQ(run(), (Lines{"update 3", "found 9 a.zip 2026-11-24T03:00:00+01:00 262144", "update 4",
                            "update 7 " + c.message, "finished"}));
    // The part that did fit must go too. In the first round this also gives the space back, so the
    // second starts with the same disk.
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(PanelJob, RunGoesOnAfterAFailedJob) {
  runner.jobs = {rv::Job{5, "acme", 0}, rv::Job{6, "beta", 0}};
  panel.set(Script()
                .on("GET /api/backups/?instance=acme", {fake::json(200, "[]")})
                .on("GET /api/backups/?instance=beta", {fake::json(200, one_backup("beta", "b.zip", 4))})
                .on("GET /api/backups/9/download/", {fake::file(4)}));
  // The first job ends with its failure and the second runs in full. There is one "finished" for
  // the whole run and none between the jobs.
  EXPECT_EQ(run(), (Lines{"update 3",
                          "update 7 " + es_en("El panel no tiene respaldos de esta instancia",
                                              "The panel has no backups of this instance"),
                          "update 3", "found 9 b.zip 2026-11-24T03:00:00+01:00 4", "update 4",
                          "stored 5 " + at("beta/b.zip") + " 4", "finished"}));
  // Events 0 and 1 belong to the first job and 2 to 5 to the second. The ids are the jobs'
  // numbers, 5 and 6, and not the backup's id 9.
  EXPECT_EQ(events[0].id, 5);
  EXPECT_EQ(events[2].id, 6);
  EXPECT_EQ(events[5].id, 6);
}

}  // namespace
