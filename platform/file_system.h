// File-system calls the engine needs beyond stdio: 64-bit sizes, folders, the path of
// the running executable and whole-file replacement that survives a cut-short write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv::platform {

// The size in bytes of what the path names, or -1 when it cannot be examined.
int64_t file_size(const std::string& path);
// The size of a regular file at the path itself, links not followed; -1 for a link, a
// folder, anything else or nothing.
int64_t regular_file_size(const std::string& path);

enum class ReadOutcome { read, missing, denied, folder, failed };
struct ReadResult {
  ReadOutcome outcome = ReadOutcome::missing;
  std::string reason;  // the system's words for `failed`
};
// Reads the whole file into `out`, telling nothing at the path (missing) from something
// there that cannot be read to its end. `out` holds what was read only on `read`.
ReadResult read_whole_file(const std::string& path, std::string& out);
// Creates one folder, for its owner alone (0700); true when it exists afterwards (made
// now, or before: a folder that was there keeps its mode).
bool make_folder(const std::string& path);
bool remove_file(const std::string& path);
// Whether the file, a regular one, takes one more byte at its end now: `full` on a full
// disk or quota, `refused` when it cannot be opened or written for another reason. The
// byte stays, so this is for a file about to be thrown away.
enum class Room { more, full, refused };
Room room_at_end(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);
// The names in a folder ("." and ".." left out), in no order; none when it cannot be read.
std::vector<std::string> folder_entries(const std::string& folder);
// What the path itself names (links not followed), as the file system tells files
// apart: two paths of one identity lead to one file, however each is spelled.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator<(const FileIdentity& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};
// False when the path cannot be examined.
bool file_identity(const std::string& path, FileIdentity& out);
// True for a folder at the path itself, links not followed: false for a link (to a
// folder too), anything else or nothing.
bool is_real_folder(const std::string& path);
// The running executable's full path; "" when it cannot be found.
std::string exe_path();

// Writes `data` to a new temporary file beside `path`, flushes it to the disk and then
// renames it over `path`, so the old file stays whole until the new one is complete.
// The new file has mode 0600 from its creation on, whatever the umask; without
// `owner_only` a regular file it replaces passes its mode on. False, and no temporary
// file left, when any step fails.
bool replace_file(const std::string& path, const std::string& data, bool owner_only);
// The program's whole-file writes (replace_file's, the secrets' key file's) go through a
// temporary file `<path>.tmp-<pid>-<n>`, which only a writer killed midway leaves. The
// writer's process id when `name` (a file name, no folder) has that form exactly, the
// numbers spelled as the writer spells them; 0 for any other name.
long temp_file_writer(const std::string& name);

// The system's words for why this thread's last failed file call failed.
std::string last_failure();

// Appends `data` to the file at `path`, created with mode 0600 (whatever the umask) when
// it is missing. Never through a link: a link at the path is removed and the file made
// anew. A write cut short is taken back, so the file keeps exactly what it had. False
// when the data could not be added whole.
bool append_file(const std::string& path, const std::string& data);

}  // namespace rv::platform
