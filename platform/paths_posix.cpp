/*
 * Picks per-user folders from environment variables in a fixed order of fallbacks, ending in "."
 * when none serves.
 */
#include "platform/paths.h"

#include <cstdlib>

namespace rv::platform {
namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::string xdg_folder(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

std::string app_data_folder() {
  // Read without env(), so an APPDATA set to empty still wins and returns "", whereas an empty
  // HOME counts as unset.
  if (const char* v = std::getenv("APPDATA")) return v;
  const std::string config = xdg_folder("XDG_CONFIG_HOME");
  if (!config.empty()) return config;
  if (const char* v = env("HOME")) return std::string(v) + "/.config";
  return ".";
}

std::string profile_folder() {
  if (const char* v = std::getenv("USERPROFILE")) return v;
  if (const char* v = env("HOME")) return v;
  return ".";
}

}  // namespace rv::platform
