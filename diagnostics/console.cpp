/*
 * Formats printf-style arguments through vfprintf on stdout, then flushes that stream before
 * returning.
 */
#include "diagnostics/console.h"

#include <cstdarg>
#include <cstdio>

namespace rv {

void print_now(const char* format_text, ...) {
  va_list args;
  va_start(args, format_text);
  std::vfprintf(stdout, format_text, args);
  va_end(args);
  std::fflush(stdout);
}

}  // namespace rv
