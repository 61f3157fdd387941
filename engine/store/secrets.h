// Named secrets (the panel token, each SSH server's password), each in its own file in
// the data folder, protected for the current user at rest.
#pragma once

#include <cstdint>
#include <string>

namespace rv {

// "Vantory ssh " followed by the server's id.
std::string server_secret_name(int32_t server_id);
// token.key for "Vantory token", else safe_name(name) + ".key", in the data folder.
std::string secret_path(const std::string& name);
// Whether a data folder file of this name holds one of the program's secrets: the
// token's, or a server's password (a server id is a number).
bool is_secret_file_name(const std::string& file_name);
// The secret's value; "" when its file is missing, unreadable or damaged. One trailing
// LF is dropped.
std::string read_secret(const std::string& name);
// The panel token, trimmed.
std::string read_token();
// Stores the value (the outcome is not reported: a failed write shows later as a
// missing secret).
void write_secret(const std::string& name, const std::string& value);
void write_token(const std::string& value);
// Removes the secret's file; a missing file is no error.
void delete_secret(const std::string& name);

// Writes the value protected for the current user as the whole file (mode 0600,
// replaced atomically, its folder created first). False when it could not be written.
bool write_protected_file(const std::string& path, const std::string& value);
// A file written by write_protected_file gives its value back; a file without the
// protection mark is taken as the plain value; a missing file or a protected file that
// does not open gives "".
std::string read_protected_file(const std::string& path);

}  // namespace rv
