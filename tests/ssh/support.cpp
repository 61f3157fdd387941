#include "ssh/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/texts.h"
#include "platform/process.h"

namespace sshtest {
namespace {

void walk(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = ::opendir((rel.empty() ? root : root + "/" + rel).c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string sub = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (::lstat((root + "/" + sub).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      walk(root, sub, out);
    else
      out.push_back(sub);
  }
  ::closedir(d);
}

}  // namespace

std::string temp_folder(const std::string& tag) {
  std::string pattern = "/tmp/tidewell-" + tag + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

DataFolder::DataFolder() : path_(temp_folder("data")) {
  if (const char* old = std::getenv("QEL_VXQBK_CONFIG")) {
    had_old_ = true;
    old_ = old;
  }
  ::setenv("QEL_VXQBK_CONFIG", path_.c_str(), 1);
}

DataFolder::~DataFolder() {
  if (had_old_)
    ::setenv("QEL_VXQBK_CONFIG", old_.c_str(), 1);
  else
    ::unsetenv("QEL_VXQBK_CONFIG");
  run({"rm", "-rf", path_});
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_old_ = true;
    old_ = old;
  }
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

TempDir::TempDir(const std::string& tag) : path_(temp_folder(tag)) {}
TempDir::~TempDir() { run({"rm", "-rf", path_}); }

std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> list_tree(const std::string& folder) {
  std::vector<std::string> out;
  walk(folder, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> ssh_temp_files(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& name : list_folder(folder))
    if (name.compare(0, 4, "ssh-") == 0) out.push_back(name);
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool write_text(const std::string& path, const std::string& text, int mode) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  return f && ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

int run(const std::vector<std::string>& argv, std::string* out) {
  int fds[2] = {-1, -1};
  rv::platform::ChildSpec spec;
  spec.argv = argv;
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

std::string stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char b[32];
  std::strftime(b, sizeof b, "%Y%m%d_%H%M%S", &local);
  return b;
}

bool es() { return rv::texts().lang == "es"; }

}  // namespace sshtest
