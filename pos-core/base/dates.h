// Dates as the shop file holds them ("YYYY-MM-DD", local time), and the two
// ways the program knows today.
#pragma once

#include <string>
#include <string_view>

#include "base/db.h"
#include "base/error.h"

namespace zpos {

// Refuses a text that is not a real YYYY-MM-DD date from year 2000 on.
Result<void> check_date(std::string_view text);

// Today's local date as the database sees it, by SQLite's own reading of the
// zone: the day that matches the timestamps SQLite writes into the file.
Result<std::string> shop_today(db::Connection& db);

// Today's local date "YYYY-MM-DD", by the zone of TZ when it is set, else the
// system's zone file. The command layer takes it once per call and hands it
// down, so every date one call writes is the same day even across midnight.
std::string today_string();

}  // namespace zpos
