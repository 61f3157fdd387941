/*
 * Turns the names of secrets into paths in the data folder and passes their contents through the
 * platform's protection on the way in and out. Named reads and writes meet in secret_path and then
 * use the two protected-file functions, which also accept other paths. The key folder is looked up
 * at each call, so changing the data folder between a write and a read changes the key folder too.
 */
#include "engine/store/secrets.h"

#include "engine/store/files.h"
#include "engine/text/text.h"
#include "platform/file_system.h"
#include "platform/secret_protect.h"

namespace rv {
namespace {

const char* const token_name = "Vantory token";

// The key that protects a file lives in the data folder in force at the call.
std::string key_folder() { return data_folder(); }

}  // namespace

std::string server_secret_name(int32_t server_id) {
  return "Vantory ssh " + std::to_string(server_id);
}

std::string secret_path(const std::string& name) {
  const std::string file = name == token_name ? "token.key" : safe_name(name) + ".key";
  return join_path(data_folder(), file);
}

bool is_secret_file_name(const std::string& file_name) {
  if (file_name == base_name(secret_path(token_name))) return true;
  // The name for id 0 ends in one digit, so cutting the last character leaves the prefix that
  // server names share.
  const std::string prefix = server_secret_name(0).substr(0, server_secret_name(0).size() - 1);
  const std::string suffix = ".key";
  // The <= refuses a name with nothing between prefix and suffix; an empty id would otherwise pass
  // the digit test below.
  if (file_name.size() <= prefix.size() + suffix.size() || !starts_with(file_name, prefix) ||
      !ends_with(file_name, suffix))
    return false;
  const std::string id = file_name.substr(prefix.size(), file_name.size() - prefix.size() - suffix.size());
  return id.find_first_not_of("0123456789") == std::string::npos;
}

bool write_protected_file(const std::string& path, const std::string& value) {
  const std::string folder = key_folder();
  create_folders(folder);
  std::string sealed;
  // A failure here returns before the target is touched, so an earlier secret stays in place.
  if (!platform::protect(folder, value, sealed)) return false;
  create_parent_folders(path);
  return platform::replace_file(path, sealed, true);
}

std::string read_protected_file(const std::string& path) {
  std::string data;
  if (!read_file(path, data)) return "";
  std::string value;
  bool was_protected = false;
  if (!platform::unprotect(key_folder(), data, value, was_protected)) return "";
  return value;
}

std::string read_secret(const std::string& name) {
  std::string value = read_protected_file(secret_path(name));
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::string read_token() { return trim(read_secret(token_name)); }

void write_secret(const std::string& name, const std::string& value) {
  write_protected_file(secret_path(name), value);
}

void write_token(const std::string& value) { write_secret(token_name, value); }

void delete_secret(const std::string& name) { remove_file(secret_path(name)); }

}  // namespace rv
