// The time of a local wall-clock moment in the time zone in force.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/local_time.h"

inline int64_t local_at(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return rv::platform::make_local(tm);
}
