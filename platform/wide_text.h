// The UTF-16 texts a Windows layer hands the system: file names and command lines.
// Plain text functions, built on every system so that they are tested everywhere.
#pragma once

#include <string>

namespace rv::platform {

// UTF-8 to UTF-16 code units (a surrogate pair for characters beyond U+FFFF). A byte
// that does not start a valid sequence stands for itself (Latin-1).
std::wstring widen(const std::string& text);

// One argument as it stands inside a Windows command line (blank, tab or double quote
// cause quoting; backslashes doubled only where a quote follows them).
std::wstring quote_arg(const std::wstring& arg);

}  // namespace rv::platform
