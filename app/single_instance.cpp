#include "app/single_instance.h"

#include <FL/fl_utf8.h>

#include "platform/instance_lock.h"

namespace rv {

bool single_instance() {
  // Sandboxed instances take no lock, so any number of them run beside each other and
  // beside a normal one.
  if (fl_getenv("QEL_VXQBK_CONFIG")) return true;
  return platform::take_instance_lock();
}

}  // namespace rv
