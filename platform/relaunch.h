// Handing the process's start over to another program that lives on by itself.
#pragma once

#include <string>
#include <vector>

namespace rv::platform {

// This process's own command-line arguments after the program name, each as it was
// given.
std::vector<std::string> own_arguments();

// Starts the program at `path` (no search, no shell) with `args` as its arguments after
// the program name, in this process's working folder, with `env` ("NAME=value" entries)
// as its environment. The program is detached: it runs in a session of its own, is not
// this process's child (nothing is left to reap) and inherits none of this process's
// descriptors; its standard input and output are /dev/null. True when the program was
// started.
bool start_detached(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env);

// Replaces this process by the program at `path` (no search, no shell) with `args` after
// the program name and `env` as its environment: it keeps this process's id, working
// folder and standard streams, so whoever started this process gets the program's
// output and exit status. Returns only when the program could not be started.
void replace_process(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& env);

// Removes the variable from this process's environment; true when it was set (to any
// value). Only while no other thread runs.
bool take_variable(const char* name);

}  // namespace rv::platform
