/*
 * Checks a date in two passes, shape before calendar, and finds today by two separate routes. One
 * asks SQLite through the open connection and can fail. The other reads the C library's clock and
 * zone and answers a date text in every case.
 */
#include "base/dates.h"

#include <ctime>

#include <fmt/format.h>

namespace zpos {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<void> check_date(std::string_view text) {
    bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (std::size_t i = 0; shaped && i < text.size(); ++i)
        if (i != 4 && i != 7 && !is_digit(text[i])) shaped = false;
    // Past this line every character but the two dashes is a digit, so number() needs no checks of
    // its own.
    if (!shaped) return fail("'{}' is not a date (use YYYY-MM-DD)", text);
    auto number = [&](std::size_t from, std::size_t len) {
        int v = 0;
        for (std::size_t i = from; i < from + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    // 2000 is a leap year by the 400 rule and 2100 is not, so 2100-02-29 is refused.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool valid = year >= 2000 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= kDays[month >= 1 && month <= 12 ? month - 1 : 0] + (month == 2 && leap ? 1 : 0);
    if (!valid) return fail("'{}' is not a valid date", text);
    return {};
}

Result<std::string> shop_today(db::Connection& db) {
    ZPOS_LET(auto st, db.prepare("SELECT date('now','localtime')"));
    return st.one_text();
}

std::string today_string() {
    std::time_t now = std::time(nullptr);
    // localtime_r need not look at TZ again by itself; tzset makes a change
    // of the variable count from the next call on.
    tzset();
    std::tm local{};
    // This fallback has the right shape, yet check_date refuses it because 1970 is before 2000.
    if (!localtime_r(&now, &local)) return "1970-01-01";
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace zpos
