// The counter day: a till at one outlet and counter, opened with a float,
// taking pay-ins and pay-outs, and closed against the cash it should hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// The counter name trimmed; "1" when nothing is left.
std::string counter_name(std::string_view text);

// One row of `sessions`.
struct Session {
    std::int64_t id = 0;
    std::int64_t outlet_id = 0;
    std::string counter;  // trimmed; "1" when given empty
    std::string date;     // the business date, YYYY-MM-DD
    std::string opened_at;
    std::string opened_by;
    std::int64_t opening_cash = 0;
    std::string status;  // "open" or "closed"
    std::optional<std::string> closed_at;
    std::optional<std::string> closed_by;
    std::optional<std::int64_t> expected_cash;  // saved at close
    std::optional<std::int64_t> counted_cash;   // saved at close
    std::string denominations;                  // the count as entered, "" until close
    std::string note;                           // "" until close

    bool operator==(const Session&) const = default;
};

// The net amount of one payment mode over a day's final bills.
struct ModeTotal {
    std::string mode;
    std::int64_t amount = 0;

    bool operator==(const ModeTotal&) const = default;
};

// What one counter day saw, and the cash its till should hold.
struct DaySummary {
    std::int64_t session_id = 0;
    std::int64_t bills = 0;      // final sales
    std::int64_t returns = 0;    // final returns
    std::int64_t cancelled = 0;  // cancelled bills of either kind
    std::int64_t sales_total = 0;
    std::int64_t returns_total = 0;
    std::int64_t taxable = 0;   // sales minus returns
    std::int64_t tax = 0;       // sales minus returns
    std::int64_t discount = 0;  // sales minus returns
    std::vector<ModeTotal> by_mode;
    std::int64_t opening_cash = 0;
    std::int64_t cash_sales = 0;
    std::int64_t cash_refunds = 0;
    std::int64_t cash_received = 0;
    std::int64_t cash_paid_suppliers = 0;
    std::int64_t pay_in = 0;
    std::int64_t pay_out = 0;
    std::int64_t expected_cash = 0;  // always worked out afresh from the rows
    std::optional<std::int64_t> counted_cash;
    std::optional<std::int64_t> difference;  // counted minus the expected cash saved at close
    std::string books_note;                  // the posting made at close, if any

    bool operator==(const DaySummary&) const = default;
};

// The newest open day of that outlet and counter, whatever its date.
Result<std::optional<Session>> current_session(Shop& shop, std::int64_t outlet_id, std::string_view counter);

// Opens a day at a counter and answers its id. Refuses a bad date, an
// unknown outlet, negative opening cash and a counter that is already open.
Result<std::int64_t> open_day(Shop& shop, std::int64_t outlet_id, std::string_view counter, std::string_view date,
                              std::int64_t opening_cash);

// Days of every outlet whose date lies between from and to (inclusive),
// newest first.
Result<std::vector<Session>> sessions(Shop& shop, std::string_view from, std::string_view to);

// Pays cash into ("pay_in") or out of ("pay_out") the open day's till and
// answers the move's id. Refuses another kind, an amount not above zero, an
// empty reason and a counter with no open day.
Result<std::int64_t> cash_move(Shop& shop, std::int64_t outlet_id, std::string_view counter, std::string_view kind,
                               std::int64_t amount, std::string_view reason);

// The day a receipt or payment at that counter belongs to: the open day's id,
// or 0. Cash with no open day is refused when the shop requires an open day.
Result<std::int64_t> cash_session_id(Shop& shop, std::int64_t outlet_id, std::string_view counter,
                                     std::string_view mode);

// The day of that id; "not found: day {}" otherwise.
Result<Session> get_session(Shop& shop, std::int64_t session_id);

// The figures of a day, open or closed.
Result<DaySummary> day_summary(Shop& shop, std::int64_t session_id);

// Closes an open day against the counted cash and answers its summary; then
// posts to ZAVRELO Books when the link is on, reporting the outcome in
// `books_note` only. Refuses a closed day, negative counted cash and a
// counter that still has held bills.
Result<DaySummary> close_day(Shop& shop, std::int64_t session_id, std::int64_t counted_cash,
                             std::string_view denominations, std::string_view note);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::Session> {
    using S = zpos::Session;
    static constexpr std::string_view name = "Session";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id), field("outlet_id", &S::outlet_id), field("counter", &S::counter), field("date", &S::date),
        field("opened_at", &S::opened_at), field("opened_by", &S::opened_by), field("opening_cash", &S::opening_cash),
        field("status", &S::status), field("closed_at", &S::closed_at), field("closed_by", &S::closed_by),
        field("expected_cash", &S::expected_cash), field("counted_cash", &S::counted_cash),
        field("denominations", &S::denominations), field("note", &S::note));
};

// Written as a pair: [mode, amount].
template <>
struct zpos::rec::Describe<zpos::ModeTotal> {
    using M = zpos::ModeTotal;
    static constexpr std::string_view name = "ModeTotal";
    static constexpr bool tuple_row = true;
    static constexpr auto fields = std::make_tuple(field("mode", &M::mode), field("amount", &M::amount));
};

template <>
struct zpos::rec::Describe<zpos::DaySummary> {
    using D = zpos::DaySummary;
    static constexpr std::string_view name = "DaySummary";
    static constexpr auto fields = std::make_tuple(
        field("session_id", &D::session_id), field("bills", &D::bills), field("returns", &D::returns),
        field("cancelled", &D::cancelled), field("sales_total", &D::sales_total),
        field("returns_total", &D::returns_total), field("taxable", &D::taxable), field("tax", &D::tax),
        field("discount", &D::discount), field("by_mode", &D::by_mode), field("opening_cash", &D::opening_cash),
        field("cash_sales", &D::cash_sales), field("cash_refunds", &D::cash_refunds),
        field("cash_received", &D::cash_received), field("cash_paid_suppliers", &D::cash_paid_suppliers),
        field("pay_in", &D::pay_in), field("pay_out", &D::pay_out), field("expected_cash", &D::expected_cash),
        field("counted_cash", &D::counted_cash), field("difference", &D::difference),
        field("books_note", &D::books_note));
};
