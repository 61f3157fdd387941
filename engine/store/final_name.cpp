/*
 * Gives finished partial files their final names and clears away abandoned ones. give_final_name
 * takes candidates from numbered_name and tries each through move_unless_taken until one is free.
 * The sweep recognises files by the suffix that partial_name adds, so it must not run while a
 * download or dump is still writing in those folders.
 */
#include "engine/store/final_name.h"

#include <filesystem>
#include <system_error>

#include "engine/store/files.h"
#include "engine/text/text.h"
#include "platform/file_system.h"

namespace rv {
namespace {

const char kPartialSuffix[] = ".part";

// Only `taken` leads give_final_name on to the next number; `failed` ends the search.
enum class Move { moved, taken, failed };

// A hard link fails when the name exists, in one step, so no file that appeared
// meanwhile is replaced. Where the file system has no hard links, a look before the
// rename has to do.
Move move_unless_taken(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_hard_link(fs::u8path(from), fs::u8path(to), ec);
  if (!ec) {
    // After the link both names lead to the same data, so this drops just the old one. If that
    // fails the move still counts, and the leftover keeps its partial name for a later sweep.
    remove_file(from);
    return Move::moved;
  }
  if (ec == std::errc::file_exists || file_exists(to)) return Move::taken;
  return rename_file(from, to) ? Move::moved : Move::failed;
}

}  // namespace

std::string numbered_name(const std::string& path, int n) {
  if (n <= 1) return path;
  const size_t slash = path.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // A dot in a folder name or at the start of the file name begins no extension: "a.b/x" gives
  // "a.b/x-2" and ".env" gives ".env-2".
  if (dot == std::string::npos || dot <= start) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

std::string give_final_name(const std::string& part, const std::string& path) {
  for (int n = 1; n <= kFinalNames; ++n) {
    const std::string name = numbered_name(path, n);
    const Move m = move_unless_taken(part, name);
    if (m == Move::moved) return name;
    if (m == Move::failed) break;
  }
  // Reached after a failed move and also when all the names are taken.
  remove_file(part);
  return "";
}

std::string partial_name(const std::string& path) { return path + kPartialSuffix; }

int32_t remove_partial_files(const std::string& backup_folder,
                             const std::vector<std::string>& row_folders) {
  int32_t removed = 0;
  for (const std::string& key : row_folders) {
    if (key.empty()) continue;
    const std::string folder = join_path(backup_folder, key);
    for (const std::string& name : platform::folder_entries(folder)) {
      if (ends_with(name, kPartialSuffix) && remove_file(join_path(folder, name))) ++removed;
    }
  }
  return removed;
}

}  // namespace rv
