// The plain value records the whole program passes around. Every field is public and
// every copy is deep, so a worker thread always works on copies of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rv {

enum RowState : int32_t {
  idle = 0,
  queued = 1,
  creating = 2,     // the panel is making a new backup
  searching = 3,    // looking for the newest panel backup
  downloading = 4,  // a partial file is being written
  saved = 5,        // a new file was stored
  present = 6,      // the newest panel backup was already stored with the same size
  failed = 7,
};

enum EvKind : int32_t {
  update = 1,
  found = 2,
  stored = 3,
  finished = 4,
  listing = 5,
  test = 6,
  host_keys = 7,  // a removed server's host keys were forgotten; text: what failed
};

struct Row {
  int32_t id = 0;         // panel instance id (> 0) or a database's synthetic negative id
  int32_t server_id = 0;  // 0 for a panel instance, else the database's server
  std::string name;
  std::string odoo_version;  // for a database: its server's name
  std::string status;        // for a database: its server's address text
  std::string folder;        // sub-folder below the backup folder; key of the stored-file list
  bool marked = true;
  int32_t backup_id = 0;
  std::string backup_filename;
  std::string backup_created_at;
  int64_t backup_file_size = 0;  // for a database: its size from the listing
  bool backup_include_filestore = false;
  int32_t state = idle;
  std::string message;
  std::string local_path;
  std::string part_path;
  int64_t stored_at = 0;
  int64_t stored_size = 0;
  int64_t download_total = 0;
  int64_t download_done = 0;
};

struct Server {
  int32_t id = 0;
  std::string name;
  std::string host;
  std::string user = "root";
  std::string key_file;
  int32_t port = 22;
  bool use_password = false;
  std::string password;  // in memory only while needed; at rest it lives in its secret
};

struct Job {
  // Spelled out so that Job{id, name, server_id} still reads as before, folder empty.
  Job(int32_t id_ = 0, std::string name_ = {}, int32_t server_id_ = 0, std::string folder_ = {})
      : id(id_), name(std::move(name_)), server_id(server_id_), folder(std::move(folder_)) {}

  int32_t id = 0;
  std::string name;
  int32_t server_id = 0;  // > 0: a database on that server; else a panel instance
  // The row's folder key (row_folders): where the job stores, and the key the window
  // records its file under. Empty: the job works it out for its row alone.
  std::string folder;
};

struct Ev {
  int32_t kind = 0;
  int32_t id = 0;
  int32_t state = 0;
  int32_t backup_id = 0;
  int32_t server_id = 0;
  std::string text;
  std::string file;
  std::string created_at;
  std::string part_path;
  int64_t size = 0;
  int64_t total = 0;
  bool include_filestore = false;
  std::vector<Row> rows;
  std::string folder;  // `stored`: the job's folder key, the file's key in the stored-file list
};

}  // namespace rv
