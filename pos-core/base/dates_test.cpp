/*
 * Pins which dates check_date takes and the exact wording of its two refusals, then tests both
 * ways of finding today. The database's answer is only checked for being a real date. The C
 * library's answer is compared with a date worked out from UTC while TZ is changed, so that test
 * alters the process environment and puts it back at the end.
 */
#include "base/dates.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zpos {
namespace {

TEST(CheckDate, AcceptsRealDates) {
    for (const char* d : {"2024-02-29", "2000-02-29", "2023-12-31", "2000-01-01"}) EXPECT_TRUE(check_date(d)) << d;
}

TEST(CheckDate, RejectsWhatIsNotADate) {
    // The first six cases fail on shape; the others are well shaped and fail on the calendar,
    // which gives the second wording.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"2024-2-29", "'2024-2-29' is not a date (use YYYY-MM-DD)"},
        {"2024/02/29", "'2024/02/29' is not a date (use YYYY-MM-DD)"},
        {" 2024-02-29", "' 2024-02-29' is not a date (use YYYY-MM-DD)"},
        {"2024-02-29 ", "'2024-02-29 ' is not a date (use YYYY-MM-DD)"},
        {"2024-0a-29", "'2024-0a-29' is not a date (use YYYY-MM-DD)"},
        {"", "'' is not a date (use YYYY-MM-DD)"},
        {"2023-02-29", "'2023-02-29' is not a valid date"},
        {"2100-02-29", "'2100-02-29' is not a valid date"},
        {"1999-12-31", "'1999-12-31' is not a valid date"},
        {"2024-13-01", "'2024-13-01' is not a valid date"},
        {"2024-00-10", "'2024-00-10' is not a valid date"},
        {"2024-04-31", "'2024-04-31' is not a valid date"},
        {"2024-01-00", "'2024-01-00' is not a valid date"},
    };
    for (const auto& c : cases) EXPECT_EQ(check_date(c.text).error().text(), c.error) << c.text;
}

TEST(ShopToday, IsADate) {
    auto db = db::Connection::open_memory();
    ASSERT_TRUE(db);
    auto today = shop_today(*db);
    ASSERT_TRUE(today);
    EXPECT_TRUE(check_date(*today));
}

TEST(TodayString, FollowsTz) {
    const char* was = std::getenv("TZ");
    // Copied before the loop, since setenv may invalidate the pointer getenv gave.
    std::string saved = was ? was : "";
    // Offsets are seconds east of UTC: 19800 is 5 h 30 min. Etc/GMT+12 lies west despite its plus
    // sign. The last two zones are 26 hours apart, so their dates differ at every moment and
    // ignoring TZ cannot pass.
    for (const auto& [zone, offset] : {std::pair{"UTC", 0}, std::pair{"Asia/Kolkata", 19800},
                                       std::pair{"Pacific/Kiritimati", 50400}, std::pair{"Etc/GMT+12", -43200}}) {
        setenv("TZ", zone, 1);
        std::time_t shifted = std::time(nullptr) + offset;
        std::tm utc{};
        gmtime_r(&shifted, &utc);
        std::string expected = fmt::format("{:04}-{:02}-{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
        EXPECT_EQ(today_string(), expected) << zone;
    }
    // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
    if (was) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
}

}  // namespace
}  // namespace zpos
