#include "engine/store/data_names.h"

#include "engine/store/secrets.h"
#include "engine/text/text.h"
#include "platform/secret_protect.h"

namespace rv {
namespace {

bool all_digits(const std::string& text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

bool is_ssh_temp_name(const std::string& name) {
  size_t end = 0;
  if (ends_with(name, ".pw"))
    end = name.size() - 3;
  else if (ends_with(name, ".err"))
    end = name.size() - 4;
  else
    return false;
  if (!starts_with(name, "ssh-")) return false;
  const size_t dash = name.find('-', 4);
  return dash != std::string::npos && dash < end && all_digits(name, 4, dash) &&
         all_digits(name, dash + 1, end);
}

bool replaced_whole(const std::string& name) {
  for (const char* fixed : {"settings.tsv", "downloaded.tsv", "history.log", "known_hosts",
                            "login-item.plist"})
    if (name == fixed) return true;
  return is_secret_file_name(name) || name == platform::protect_key_name() ||
         (ends_with(name, ".pw") && is_ssh_temp_name(name));
}

}  // namespace rv
