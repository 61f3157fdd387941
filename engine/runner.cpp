/*
 * Works through the jobs of a run in order and builds the events that report their progress.
 * Runner::run first gives each job a folder key, then picks the database or the panel job by its
 * server_id. The cancel flag is read before each job and before each step of a wait.
 */
#include "engine/runner.h"

#include <chrono>
#include <new>
#include <thread>

#include "engine/runner_timings.h"
#include "engine/store/row_folders.h"
#include "engine/text/texts.h"

namespace rv {

RunnerTimings& runner_timings() {
  // One object for the whole process, returned by reference so that a change reaches later waits.
  // Nothing locks it, so change it only while no run is active.
  static RunnerTimings timings;
  return timings;
}

void Runner::run(const Emit& emit, const std::atomic<bool>& cancel) {
  for (const Job& job : with_folders(jobs, servers)) {
    if (cancel.load()) break;
    // The run goes on a worker thread, where an exception would end the program: a
    // job that memory cannot hold fails alone and the run goes on with the next.
    try {
      if (job.server_id > 0)
        dump_database(job, emit, cancel);
      else
        backup_instance(job, emit, cancel);
    } catch (const std::bad_alloc&) {
      emit_error(emit, job, texts().out_of_memory);
    }
  }
  // Sent after a cancelled run too, so the receiver can rely on it as the end.
  Ev done;
  done.kind = finished;
  emit(done);
}

void emit_state(const Emit& emit, int32_t id, int32_t state, const std::string& text) {
  Ev ev;
  ev.kind = update;
  ev.id = id;
  ev.state = state;
  ev.text = text;
  emit(ev);
}

void emit_error(const Emit& emit, const Job& job, const std::string& text) {
  emit_state(emit, job.id, failed, text);
}

void emit_downloading(const Emit& emit, int32_t id, const std::string& part_path,
                      int64_t total) {
  Ev ev;
  ev.kind = update;
  ev.id = id;
  ev.state = downloading;
  ev.part_path = part_path;
  ev.total = total;
  emit(ev);
}

void emit_stored(const Emit& emit, const Job& job, int32_t state, const std::string& path,
                 int64_t size) {
  Ev ev;
  ev.kind = stored;
  ev.id = job.id;
  ev.state = state;
  ev.file = path;
  ev.size = size;
  ev.folder = job.folder;
  emit(ev);
}

std::vector<Job> with_folders(std::vector<Job> jobs, const std::vector<Server>& servers) {
  std::vector<Row> rows;
  // open[k] is the job that rows[k] was made from. If jobs 0 and 2 lack a folder, open is {0, 2}
  // and keys[1] goes to job 2.
  std::vector<size_t> open;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].folder.empty()) continue;
    Row row;
    row.id = jobs[i].id;
    row.name = jobs[i].name;
    row.server_id = jobs[i].server_id > 0 ? jobs[i].server_id : 0;
    rows.push_back(row);
    open.push_back(i);
  }
  const std::vector<std::string> keys = row_folders(rows, servers);
  for (size_t k = 0; k < open.size(); ++k) jobs[open[k]].folder = keys[k];
  return jobs;
}

void sleep_unless_cancelled(int32_t seconds, const std::atomic<bool>& cancel) {
  const auto step = std::chrono::milliseconds(runner_timings().step_ms);
  // Ten steps make a second at the default step_ms, so 3 seconds are 30 steps. The count is 64-bit
  // because seconds * 10 could overflow 32 bits; zero or less returns at once.
  for (int64_t i = 0; i < int64_t{seconds} * 10; ++i) {
    if (cancel.load()) return;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace rv
