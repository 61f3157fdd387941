/*
 * Tray functions that show nothing: creation and the shown query answer false, and texts are
 * dropped.
 */
#include "app/tray.h"

namespace rv {

bool tray_create() { return false; }
bool tray_shown() { return false; }
void tray_set_tip(const std::string&) {}
void tray_notify(const std::string&, const std::string&) {}

}  // namespace rv
