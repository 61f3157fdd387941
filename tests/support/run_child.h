// Runs a program to its end, as the tests' own helper (servers, tools, the test binary
// itself in another mode).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

// Runs argv (found on PATH) with this process's environment, or with `env` when given;
// standard output and error go to `out` when given. The exit code, 128+signal, or -1
// when it could not start.
inline int run_child(const std::vector<std::string>& argv, std::string* out = nullptr,
                     std::optional<std::vector<std::string>> env = std::nullopt) {
  rv::platform::Child child;
  child.argv = argv;
  if (env) {
    child.inherit_env = false;
    child.env = *env;
  }
  if (out) {
    child.out = rv::platform::Output::capture;
    child.err = rv::platform::Output::with_stdout;
  }
  rv::platform::ChildResult done = rv::platform::run_child(child);
  if (out) *out = std::move(done.out);
  return done.started ? done.exit_code : -1;
}
