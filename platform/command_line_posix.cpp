#include "platform/command_line.h"

#include <fstream>
#include <sstream>

namespace rv::platform {

std::vector<std::string> process_arguments() {
  // The kernel keeps the arguments as NUL-terminated strings one after the other.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string all = bytes.str();
  std::vector<std::string> out;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace rv::platform
