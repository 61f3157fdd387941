// File-system calls the engine needs beyond stdio: 64-bit sizes, folders, the path of
// the running executable and whole-file replacement that survives a cut-short write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv::platform {

// The size in bytes of what the path names, or -1 when it cannot be examined.
int64_t file_size(const std::string& path);
// The size in bytes when the path itself is a regular file (a link is not looked
// through), else -1.
int64_t regular_file_size(const std::string& path);
// Creates one folder, for its owner alone (0700); true when it exists afterwards (made
// now, or before: a folder that was there keeps its mode).
bool make_folder(const std::string& path);
bool remove_file(const std::string& path);
// Whether the file, a regular one, takes one more byte at its end now: false on a full
// disk or quota, or when it cannot be opened. The byte stays, so this is for a file
// about to be thrown away.
bool file_takes_more(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);
// The names in a folder ("." and ".." left out), in no order; none when it cannot be read.
std::vector<std::string> folder_entries(const std::string& folder);
// The running executable's full path; "" when it cannot be found.
std::string exe_path();

// Writes `data` to a new temporary file beside `path`, flushes it to the disk and then
// renames it over `path`, so the old file stays whole until the new one is complete.
// With `owner_only` the file gets mode 0600 from its creation on. False, and no
// temporary file left, when any step fails.
bool replace_file(const std::string& path, const std::string& data, bool owner_only);

}  // namespace rv::platform
