#include "app/single_instance.h"

#include <cstdio>

#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/instance_lock.h"

namespace rv {
namespace {

using platform::LockOutcome;

std::string why(const platform::LockResult& result) {
  if (result.outcome == LockOutcome::not_owned) return texts().lock_other_owner;
  if (result.outcome == LockOutcome::not_regular) return texts().lock_not_file;
  return result.reason;
}

}  // namespace

bool single_instance() {
  // Sandboxed instances take no lock, so any number of them run beside each other and
  // beside a normal one.
  if (sandboxed()) return true;
  // In the data folder itself, not in a runtime folder: two starts that would share the
  // data folder meet the same file whatever their environments say.
  const std::string folder = data_folder();
  const std::string path = join_path(folder, "VelmoraStudio.VantoryBackups");
  create_folders(folder);
  const platform::LockResult result = platform::take_instance_lock(path);
  if (result.outcome == LockOutcome::held) return false;
  // A lock that cannot be had at all must not keep the user from their backups.
  if (result.outcome != LockOutcome::taken) {
    std::fprintf(stderr, "%s\n", format(texts().lock_not_taken, {path, why(result)}).c_str());
    std::fflush(stderr);
  }
  return true;
}

void release_single_instance() { platform::release_instance_lock(); }

}  // namespace rv
