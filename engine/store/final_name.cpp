#include "engine/store/final_name.h"

#include <filesystem>
#include <system_error>

#include "engine/store/files.h"

namespace rv {
namespace {

enum class Move { moved, taken, failed };

// A hard link fails when the name exists, in one step, so no file that appeared
// meanwhile is replaced. Where the file system has no hard links, a look before the
// rename has to do.
Move move_unless_taken(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_hard_link(fs::u8path(from), fs::u8path(to), ec);
  if (!ec) {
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
  remove_file(part);
  return "";
}

}  // namespace rv
