// What an outside program tells of itself (which options or variables it knows), asked
// once per program run for each value of PATH, where the program is found: another PATH
// may hold another build of it.
#pragma once

#include <functional>
#include <string>

namespace rv {

// The answer to `question` for today's PATH: `ask`'s, the first time. `ask` runs under a
// lock, so a second caller waits for that answer rather than ask again. Waits for a
// child: never on the window's thread. Safe from any thread.
bool asked_once(const std::string& question, const std::function<bool()>& ask);

// Today's PATH, as the answers are kept by.
std::string search_path();

}  // namespace rv
