// The user's interface language as the system states it.
#pragma once

#include <string>

namespace rv::platform {

// The language part ("es", "de", "C", ...) of the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty, cut before its first "_", "." or "@"; "" when none
// of them is set.
std::string ui_language();

}  // namespace rv::platform
