#include "app/single_instance.h"

#include "engine/store/files.h"
#include "platform/instance_lock.h"

namespace rv {

bool single_instance() {
  // Sandboxed instances take no lock, so any number of them run beside each other and
  // beside a normal one.
  if (sandboxed()) return true;
  return platform::take_instance_lock();
}

void release_single_instance() { platform::release_instance_lock(); }

}  // namespace rv
