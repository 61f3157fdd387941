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

void say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

bool single_instance() {
  // Sandboxed instances take no lock, so any number of them run beside each other and
  // beside a normal one.
  if (sandboxed()) return true;
  const std::string usual = platform::instance_lock_path();
  const platform::LockResult first = platform::take_instance_lock(usual);
  if (first.outcome == LockOutcome::taken) return true;
  if (first.outcome == LockOutcome::held) return false;
  // The usual place (in /tmp without a runtime folder) may hold another user's file:
  // the data folder is this user's own. Every copy that meets the same file comes here,
  // so the lock still keeps them to one.
  const std::string folder = data_folder();
  const std::string fallback = join_path(folder, platform::instance_lock_name);
  create_folders(folder);
  const platform::LockResult second = platform::take_instance_lock(fallback);
  if (second.outcome == LockOutcome::held) return false;
  say(format(texts().lock_not_used, {usual, why(first), fallback}));
  // A lock that cannot be had at all must not keep the user from their backups.
  if (second.outcome != LockOutcome::taken)
    say(format(texts().lock_not_taken, {fallback, why(second)}));
  return true;
}

void release_single_instance() { platform::release_instance_lock(); }

}  // namespace rv
