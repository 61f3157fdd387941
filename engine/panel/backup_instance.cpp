// The job for one panel instance: optionally have the panel make a new backup and wait
// for its task, then fetch the instance's newest backup unless it is stored already.
#include <string>

#include "engine/panel/curl.h"
#include "engine/text/display.h"
#include "engine/store/files.h"
#include "engine/text/json.h"
#include "engine/panel/panel.h"
#include "engine/runner.h"
#include "engine/runner_timings.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace rv {
namespace {

constexpr int kUnusableAnswersLimit = 31;
constexpr size_t kErrorReadBack = 4096;

bool parse_trimmed(const std::string& body, Json& out) { return parse_json(trim(body), out); }

// Asks for a new backup and polls its task. True when the task is done and the job may
// go on; false when the job has ended (failed, or stopped by the cancel flag).
bool make_fresh_backup(const Runner& runner, int32_t id, const Emit& emit,
                       const std::atomic<bool>& cancel) {
  const RunnerTimings& timing = runner_timings();
  emit_state(emit, id, creating);
  Request ask;
  ask.base = runner.base;
  ask.token = runner.token;
  ask.method = "POST";
  ask.path = new_backup_path(id);
  ask.body = std::string("include_filestore=") + (runner.include_filestore ? "true" : "false");
  const Response asked = perform_request(ask);
  if (asked.status < 200 || asked.status > 299) {
    emit_state(emit, id, failed, panel_error_text(asked, true));
    return false;
  }
  Json answer;
  const int64_t task = parse_trimmed(asked.body, answer) ? task_id_from_json(answer) : 0;
  if (task <= 0) {
    emit_state(emit, id, failed, texts().panel_unreadable);
    return false;
  }

  const int64_t deadline = now() + timing.deadline;
  sleep_unless_cancelled(timing.first_wait, cancel);
  int unusable = 0;
  for (;;) {
    if (cancel.load()) return false;
    Request poll;
    poll.base = runner.base;
    poll.token = runner.token;
    poll.path = task_path(task);
    const Response r = perform_request(poll);
    Json state;
    if (r.status == 200 && parse_trimmed(r.body, state)) {
      const std::string status = state.get("status").as_text();
      if (status == "done") break;
      if (status == "failed") {
        emit_state(emit, id, failed, format(texts().job_task_failed, {task_error_text(state)}));
        return false;
      }
      unusable = 0;
    } else if (r.status == 401 || r.status == 403 || r.status == 404) {
      emit_state(emit, id, failed, panel_error_text(r, false));
      return false;
    } else if (++unusable >= kUnusableAnswersLimit) {
      emit_state(emit, id, failed, panel_error_text(r, false));
      return false;
    }
    if (now() > deadline) {
      emit_state(emit, id, failed, texts().job_task_too_long);
      return false;
    }
    sleep_unless_cancelled(timing.poll_wait, cancel);
  }
  return !cancel.load();
}

}  // namespace

void Runner::backup_instance(int32_t id, const std::string& name, const Emit& emit,
                             const std::atomic<bool>& cancel) {
  if (token.empty()) {
    emit_state(emit, id, failed, texts().job_token_missing);
    return;
  }
  if (fresh && !make_fresh_backup(*this, id, emit, cancel)) return;

  emit_state(emit, id, searching);
  Request list;
  list.base = base;
  list.token = token;
  list.path = backups_path(name);
  const Response listed = perform_request(list);
  if (listed.status != 200) {
    emit_state(emit, id, failed, panel_error_text(listed, false));
    return;
  }
  Json answer;
  if (!parse_trimmed(listed.body, answer)) {
    emit_state(emit, id, failed, texts().panel_unreadable);
    return;
  }
  const std::vector<Backup> backups = backups_from_json(answer);
  const int32_t newest = newest_backup(backups);
  if (newest < 0) {
    emit_state(emit, id, failed, texts().job_no_backups);
    return;
  }
  const Backup b = backups[static_cast<size_t>(newest)];

  Ev found_ev;
  found_ev.kind = found;
  found_ev.id = id;
  found_ev.backup_id = b.id;
  found_ev.file = b.filename;
  found_ev.created_at = b.created_at;
  found_ev.size = b.file_size;
  found_ev.include_filestore = b.include_filestore;
  emit(found_ev);

  const std::string dir = join_path(folder, safe_name(name));
  if (!create_folders(dir)) {
    emit_state(emit, id, failed, format(texts().job_folder_unwritable, {dir}));
    return;
  }
  const std::string path = join_path(dir, safe_name(b.filename));
  if (b.file_size >= 1 && file_size(path) == b.file_size) {
    emit_stored(emit, id, present, path, b.file_size);
    return;
  }

  const std::string part = path + ".part";
  remove_file(part);
  emit_downloading(emit, id, part, b.file_size);

  Request get;
  get.base = base;
  get.token = token;
  get.path = download_path(b.id);
  get.output = part;
  get.max_time = 0;
  // run_curl directly rather than perform_request: the download also needs curl's exit
  // code, to tell a body cut short from a whole one when the panel gave no size.
  std::string output;
  const int32_t exit_code = run_curl(curl_config(get), output, part);
  if (exit_code == kCurlFileRefused) {
    emit_state(emit, id, failed, format(texts().job_cannot_save, {path}));
    return;
  }
  Response r = parse_curl_output(output, exit_code);

  if (r.status == 200) {
    const int64_t got = file_size(part);
    if (got < 0 || (b.file_size >= 1 && got != b.file_size)) {
      remove_file(part);
      emit_state(emit, id, failed,
                 format(texts().job_incomplete,
                        {size_text(got < 0 ? 0 : got), size_text(b.file_size)}));
      return;
    }
    if (b.file_size < 1 && exit_code != 0) {
      // curl ended the transfer early (connection dropped, too slow) after a 200: the
      // body went only partly into the file, and there is no size to notice it by.
      // Its last line holds the reason, which parse_curl_output reads as for a
      // missing status.
      remove_file(part);
      r.status = 0;
      r.error = parse_curl_output(r.body + "\n", exit_code).error;
      emit_state(emit, id, failed, panel_error_text(r, false));
      return;
    }
    remove_file(path);
    if (!rename_file(part, path)) {
      remove_file(part);
      emit_state(emit, id, failed, format(texts().job_cannot_save, {path}));
      return;
    }
    emit_stored(emit, id, saved, path, got);
    return;
  }
  // The panel's error answer went into the partial file; read it back for its detail.
  if (r.status >= 1) read_file(part, r.body, kErrorReadBack);
  remove_file(part);
  emit_state(emit, id, failed, panel_error_text(r, false));
}

}  // namespace rv
