// Names of the files the program keeps in the data folder, for the places that must
// tell its own files from whatever else lies there.
#pragma once

#include <string>

namespace rv {

// run_ssh's temporary files: "ssh-<seconds>-<number>" with ".pw" (the askpass file) or
// ".err" (where older versions kept ssh's standard error).
bool is_ssh_temp_name(const std::string& name);

// Whether the program replaces a file of this name in the data folder whole, through a
// temporary file beside it: the settings, the list of stored files, the history, ssh's
// known_hosts, the sealed secrets and their key, the askpass file, the sandboxed mode's
// login item.
bool replaced_whole(const std::string& name);

}  // namespace rv
