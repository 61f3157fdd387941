// What the program knows of the Vantory panel's REST API: the address rule, the request
// paths, the JSON members it reads and the messages for refused answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/panel/curl.h"
#include "engine/text/json.h"
#include "engine/records.h"

namespace rv {

// One backup listed by the panel.
struct Backup {
  int32_t id = 0;
  std::string instance;
  std::string filename;
  std::string created_at;  // ISO date and time as the panel wrote it
  int64_t file_size = 0;   // 0: not given
  bool include_filestore = false;
};

// The usable address (scheme, host, optional port and path, no trailing "/"), or ""
// when the typed text cannot be an address.
std::string normalize_panel_address(const std::string& text);

// The request paths below the address.
std::string instances_path();
std::string new_backup_path(int64_t instance_id);
std::string task_path(int64_t task_id);
std::string backups_path(const std::string& instance_name);
std::string download_path(int64_t backup_id);

// Every API request starts from this one: a GET of `path` below the address, with the
// token, limited to 60 s.
Request panel_request(const std::string& base, const std::string& token,
                      const std::string& path);

// The "results" array of a paginated answer, else the value itself.
const Json& json_results(const Json& v);
std::vector<Row> instances_from_json(const Json& v);
std::vector<Backup> backups_from_json(const Json& v);
// Index of the backup with the greatest created_at text (the first of equals); -1 when
// the list is empty.
int32_t newest_backup(const std::vector<Backup>& backups);
// The "task_id" of a new-backup answer; 0 when it is missing or not a number.
int64_t task_id_from_json(const Json& answer);
// The one-line reason of a failed task, at most 200 bytes and an ellipsis.
std::string task_error_text(const Json& task);
// The user's message for an answer that is not the expected success; `creating` only
// for the answer to the new-backup request.
std::string panel_error_text(const Response& r, bool creating);

// Lists the panel's instances: a listing event (server 0) with the rows, or with the
// message and no rows. Blocks for the whole request.
Ev list_instances(const std::string& base, const std::string& token);

}  // namespace rv
