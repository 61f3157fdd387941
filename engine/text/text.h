// Small text functions the whole program leans on. They treat texts as bytes (no
// UTF-8 decoding; letters are ASCII letters only) and never fail.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace rv {

// Fills "{0}", "{1}", ... with the arguments; every occurrence of each is filled.
std::string format(const std::string& text, std::initializer_list<std::string> args);
std::string trim(const std::string& text);
std::string lower(const std::string& text);
bool starts_with(const std::string& text, const std::string& prefix);
bool ends_with(const std::string& text, const std::string& suffix);
// Tabs and line ends become blanks, then trimmed: safe for one field of a TSV line.
std::string one_line(const std::string& text);
int64_t now();
// A lenient number reader: leading spaces, a sign, digits, a fraction; no exponent.
double to_number(const std::string& text);
// to_number truncated toward zero.
int64_t to_int(const std::string& text);
// x truncated toward zero; values beyond the signed 64-bit range saturate.
int64_t truncate_to_int(double x);
std::string url_encode(const std::string& text);
// The part after the last "/" or "\".
std::string base_name(const std::string& path);
// Joins with the platform's folder separator unless the folder ends in one already.
std::string join_path(const std::string& folder, const std::string& name);
// A copy fit for a file or folder name.
std::string safe_name(const std::string& text);
std::vector<std::string> split(const std::string& text, char separator);

}  // namespace rv
