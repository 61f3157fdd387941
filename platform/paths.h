// Where this operating system keeps per-user folders, and how it writes paths.
#pragma once

#include <string>

namespace rv::platform {

// The separator the program writes between folders; both "/" and "\" are still
// recognised where paths are split.
constexpr char folder_separator = '/';

// The path by which a program opens its own standard error again, as a file name that
// a child (curl's --dump-header) can be given.
constexpr const char* own_standard_error = "/dev/stderr";

// A folder named by an XDG variable (XDG_CONFIG_HOME, XDG_RUNTIME_DIR...): its value
// when it is an absolute path; "" when it is unset, empty or relative, which the XDG
// rules make invalid.
std::string xdg_folder(const char* name);

// The folder standing in for APPDATA: APPDATA when set, else XDG_CONFIG_HOME (absolute),
// else $HOME/.config, else ".".
std::string app_data_folder();

// The folder standing in for USERPROFILE: USERPROFILE when set, else HOME, else ".".
std::string profile_folder();

}  // namespace rv::platform
