// history.log: one time-stamped line per message, appended; trimmed to its newer half
// at a line boundary once it grows past 512 KiB.
#pragma once

#include <cstdint>
#include <string>

namespace rv {

// The size past which the log is trimmed before the next line.
inline constexpr int64_t history_limit = 524288;

// The text kept when a log of this text is trimmed: what follows the first LF at or
// after its middle byte; "" when no LF lies there.
std::string trimmed_history(const std::string& text);

// Appends "stamp  message\n" to the log at path (its folder created first), trimming it
// before when it is larger than history_limit. A log that cannot be read is never
// emptied; a link at the log's name is replaced by a log of the program's own. False
// when the line could not be written whole; the log then keeps what it had.
bool append_history_line(const std::string& path, const std::string& stamp,
                         const std::string& message);

// The local time of t as "%Y-%m-%d %H:%M:%S".
std::string history_stamp(int64_t t);

}  // namespace rv
