// The program's own data folder and whole-file reading and writing. Paths are UTF-8;
// both "/" and "\" separate folders where a path is split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rv {

// "Velmora Studio Demos" under the APPDATA stand-in: the parent of the data folder and
// the home of the language file, which QEL_VXQBK_CONFIG does not move.
std::string demos_folder();
// QEL_VXQBK_CONFIG when set (also when empty), else "vxqbackup" in demos_folder().
std::string data_folder();
// True when QEL_VXQBK_CONFIG redirects the data folder.
bool sandboxed();
// Documents/<the build's backup folder word> under the USERPROFILE stand-in.
std::string default_backup_folder();

// True when the file could be opened; `out` then holds what was read (read in 8 KiB
// blocks; with a limit other than 0 reading stops after the block that reaches it).
// On false `out` is left as it was.
bool read_file(const std::string& path, std::string& out, size_t limit = 0);

enum class FileState { read, missing, unreadable };
struct FileRead {
  FileState state = FileState::missing;
  std::string reason;  // why an unreadable file could not be read, in the build's words
};
// Reads a whole data file, telling a file that is not there from one that is there and
// cannot be read to its end (no permission, a read error, a folder in its place). `out`
// changes only when the file was read.
FileRead read_data_file(const std::string& path, std::string& out);

// Replaces the whole file. True only when every byte was written and the new file took
// the old one's place; a write cut short leaves the previous file as it was. A new file
// is the user's alone (0600) whatever the umask; a replaced one keeps its mode.
bool write_file(const std::string& path, const std::string& text);
// Appends to the file (0600 when new), never through a link at its name; a write cut
// short leaves the file as it was. True when every byte was added.
bool append_file(const std::string& path, const std::string& text);
// The size in bytes (64-bit), or -1 when the path cannot be examined.
int64_t file_size(const std::string& path);
// The size of a regular file at the path itself (a link is not followed), else -1.
int64_t regular_file_size(const std::string& path);
// True when the path can be examined (a file or a folder).
bool file_exists(const std::string& path);
// Removes a file; false when it could not be removed (a missing file included).
bool remove_file(const std::string& path);
// Renames a file, replacing the target; false on failure.
bool rename_file(const std::string& from, const std::string& to);

// Creates the folder together with every missing parent folder. A folder that exists
// already is left alone; true when the folder exists afterwards.
bool create_folders(const std::string& folder);
// Creates the folder a file path lies in, with its missing parents.
bool create_parent_folders(const std::string& file_path);

// Removes what a whole-file write killed midway left in the data folder: regular files
// named as the temporary files of a file the program replaces there (replaced_whole,
// platform::temp_file_writer) whose writer is no longer running. Never a file of any
// other name (another program's temporary file, however alike), a folder or a link, a file whose
// writer's id a running process has (reused or not), one in a sub-folder or outside the
// data folder. Returns how many were removed.
int32_t remove_stale_temp_files();

// The full path of the running executable.
std::string exe_path();
// history.log in the data folder.
std::string history_path();

}  // namespace rv
