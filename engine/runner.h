// One backup run: the jobs of a run worked through in order on the calling thread,
// every step reported as an rv::Ev through the callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/records.h"

namespace rv {

using Emit = std::function<void(const Ev&)>;

struct Runner {
  std::string base;   // panel address, normalised
  std::string token;  // may be empty: every panel job then fails at its first step
  std::string folder; // the backup folder
  bool fresh = false;
  bool include_filestore = false;
  std::vector<Job> jobs;
  std::vector<Server> servers;  // copies, passwords filled in by the worker

  // Runs every job while `cancel` stays clear, then sends one `finished` event.
  void run(const Emit& emit, const std::atomic<bool>& cancel);

  // The job for one panel instance (engine/panel/backup_instance.cpp).
  void backup_instance(const Job& job, const Emit& emit, const std::atomic<bool>& cancel);

  // The job for one database on an SSH server (engine/ssh/dump_database.cpp).
  void dump_database(const Job& job, const Emit& emit, const std::atomic<bool>& cancel);
};

// The jobs with their folder keys. Those left empty (the live tests' jobs) are worked
// out together with row_folders, as the window does for its rows, so that they too
// never share a folder.
std::vector<Job> with_folders(std::vector<Job> jobs, const std::vector<Server>& servers);

// An `update` event for one job: its id, the state and the text.
void emit_state(const Emit& emit, int32_t id, int32_t state, const std::string& text = {});
// The same with the state fixed to `failed`.
void emit_error(const Emit& emit, const Job& job, const std::string& text);
// An `update` to `downloading`: the partial file being written and the size it should
// reach (0: not known).
void emit_downloading(const Emit& emit, int32_t id, const std::string& part_path,
                      int64_t total);
// A `stored` event: the job's file is in the backup folder under the job's folder key,
// `saved` when just written, `present` when it was there already.
void emit_stored(const Emit& emit, const Job& job, int32_t state, const std::string& path,
                 int64_t size);

// Sleeps `seconds` in 100 ms steps, returning early once `cancel` is set.
void sleep_unless_cancelled(int32_t seconds, const std::atomic<bool>& cancel);

}  // namespace rv
