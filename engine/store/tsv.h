// Reading the program's TSV files line by line with the fields as views into the text,
// so that reading a file costs little more than the file itself, whatever its shape.
#pragma once

#include <cstddef>
#include <string_view>

namespace rv {

// Calls on_line(fields, count) for each line of `text`, split at LF as rv::split does
// (n line feeds give n + 1 lines, the last one possibly empty). `fields` are the first
// pieces of the line split at TAB (n tabs give n + 1 pieces, empty ones kept, nothing
// trimmed, so a CR stays at the end of the last piece); `count` is how many there are,
// at most `max_fields`: pieces beyond those are never looked at.
template <size_t max_fields, typename OnLine>
void for_each_tsv_line(std::string_view text, OnLine&& on_line) {
  std::string_view fields[max_fields];
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t count = 0;
    for (size_t at = 0; count < max_fields;) {
      const size_t tab = line.find('\t', at);
      fields[count++] =
          line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    on_line(static_cast<const std::string_view*>(fields), count);
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace rv
