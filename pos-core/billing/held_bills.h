// Held bills: a cashier parks the bill being made, serves the next customer
// and takes the parked bill up again later, at the same counter or another.
//
// held_bills: one row per parked bill, written once and never changed, only
// deleted by recalling or discarding it.
//   outlet_id  the draft's outlet
//   counter    counter_name of the draft's counter (the day close counts
//              the bills still held at a counter by it)
//   label      the label given, trimmed, or "Hold {n}"
//   draft      draft_to_json of the draft exactly as received (its own
//              counter untrimmed)
//   user       who parked it
//   at         when, local time (the column default)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "billing/draft.h"
#include "shop/shop.h"

namespace zpos {

// One held bill as the counter's list shows it.
struct HeldBillRow {
    std::int64_t id = 0;
    std::string label;
    std::string user;
    std::string at;
    std::uint64_t lines = 0;  // lines of the parked draft; 0 when its saved text does not read

    bool operator==(const HeldBillRow&) const = default;
};

// Parks the draft and answers the held bill's id. Refuses a draft without
// lines ("nothing to hold"). A label of blanks becomes "Hold {n}", n
// counting the bills then held at the draft's outlet over all its counters,
// plus one.
Result<std::int64_t> hold_bill(Shop& shop, const Draft& draft, std::string_view label);

// The bills held at the outlet and counter (trimmed, "1" when empty) in the
// order they were parked. Asks for no right.
Result<std::vector<HeldBillRow>> held_bills(Shop& shop, std::int64_t outlet_id, std::string_view counter);

// The parked draft, taken off the list: "not found: held bill" for an id
// without a row. A saved text that does not read is refused and its row
// kept, so the bill is not lost before anyone has seen it; it stays listed
// with 0 lines until it is discarded.
Result<Draft> recall_bill(Shop& shop, std::int64_t id);

// Throws a held bill away with its audit row; an id without a row deletes
// nothing and is still recorded.
Result<void> discard_held(Shop& shop, std::int64_t id);

}  // namespace zpos

// The first four fields are the columns of the list's query in this order;
// `lines` is counted from the saved draft.
template <>
struct zpos::rec::Describe<zpos::HeldBillRow> {
    using H = zpos::HeldBillRow;
    static constexpr std::string_view name = "HeldBillRow";
    static constexpr auto fields =
        std::make_tuple(field("id", &H::id), field("label", &H::label), field("user", &H::user), field("at", &H::at),
                        computed("lines", &H::lines));
};
