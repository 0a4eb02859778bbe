// Sub-commands of the counter day: opening, pay-ins and pay-outs, closing and
// the day's figures.
#include "dispatch.h"
#include "shop/counter_day.h"

namespace zpos::cmd {

// Registers the sub-commands that read their arguments from the call by key, pass them with the
// open shop to the shop function of the same name and turn its result into JSON through `answer`.
// The lenient readers are used throughout, so a missing or mistyped argument reaches the shop
// function as 0 or an empty text and not as an error.
void add_day_commands(CommandTable& table) {
    table.add("open_day", [](Call& c) {
        auto outlet_id = c.integer("outlet_id");
        auto counter = c.text("counter");
        auto date = c.text("date");
        auto opening_cash = c.integer("opening_cash");
        return answer(open_day(c.shop(), outlet_id, counter, date, opening_cash));
    });
    table.add("current_session", [](Call& c) {
        auto outlet_id = c.integer("outlet_id");
        auto counter = c.text("counter");
        return answer(current_session(c.shop(), outlet_id, counter));
    });
    table.add("sessions", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        return answer(sessions(c.shop(), from, to));
    });
    table.add("cash_move", [](Call& c) {
        auto outlet_id = c.integer("outlet_id");
        auto counter = c.text("counter");
        auto kind = c.text("kind");
        // Only a JSON integer counts: 500 arrives as 500, while 500.0 or "500" arrives as 0.
        auto amount = c.integer("amount");
        auto reason = c.text("reason");
        return answer(cash_move(c.shop(), outlet_id, counter, kind, amount, reason));
    });
    table.add("close_day", [](Call& c) {
        auto id = c.integer("id");
        auto counted = c.integer("counted");
        // This must come as one JSON string; an object or a list would read as an empty text.
        auto denominations = c.text("denominations");
        auto note = c.text("note");
        return answer(close_day(c.shop(), id, counted, denominations, note));
    });
    table.add("day_summary", [](Call& c) { return answer(day_summary(c.shop(), c.integer("id"))); });
}

}  // namespace zpos::cmd
