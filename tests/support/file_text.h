// Whole files read and written by the tests themselves, apart from the engine's own
// functions under test.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

// The file's bytes; "" when it cannot be read.
inline std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the file with the text and gives it the mode; false when either failed.
inline bool write_text(const std::string& path, const std::string& text, int mode = 0644) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  return f && ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}
