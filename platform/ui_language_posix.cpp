#include "platform/ui_language.h"

#include <cstdlib>

namespace rv::platform {

std::string ui_language() {
  // The order in which the C library itself chooses the language of messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    const std::string locale = value;
    return locale.substr(0, locale.find_first_of("_.@"));
  }
  return "";
}

}  // namespace rv::platform
