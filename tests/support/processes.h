// Processes as /proc shows them: the children a test started, or a user's; and an id
// that is surely no process's.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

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

// The live processes whose real user is `uid`, as /proc shows them; not zombies, which
// hold nothing and wait for whoever adopted them to reap them.
inline std::vector<long> processes_of(unsigned uid) {
  std::vector<long> pids;
  const std::string want = "\nUid:\t" + std::to_string(uid) + "\t";
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string status = read_text(entry.path().string() + "/status");
    if (status.find(want) != std::string::npos && status.find("\nState:\tZ") == std::string::npos)
      pids.push_back(std::stol(name));
  }
  return pids;
}

// The live processes whose environment holds the entry ("NAME=value"), as /proc shows
// them: what a test's child started, however far it went (another group or session,
// adopted by init). Not zombies, whose environment reads empty.
inline std::vector<long> processes_with_env(const std::string& entry) {
  std::vector<long> pids;
  const std::string want = entry + '\0';
  for (const auto& entry_path : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry_path.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string env = '\0' + read_text(entry_path.path().string() + "/environ");
    if (env.find('\0' + want) != std::string::npos) pids.push_back(std::stol(name));
  }
  return pids;
}

// The id of a process that has ended and been reaped: a child that exits at once. Ids
// are handed out in turn, so no other process takes it over within a test's time.
inline long dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return pid;
}
