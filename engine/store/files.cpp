#include "engine/store/files.h"

#include <cstdio>
#include <cstdlib>

#include "engine/environment_names.h"
#include "engine/store/data_names.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace rv {
namespace {

// Appends each name after a separator: "/x" with "a" and "b" gives "/x/a/b" where the separator is
// "/".
std::string in_folder(const std::string& folder, const char* const* names, int count) {
  std::string out = folder;
  for (int i = 0; i < count; ++i) {
    out += platform::folder_separator;
    out += names[i];
  }
  return out;
}

}  // namespace

std::string demos_folder() {
  static const char* const names[] = {"Velmora Studio Demos"};
  return in_folder(platform::app_data_folder(), names, 1);
}

std::string data_folder() {
  // The variable is looked up on each call and its value is returned as it stands, without adding
  // a folder name.
  if (const char* redirected = std::getenv(env::config)) return redirected;
  static const char* const names[] = {"vxqbackup"};
  return in_folder(demos_folder(), names, 1);
}

// Tests the variable just as data_folder does, so the two agree even when its value is empty.
bool sandboxed() { return std::getenv(env::config) != nullptr; }

std::string default_backup_folder() {
  // Not static, unlike the other name lists: a static array would hold on to the word pointer from
  // the first call.
  const char* const names[] = {"Documents", texts().backup_folder_word.c_str()};
  return in_folder(platform::profile_folder(), names, 2);
}

bool read_file(const std::string& path, std::string& out, size_t limit) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  out.clear();
  char block[8192];
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, file);
    // Zero bytes means the end of the file or a read error; the result of true says only that the
    // file was opened.
    if (n == 0) break;
    out.append(block, n);
    // The limit is checked after a whole block, so `out` can exceed it: a limit of 10000 can leave
    // 16384 bytes.
    if (limit != 0 && out.size() >= limit) break;
  }
  std::fclose(file);
  return true;
}

FileRead read_data_file(const std::string& path, std::string& out) {
  const platform::ReadResult r = platform::read_whole_file(path, out);
  switch (r.outcome) {
    case platform::ReadOutcome::read: return {FileState::read, ""};
    case platform::ReadOutcome::missing: return {FileState::missing, ""};
    case platform::ReadOutcome::denied: return {FileState::unreadable, texts().read_denied};
    case platform::ReadOutcome::folder: return {FileState::unreadable, texts().read_folder};
    // Leaves the switch for the return below, the one case whose message includes the platform's
    // own reason.
    case platform::ReadOutcome::failed: break;
  }
  return {FileState::unreadable, format(texts().read_failed, {r.reason})};
}

bool write_file(const std::string& path, const std::string& text) {
  return platform::replace_file(path, text, false);
}

bool append_file(const std::string& path, const std::string& text) {
  return platform::append_file(path, text);
}

int64_t file_size(const std::string& path) { return platform::file_size(path); }

int64_t regular_file_size(const std::string& path) { return platform::regular_file_size(path); }

bool file_exists(const std::string& path) { return platform::file_size(path) >= 0; }

bool remove_file(const std::string& path) { return platform::remove_file(path); }

bool rename_file(const std::string& from, const std::string& to) {
  return platform::rename_file(from, to);
}

bool create_folders(const std::string& folder) {
  if (folder.empty()) return true;
  // Every prefix that ends before a separator is a parent; the leading root and
  // doubled separators give empty or root-only prefixes, which exist.
  for (size_t at = folder.find_first_of("/\\", 1); at != std::string::npos;
       at = folder.find_first_of("/\\", at + 1)) {
    // For "/a/b/c" the loop makes "/a" and "/a/b", and the last line of the function makes
    // "/a/b/c".
    const std::string parent = folder.substr(0, at);
    const char last = parent.back();
    if (last == '/' || last == '\\') continue;
    // The result is ignored because the parent may exist already; a real failure shows when the
    // last folder is made or checked.
    platform::make_folder(parent);
  }
  const char last = folder.back();
  // With a separator at the end, as in "/a/b/", the loop has already made "/a/b", so only a check
  // remains.
  if (last == '/' || last == '\\') return file_exists(folder);
  return platform::make_folder(folder);
}

bool create_parent_folders(const std::string& file_path) {
  const size_t at = file_path.find_last_of("/\\");
  // A bare file name, or one directly under the root, has no parent to create.
  if (at == std::string::npos || at == 0) return true;
  return create_folders(file_path.substr(0, at));
}

int32_t remove_stale_temp_files() {
  const std::string folder = data_folder();
  int32_t removed = 0;
  for (const std::string& name : platform::folder_entries(folder)) {
    const long writer = platform::temp_file_writer(name);
    // Another program's, or the user's own, however alike its name.
    if (writer == 0 || !replaced_whole(name.substr(0, name.rfind(".tmp-")))) continue;
    if (platform::process_running(writer)) continue;
    const std::string path = join_path(folder, name);
    if (regular_file_size(path) >= 0 && remove_file(path)) ++removed;
  }
  return removed;
}

std::string exe_path() { return platform::exe_path(); }

std::string history_path() { return join_path(data_folder(), "history.log"); }

}  // namespace rv
