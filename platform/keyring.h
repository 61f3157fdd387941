// The desktop's Secret Service (its keyring, on the session bus): one small secret of
// the program's own per key folder. Nothing here ever asks the user anything: a locked
// keyring counts as not there.
#pragma once

#include <string>

namespace rv::platform {

enum class KeyringAnswer {
  found,        // the item is there and was read
  absent,       // the keyring answers and holds no item for the folder
  unavailable,  // no session bus, no Secret Service, a locked keyring or an error
};

KeyringAnswer keyring_lookup(const std::string& folder, std::string& value);
// Stores the item in the default keyring, replacing the folder's item; false when the
// keyring is not there or locked.
bool keyring_store(const std::string& folder, const std::string& value);

}  // namespace rv::platform
