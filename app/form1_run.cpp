// Backup runs: starting one on a detached thread, applying its events, the retention
// and the history log.
#include <string>
#include <thread>

#include "app/form1.h"
#include "app/hand_back.h"
#include "app/history_log.h"
#include "app/shell_open.h"
#include "app/tray.h"
#include "engine/runner.h"
#include "engine/store/downloaded.h"
#include "engine/store/files.h"
#include "engine/store/schedule.h"
#include "engine/store/secrets.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"

namespace {

// The event is copied to the heap because the worker's own may be gone by the time the copy is
// handled; ownership passes on with the pointer.
void post_run_event(const rv::Ev& ev) { rv::post_event(new rv::Ev(ev)); }

void start_run_worker(rv::Runner runner, std::shared_ptr<std::atomic<bool>> cancel,
                      std::shared_ptr<rv::WorkerEnd> end, rv::SshClaim claim) {
  for (rv::Server& server : runner.servers)
    if (server.use_password) server.password = rv::read_secret(rv::server_secret_name(server.id));
  runner.run(post_run_event, *cancel);
  claim.reset();
  end->mark();
}

// The pointer is into the vector, so it must not be kept across a change of rows. It is null when
// the row has gone since the run began.
rv::Row* row_with_id(std::vector<rv::Row>& rows, int32_t id) {
  for (rv::Row& row : rows)
    if (row.id == id) return &row;
  return nullptr;
}

// The key a stored file is listed under: the folder the job really stored it in, else
// the row's own folder key, else its name.
const std::string& stored_key(const rv::Ev& ev, const rv::Row& row) {
  if (!ev.folder.empty()) return ev.folder;
  return row.folder.empty() ? row.name : row.folder;
}

}  // namespace

void Form1::start_run(int row) {
  const rv::Texts& t = rv::texts();
  if (running) {
    set_message(t.run_busy);
    return;
  }
  const int64_t now = rv::now();
  if (row < 0) {
    settings.next = rv::next_run(now, settings.every, settings.hour, settings.wday);
    settings.last = now;
  }
  // Each refusal saves, so a schedule moved above is kept.
  const auto refuse = [this](const std::string& text) {
    set_message(text);
    save_settings();
    refresh();
  };
  if (token.empty() && settings.servers.empty()) return refuse(t.token_missing);
  if (rv::trim(settings.folder).empty()) return refuse(t.folder_missing);
  rv::Runner runner;
  runner.base = settings.base;
  runner.token = token;
  runner.folder = settings.folder;
  runner.fresh = settings.fresh;
  runner.include_filestore = settings.fs;
  runner.servers = settings.servers;
  run_rows.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    rv::Row& r = rows[i];
    if (row >= 0 ? int(i) != row : !r.marked) continue;
    r.state = rv::queued;
    r.message.clear();
    rv::Job job;
    job.id = r.id;
    job.name = r.name;
    job.server_id = r.server_id;
    job.folder = r.folder;
    runner.jobs.push_back(job);
    run_rows.push_back(r.id);
  }
  if (runner.jobs.empty()) return refuse(t.run_none_marked);
  running = true;
  run_done = run_stored = run_failed = 0;
  run_total = static_cast<int32_t>(runner.jobs.size());
  cancel->exchange(false);
  append_history(rv::format(t.history_start, {std::to_string(run_total)}));
  save_settings();
  refresh();
  if (!live) return;
  run_end = std::make_shared<rv::WorkerEnd>();
  // The run may reach every server one of its jobs lies on, until it ends.
  std::vector<rv::Server> reached;
  for (const rv::Server& s : runner.servers) {
    for (const rv::Job& job : runner.jobs) {
      if (job.server_id != s.id) continue;
      reached.push_back(s);
      break;
    }
  }
  rv::SshClaim claim = ssh_claims.claim(std::move(reached));
  std::thread(start_run_worker, std::move(runner), cancel, run_end, std::move(claim)).detach();
}

bool Form1::apply_result(const rv::Ev& ev, bool save_and_refresh) {
  const rv::Texts& t = rv::texts();
  bool changed = true;
  const int64_t now = rv::now();
  rv::Row* row = nullptr;
  if (ev.kind == rv::update || ev.kind == rv::found || ev.kind == rv::stored)
    row = row_with_id(rows, ev.id);
  switch (ev.kind) {
    case rv::update:
      if (!row) break;
      row->state = ev.state;
      row->message = ev.text;
      if (ev.state == rv::downloading) {
        row->part_path = ev.part_path;
        row->download_total = ev.total;
        row->download_done = 0;
      } else if (ev.state == rv::failed) {
        ++run_done;
        ++run_failed;
        append_history(rv::format(t.history_failed, {row_label(*row), ev.text}));
      }
      break;
    case rv::found:
      if (!row) break;
      row->backup_id = ev.backup_id;
      row->backup_filename = ev.file;
      row->backup_created_at = ev.created_at;
      row->backup_file_size = ev.size;
      row->backup_include_filestore = ev.include_filestore;
      break;
    case rv::stored:
      if (!row) break;
      row->state = ev.state;
      row->message.clear();
      row->local_path = ev.file;
      row->stored_at = now;
      row->stored_size = ev.size;
      ++run_done;
      ++run_stored;
      rv::add_downloaded(downloaded, {stored_key(ev, *row), ev.file, now, ev.size});
      append_history(rv::format(
          t.history_stored, {row_label(*row), rv::base_name(ev.file), rv::size_text(ev.size)}));
      prune();
      break;
    case rv::finished: {
      running = false;
      if (run_rows.empty()) break;
      int ok = 0, failures = 0;
      std::string first;
      for (int32_t id : run_rows) {
        const rv::Row* r = row_with_id(rows, id);
        if (!r) continue;
        if (r->state == rv::saved || r->state == rv::present) {
          ++ok;
        } else if (r->state == rv::failed) {
          ++failures;
          if (first.empty()) first = row_label(*r) + ": " + r->message;
        }
      }
      if (first.size() > 160) {
        size_t cut = 160;  // back to the start of the character that byte 160 is part of
        while (cut > 0 && (static_cast<unsigned char>(first[cut]) & 0xC0) == 0x80) --cut;
        first = first.substr(0, cut) + "…";
      }
      const std::string text =
          failures > 0 ? rv::format(t.run_summary_failed, {std::to_string(ok),
                                                           std::to_string(failures), first})
                       : rv::format(t.run_summary, {std::to_string(ok)});
      rv::tray_notify(t.design_title, text);
      set_message(text);
      append_history(
          rv::format(t.history_end, {std::to_string(ok), std::to_string(failures)}));
      run_rows.clear();
      break;
    }
    case rv::listing:
      apply_listing(ev);
      break;
    case rv::test:
      // The servers dialog's connection test; it changes nothing saved.
      apply_test(ev);
      changed = false;
      break;
    case rv::host_keys:
      apply_key_cleanup(ev);
      changed = false;
      break;
    default:
      break;
  }
  if (changed && save_and_refresh) {
    save_settings();
    refresh();
  }
  return changed;
}

// Takes expired entries off the list, then deletes their files. An entry leaves the list even when
// its file fails the size check and stays on disk; outside live mode no file is touched.
void Form1::prune() {
  last_prune = rv::now();
  const std::vector<rv::Downloaded> removed =
      rv::prune_downloaded_entries(downloaded, last_prune, settings.days);
  if (!live) return;
  // The list may name a file the program never stored (a hand edit, an old copy of the
  // list, another user writing to it): only a regular file of the stored size goes.
  for (const rv::Downloaded& d : removed)
    if (rv::regular_file_size(d.path) == d.size) rv::remove_file(d.path);
  if (!removed.empty()) save_settings();
}

void Form1::row_action(int action, int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  // The folder typed last counts, Enter or not, as for the window's own buttons: the
  // field shows where the row's backup or folder goes.
  if (action == 1 || action == 2) set_folder(folder_entry->value());
  if (action == 0) {
    rows[size_t(row)].marked = !rows[size_t(row)].marked;
  } else if (action == 1) {
    start_run(row);
  } else if (action == 2 && live) {
    const rv::Row& r = rows[size_t(row)];
    rv::open_folder(
        rv::join_path(settings.folder, r.folder.empty() ? rv::safe_name(r.name) : r.folder));
  }
  save_settings();
  refresh();
}

void Form1::append_history(const std::string& text) {
  // Outside live mode the lines stay in memory and the log file is not written.
  if (!live) {
    history.push_back(text);
    return;
  }
  const std::string path = rv::history_path();
  if (!rv::append_history_line(path, rv::history_stamp(rv::now()), text)) tell_unsaved({path});
}

void on_list_click(int action, int row) {
  if (main_form) main_form->row_action(action, row);
}
