// Per-user protection of secrets at rest: a value sealed under a random key that only
// this user can read (the key file `.protect-key` in the given folder, mode 0600).
#pragma once

#include <string>

namespace rv::platform {

// The key file's name in its folder.
const char* protect_key_name();

// Seals `plain` into `out` (a mark, a nonce and the box), creating the folder's key on
// first use (or in place of a key file that holds no key). False when no key can be had.
bool protect(const std::string& key_folder, const std::string& plain, std::string& out);

// Opens what protect produced. Data without the mark are the plain value (true,
// `was_protected` false). Marked data that do not open under the folder's key give
// false and an empty `out`.
bool unprotect(const std::string& key_folder, const std::string& data, std::string& out,
               bool& was_protected);

}  // namespace rv::platform
