// Runs a program to its end, as the tests' own helper (servers, tools, the test binary
// itself in another mode).
#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

// Runs argv (found on PATH) with this process's environment, or with `env` when given;
// standard output and error go to `out` when given. The exit code, 128+signal, or -1
// when it could not start.
inline int run_child(const std::vector<std::string>& argv, std::string* out = nullptr,
                     std::optional<std::vector<std::string>> env = std::nullopt) {
  int fds[2] = {-1, -1};
  rv::platform::ChildSpec spec;
  spec.argv = argv;
  if (env) {
    spec.own_env = true;
    spec.env = *env;
  }
  if (out) {
    if (!rv::platform::open_pipe(fds)) return -1;
    spec.out = spec.err = fds[1];
  }
  const long pid = rv::platform::start_child(spec);
  if (out) {
    ::close(fds[1]);
    out->clear();
    if (pid > 0) rv::platform::read_all(fds[0], *out);
    ::close(fds[0]);
  }
  return pid > 0 ? rv::platform::wait_child(pid) : -1;
}
