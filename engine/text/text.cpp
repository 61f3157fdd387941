/*
 * Helpers for text, numbers read from text, file names and the clock, which hold no state and
 * return new values. They work on bytes and know only ASCII letters, digits and blanks, so UTF-8
 * passes through intact except in url_encode, which escapes it. Some build on others: one_line
 * ends in trim, and to_int is to_number followed by truncate_to_int.
 */
#include "engine/text/text.h"

#include <cmath>
#include <ctime>

#include "platform/paths.h"

namespace rv {
namespace {

bool is_trimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string format(const std::string& text, std::initializer_list<std::string> args) {
  std::string out = text;
  size_t index = 0;
  for (const std::string& arg : args) {
    const std::string placeholder = "{" + std::to_string(index++) + "}";
    size_t at = 0;
    while ((at = out.find(placeholder, at)) != std::string::npos) {
      out.replace(at, placeholder.size(), arg);
      // Resumes after the inserted text. An argument that contains its own placeholder, such as
      // "{0}" for {0}, would otherwise be found again without end.
      at += arg.size();
    }
  }
  return out;
}

std::string trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_trimmed(text[begin])) ++begin;
  while (end > begin && is_trimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Accented letters keep their case: "É" stays "É".
std::string lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string one_line(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return trim(out);
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// Reads as far as the text looks like a number and ignores the rest, so it has no error result:
// "12.5 MB" gives 12.5, "abc" and "" give 0, and "1e3" gives 1.
double to_number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  const char sign = text[i];
  if (sign == '+' || sign == '-') ++i;
  double value = 0;
  while (i < text.size() && is_digit(text[i])) value = value * 10 + (text[i++] - '0');
  if (i + 1 < text.size() && text[i] == '.') {
    ++i;
    double weight = 0.1;
    while (i < text.size() && is_digit(text[i])) {
      value += weight * (text[i++] - '0');
      weight /= 10;
    }
  }
  return sign == '-' ? -value : value;
}

int64_t to_int(const std::string& text) { return truncate_to_int(to_number(text)); }

int64_t truncate_to_int(double x) {
  const double value = std::trunc(x);
  // A NaN has no integer; out-of-range values saturate instead of being undefined.
  if (!(value == value)) return 0;
  // The limit is 2^63, one above INT64_MAX, which a double cannot hold exactly; hence >=, so that
  // 2^63 itself never reaches the cast.
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

std::string url_encode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127: "é" becomes "%C3%A9".
  for (unsigned char c : text) {
    if (is_alnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Both slashes count on every platform. A path that ends in one gives "".
std::string base_name(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + platform::folder_separator + name;
}

// Never returns an empty name: "a:b. " gives "a_b", and ".." is trimmed to nothing and becomes
// "_".
std::string safe_name(const std::string& text) {
  if (text.empty()) return "_";
  std::string out = text;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) c = '_';
  }
  size_t end = out.size();
  while (end > 0 && (out[end - 1] == ' ' || out[end - 1] == '.')) --end;
  size_t begin = 0;
  while (begin < end && (out[begin] == ' ' || out[begin] == '.')) ++begin;
  if (begin == end) return "_";
  return out.substr(begin, end - begin);
}

// Keeps empty pieces, so there is one more piece than separators: "a,,b" gives "a", "", "b", and
// "" gives a single empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace rv
