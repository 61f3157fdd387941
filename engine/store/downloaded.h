// The stored-file list (downloaded.tsv) and the retention that deletes old copies
// while always keeping the newest copy of each row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

struct Downloaded {
  std::string key;   // the row's folder text; retention groups by it
  std::string path;  // full path of the stored file; the entry's identity
  int64_t stored_at = 0;
  int64_t size = 0;
};

std::string downloaded_text(const std::vector<Downloaded>& list);
std::vector<Downloaded> parse_downloaded(const std::string& text);

// Drops every entry with the new entry's path, then appends the new entry.
void add_downloaded(std::vector<Downloaded>& list, const Downloaded& entry);

// Removes the entries older than `days` days at `now`, except the newest of each key,
// and returns them in list order. Deletes no file. days <= 0 keeps everything.
std::vector<Downloaded> prune_downloaded_entries(std::vector<Downloaded>& list, int64_t now,
                                                 int32_t days);
// The same, returning the removed entries' paths.
std::vector<std::string> prune_downloaded(std::vector<Downloaded>& list, int64_t now,
                                          int32_t days);

}  // namespace rv
