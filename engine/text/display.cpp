/*
 * Turns numbers, instants and row states into display text, with the words and the decimal
 * separator taken from texts(). state_text draws on the others: it gives a fixed word, a
 * percentage, a size or, through when_text, a time relative to now. Instants are broken down by
 * local_time, whereas date_text only rearranges characters and shifts no time zone.
 */
#include "engine/text/display.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/local_time.h"

namespace rv {

std::string decimal_text(double x, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
  std::string out = buffer;
  for (char& c : out)
    if (c == '.') c = texts().decimal_separator;
  return out;
}

std::tm local_time(int64_t t) {
  std::tm tm{};
  // Cleared again in case a failed conversion left some fields filled.
  if (!platform::local_tm(t, tm)) tm = std::tm{};
  return tm;
}

std::string clock_text(const std::tm& tm) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buffer;
}

std::string size_text(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // The first pass is always due, as bytes is at least 1024 here, so unit ends within 1..4 and the
  // index below is valid. 1536 becomes 1.5 KB; from 1024 TB on the number just keeps growing.
  do {
    value /= 1024;
    ++unit;
  } while (value >= 1024 && unit < 4);
  // The decimals are chosen before rounding: 9.99 KB shows as "10,0 KB".
  return decimal_text(value, value < 10 ? 1 : 0) + " " + units[unit - 1];
}

std::string day_time_text(int64_t t) {
  const std::tm tm = local_time(t);
  return std::to_string(tm.tm_mday) + " " + clock_text(tm);
}

std::string date_text(const std::string& created_at) {
  const std::string& s = created_at;
  // Sixteen characters are the least the last substr needs for a full clock: "2024-11-24T03:00:00"
  // gives "24/11/2024 03:00".
  if (s.size() <= 15 || s[4] != '-' || s[7] != '-') return s;
  return s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4) + " " + s.substr(11, 5);
}

std::string weekday_name(int index, bool short_form) {
  if (index < 0 || index > 6) return "";
  const std::vector<std::string> names =
      split(short_form ? texts().weekdays_short : texts().weekdays_long, ',');
  if (static_cast<size_t>(index) >= names.size()) return "";
  return trim(names[index]);
}

std::string when_text(int64_t t, int64_t now) {
  if (t <= 0) return texts().time_never;
  const std::tm when = local_time(t);
  const std::tm today = local_time(now);
  const std::string clock = clock_text(when);
  // Only within one calendar year, so that New Year never reads as tomorrow.
  if (when.tm_year == today.tm_year) {
    if (when.tm_yday == today.tm_yday) return format(texts().when_today, {clock});
    if (when.tm_yday == today.tm_yday + 1) return format(texts().when_tomorrow, {clock});
    if (when.tm_yday == today.tm_yday - 1) return format(texts().when_yesterday, {clock});
  }
  // Also reached for 31 December seen on 1 January, since the years differ.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d %s", when.tm_mday, when.tm_mon + 1,
                clock.c_str());
  // tm_wday has Sunday = 0, so the shift turns Tuesday's 2 into 1 and Sunday's 0 into 6.
  return weekday_name((when.tm_wday + 6) % 7, true) + " " + buffer;
}

std::string state_text(const Row& row, int64_t now) {
  switch (row.state) {
    case queued: return texts().state_queued;
    case creating: return texts().state_creating;
    case searching: return texts().state_searching;
    case downloading: {
      // Without a known total there is nothing to divide by, so the bytes received so far are
      // shown.
      if (row.download_total <= 0) return size_text(row.download_done);
      // Printed from the truncated double, so a huge ratio cannot overflow an
      // integer; adding 0 turns a negative zero into "0".
      const double percent =
          std::trunc(static_cast<double>(row.download_done) * 100.0 /
                     static_cast<double>(row.download_total)) + 0.0;
      return decimal_text(percent, 0) + " %";
    }
    case failed: return texts().state_failed;
    default:
      // Idle, saved and present rows all land here; stored_at alone decides what they show.
      if (row.stored_at != 0) return when_text(row.stored_at, now);
      return texts().state_not_downloaded;
  }
}

}  // namespace rv
