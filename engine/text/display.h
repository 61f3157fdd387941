// The short texts people read for numbers, times and row states: the list, the
// status bar, the tray menu, the history log and error messages. The only place
// where the two builds differ in how numbers look (decimal comma or point). All
// times are taken in the computer's local time zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/records.h"

namespace rv {

// x with n decimals ("%.*f"), the build's decimal separator in place of ".".
std::string decimal_text(double x, int decimals);
// The broken-down local time of t (seconds since 1970); all zero when the
// platform cannot convert it.
std::tm local_time(int64_t t);
// "HH:MM" of a broken-down time.
std::string clock_text(const std::tm& tm);
// A byte count for people: "512 B", "1,5 KB", "10 MB", ... (never below 0).
std::string size_text(int64_t bytes);
// The local day of the month, a space and the clock: "24 03:00".
std::string day_time_text(int64_t t);
// The panel's ISO date-time as "DD/MM/YYYY HH:MM"; any other text unchanged.
std::string date_text(const std::string& created_at);
// The build's weekday name, 0 = Monday to 6 = Sunday; "" outside that range.
std::string weekday_name(int index, bool short_form);
// t relative to now: "hoy 11:30", "mañana 03:00", "ayer 09:00", "mar 24/11 03:00",
// or the never text for t <= 0.
std::string when_text(int64_t t, int64_t now);
// The short state of a row for the tray menu.
std::string state_text(const Row& row, int64_t now);

}  // namespace rv
