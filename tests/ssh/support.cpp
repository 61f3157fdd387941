#include "ssh/support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace sshtest {
namespace {

// Lists only what is not a directory, with `rel` growing on the way down ("a", then "a/b"). An
// empty folder therefore leaves no trace, and a link to a folder is listed instead of entered, so
// links cannot make the walk loop.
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

std::string ssh_lacking(const std::vector<std::string>& options) {
  // The blanks around the names let awk's index() match whole words only: "type" is not found
  // inside " sessiontype ".
  std::string lacking = " ";
  for (const std::string& option : options) lacking += option + " ";
  // The first -o that names one of them, in either form ("-o Name=v", "-oName v"); none
  // after "--", where the destination and the command begin.
  const char* first_lacking =
      "{ word = \"\" }\n"
      "take { take = 0; word = $0 }\n"
      "word == \"\" && $0 == \"--\" { exit }\n"
      "word == \"\" && $0 == \"-o\" { take = 1; next }\n"
      "word == \"\" && /^-o/ { word = substr($0, 3) }\n"
      "word != \"\" { n = tolower(word); sub(/[ =].*/, \"\", n)\n"
      "  if (index(lacking, \" \" n \" \")) { print n; exit } }\n";
  // A name found means ssh's own kind of refusal, status 255. Otherwise exec hands over the
  // process, so the status and streams are the real client's.
  return std::string("#!/bin/sh\n") + "name=$(printf '%s\\n' \"$@\" | awk -v lacking='" + lacking +
         "' '" + first_lacking +
         "')\n"
         "if [ -n \"$name\" ]; then\n"
         "  echo \"command-line: line 0: Bad configuration option: $name\" >&2\n"
         "  exit 255\n"
         "fi\n"
         "exec /usr/bin/ssh \"$@\"\n";
}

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

int mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

bool is_link(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char b[32];
  std::strftime(b, sizeof b, "%Y%m%d_%H%M%S", &local);
  return b;
}

}  // namespace sshtest
