// The job for one panel instance: optionally have the panel make a new backup and wait
// for its task, then fetch the instance's newest backup unless it is stored already.
#include <string>

#include "engine/panel/curl.h"
#include "engine/panel/panel.h"
#include "engine/runner.h"
#include "engine/runner_timings.h"
#include "engine/store/files.h"
#include "engine/store/final_name.h"
#include "engine/text/display.h"
#include "engine/text/json.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace rv {
namespace {

constexpr int kUnusableAnswersLimit = 31;
constexpr size_t kErrorReadBack = 4096;

bool parse_trimmed(const std::string& body, Json& out) { return parse_json(trim(body), out); }

// Asks the panel for a new backup: its task id, or 0 once the job has failed.
int64_t ask_new_backup(const Runner& runner, const Job& job, const Emit& emit) {
  Request ask = panel_request(runner.base, runner.token, new_backup_path(job.id));
  ask.method = "POST";
  ask.body = std::string("include_filestore=") + (runner.include_filestore ? "true" : "false");
  const Response asked = perform_request(ask);
  if (asked.status < 200 || asked.status > 299) {
    emit_error(emit, job, panel_error_text(asked, true));
    return 0;
  }
  Json answer;
  const int64_t task = parse_trimmed(asked.body, answer) ? task_id_from_json(answer) : 0;
  if (task <= 0) emit_error(emit, job, texts().panel_unreadable);
  return task;
}

// Polls the task until it is done. True when the job may go on; false when it has ended
// (failed, or stopped by the cancel flag).
bool wait_for_task(const Runner& runner, const Job& job, int64_t task, const Emit& emit,
                   const std::atomic<bool>& cancel) {
  const RunnerTimings& timing = runner_timings();
  const int64_t deadline = now() + timing.deadline;
  sleep_unless_cancelled(timing.first_wait, cancel);
  int unusable = 0;
  for (;;) {
    if (cancel.load()) return false;
    const Response r = perform_request(panel_request(runner.base, runner.token, task_path(task)));
    Json state;
    if (r.status == 200 && parse_trimmed(r.body, state)) {
      const std::string status = state.get("status").as_text();
      if (status == "done") break;
      if (status == "failed") {
        emit_error(emit, job, format(texts().job_task_failed, {task_error_text(state)}));
        return false;
      }
      unusable = 0;
    } else if (r.status == 401 || r.status == 403 || r.status == 404 ||
               ++unusable >= kUnusableAnswersLimit) {
      emit_error(emit, job, panel_error_text(r, false));
      return false;
    }
    if (now() > deadline) {
      emit_error(emit, job, texts().job_task_too_long);
      return false;
    }
    sleep_unless_cancelled(timing.poll_wait, cancel);
  }
  return !cancel.load();
}

// Lists the instance's backups and picks the newest into `newest`; false once the job
// has failed.
bool find_newest(const Runner& runner, const Job& job, const Emit& emit, Backup& newest) {
  const Response listed =
      perform_request(panel_request(runner.base, runner.token, backups_path(job.name)));
  if (listed.status != 200) {
    emit_error(emit, job, panel_error_text(listed, false));
    return false;
  }
  Json answer;
  if (!parse_trimmed(listed.body, answer)) {
    emit_error(emit, job, texts().panel_unreadable);
    return false;
  }
  const std::vector<Backup> backups = backups_from_json(answer);
  const int32_t at = newest_backup(backups);
  if (at < 0) {
    emit_error(emit, job, texts().job_no_backups);
    return false;
  }
  newest = backups[static_cast<size_t>(at)];
  return true;
}

void emit_found(const Emit& emit, const Job& job, const Backup& b) {
  Ev ev;
  ev.kind = found;
  ev.id = job.id;
  ev.backup_id = b.id;
  ev.file = b.filename;
  ev.created_at = b.created_at;
  ev.size = b.file_size;
  ev.include_filestore = b.include_filestore;
  emit(ev);
}

// The copy of a backup of `size` bytes already stored at `path` or under one of the
// numbered names a download of that name may have taken; "" when there is none or the
// panel gave no size. Only a regular file counts: a link there may point anywhere.
std::string stored_copy(const std::string& path, int64_t size) {
  if (size < 1) return "";
  for (int n = 1; n <= kFinalNames; ++n) {
    const std::string name = numbered_name(path, n);
    if (regular_file_size(name) == size) return name;
  }
  return "";
}

// Downloads the backup into the partial file, checks it and gives it a final name.
void download(const Runner& runner, const Job& job, const Backup& b, const std::string& path,
              const Emit& emit) {
  const std::string part = partial_name(path);
  remove_file(part);
  emit_downloading(emit, job.id, part, b.file_size);

  Request get = panel_request(runner.base, runner.token, download_path(b.id));
  get.output = part;
  get.max_time = 0;
  get.status_channel = download_status_channel();
  // run_download rather than perform_request: the download also needs curl's exit
  // code, since a body cut short after a 200 may still have the listed size.
  const CurlRun run = run_download(get);
  const auto cannot_save = [&] { emit_error(emit, job, format(texts().job_cannot_save, {path})); };
  if (run.exit_code == kCurlFileRefused) {
    cannot_save();
    return;
  }
  Response r = read_curl_run(run);

  if (r.status != 200) {
    // The panel's error answer went into the partial file; read it back for its detail.
    if (r.status >= 1) read_file(part, r.body, kErrorReadBack);
    remove_file(part);
    emit_error(emit, job, panel_error_text(r, false));
    return;
  }
  if (run.exit_code == kCurlWriteFailed) {
    // The panel answered but curl could not write the body (a full disk): the folder is
    // to blame, not the panel or the network, whatever size the file reached.
    remove_file(part);
    cannot_save();
    return;
  }
  const int64_t got = file_size(part);
  if (got < 0 || (b.file_size >= 1 && got != b.file_size)) {
    remove_file(part);
    emit_error(emit, job,
               format(texts().job_incomplete,
                      {size_text(got < 0 ? 0 : got), size_text(b.file_size)}));
    return;
  }
  if (run.exit_code != 0 || run.too_large) {
    // curl ended the transfer early (connection dropped, too slow) after a 200: what is
    // in the file is not the whole body, whatever its size. curl's last line holds the
    // reason, which parse_curl_output reads as for a missing status.
    remove_file(part);
    r.status = 0;
    r.error = parse_curl_output(r.body + "\n", run.exit_code).error;
    emit_error(emit, job, panel_error_text(r, false));
    return;
  }
  const std::string stored_as = give_final_name(part, path);
  if (stored_as.empty()) {
    cannot_save();
    return;
  }
  emit_stored(emit, job, saved, stored_as, got);
}

}  // namespace

void Runner::backup_instance(const Job& given, const Emit& emit,
                             const std::atomic<bool>& cancel) {
  const Job job = with_folders({given}, servers)[0];
  if (token.empty()) {
    emit_error(emit, job, texts().job_token_missing);
    return;
  }
  if (fresh) {
    emit_state(emit, job.id, creating);
    const int64_t task = ask_new_backup(*this, job, emit);
    if (task <= 0 || !wait_for_task(*this, job, task, emit, cancel)) return;
  }

  emit_state(emit, job.id, searching);
  Backup newest;
  if (!find_newest(*this, job, emit, newest)) return;
  emit_found(emit, job, newest);

  const std::string dir = join_path(folder, job.folder);
  if (!create_folders(dir)) {
    emit_error(emit, job, format(texts().job_folder_unwritable, {dir}));
    return;
  }
  const std::string path = join_path(dir, safe_name(newest.filename));
  const std::string have = stored_copy(path, newest.file_size);
  if (!have.empty()) {
    emit_stored(emit, job, present, have, newest.file_size);
    return;
  }
  download(*this, job, newest, path, emit);
}

}  // namespace rv
