#include "platform/paths.h"

#include <cstdlib>

namespace rv::platform {
namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::string app_data_folder() {
  if (const char* v = std::getenv("APPDATA")) return v;
  if (const char* v = env("XDG_CONFIG_HOME")) return v;
  if (const char* v = env("HOME")) return std::string(v) + "/.config";
  return ".";
}

std::string profile_folder() {
  if (const char* v = std::getenv("USERPROFILE")) return v;
  if (const char* v = env("HOME")) return v;
  return ".";
}

}  // namespace rv::platform
