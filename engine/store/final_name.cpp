#include "engine/store/final_name.h"

#include <filesystem>
#include <set>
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

// Whether `key` leads, one folder at a time, through real folders only from
// `backup_folder` down: a link on the way would take the removal elsewhere.
bool own_folder_below(const std::string& backup_folder, const std::string& key) {
  if (key.empty()) return false;
  std::string folder = backup_folder;
  size_t begin = 0;
  for (;;) {
    const size_t end = key.find_first_of("/\\", begin);
    const std::string part = key.substr(begin, end == std::string::npos ? end : end - begin);
    if (part.empty() || part == "." || part == "..") return false;
    folder = join_path(folder, part);
    if (!platform::is_real_folder(folder)) return false;
    if (end == std::string::npos) return true;
    begin = end + 1;
  }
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
                             const std::vector<std::string>& row_folders,
                             const std::vector<Downloaded>& stored) {
  // By the files themselves, not by their paths' text: a backup stored while the backup
  // folder was set through a link, or spelled with "/./", is recorded under a path that
  // this folder's own spelling never gives.
  std::set<platform::FileIdentity> recorded;
  for (const Downloaded& d : stored) {
    platform::FileIdentity id;
    if (platform::file_identity(d.path, id)) recorded.insert(id);
  }
  int32_t removed = 0;
  for (const std::string& key : row_folders) {
    if (!own_folder_below(backup_folder, key)) continue;
    const std::string folder = join_path(backup_folder, key);
    for (const std::string& name : platform::folder_entries(folder)) {
      const std::string path = join_path(folder, name);
      platform::FileIdentity id;
      if (ends_with(name, kPartialSuffix) && regular_file_size(path) >= 0 &&
          platform::file_identity(path, id) && !recorded.count(id) && remove_file(path))
        ++removed;
    }
  }
  return removed;
}

}  // namespace rv
