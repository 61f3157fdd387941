// The processes a test started, as /proc shows them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/text/text.h"
#include "support/file_text.h"

struct ChildProcess {
  long pid = 0;
  std::string state;  // the state letter of /proc/PID/stat: "Z" for a zombie
  std::string name;   // /proc/PID/comm
};

// The processes whose parent is `parent`, zombies included.
inline std::vector<ChildProcess> children_of(long parent) {
  std::vector<ChildProcess> out;
  const std::string want = std::to_string(parent);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = read_text(entry.path().string() + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    const std::vector<std::string> fields = rv::split(stat.substr(close + 2), ' ');
    if (fields.size() < 2 || fields[1] != want) continue;
    std::string name = read_text(entry.path().string() + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    out.push_back({std::stol(entry.path().filename().string()), fields[0], name});
  }
  return out;
}
