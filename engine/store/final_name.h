// Partial files, and giving a finished one its final name in the backup folder without ever
// replacing a file that is there already (another row's copy, an older copy).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/downloaded.h"

namespace rv {

// The partial file a download or dump writes until it is whole and gets its final name.
std::string partial_name(const std::string& path);

// Removes the partial files left in the given row folders below `backup_folder` by a
// program that was ended before its clean-up; returns how many went. A partial file is a
// regular file whose name ends in ".part" and that no path of `stored` leads to.
//
// Never touched: a stored file, whatever its name (a panel backup may be called
// "x.zip.part") and however its recorded path is spelled (through a link, with "/./");
// a link, a folder or anything else that is not a regular file; and the whole row
// folder unless each folder from below `backup_folder` down to it is a real folder, not
// a link (a link may lead to a folder of other programs' partial files, a browser's
// downloads say). An empty key, or one with an empty, "." or ".." part, names no folder
// of its own and is skipped.
int32_t remove_partial_files(const std::string& backup_folder,
                             const std::vector<std::string>& row_folders,
                             const std::vector<Downloaded>& stored);

// How many names a stored file may try: its own and "-2" up to this count.
constexpr int kFinalNames = 99;

// The n-th name a stored file may take: `path` itself for n = 1, else "-n" inserted
// before the extension of its last part ("a/x.zip" -> "a/x-2.zip"; "a/x" -> "a/x-2").
std::string numbered_name(const std::string& path, int n);

// Moves `part` to the first of path's numbered names that nothing holds, and returns
// that name. When no name can be given the partial file is deleted and "" returned.
std::string give_final_name(const std::string& part, const std::string& path);

}  // namespace rv
