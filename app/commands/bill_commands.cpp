// Sub-commands of saved bills: a bill by its id or its number, the bill
// list's search and what a store credit has left.
#include "billing/bill.h"
#include "dispatch.h"

namespace zpos::cmd {

void add_bill_commands(CommandTable& table) {
    table.add("bill", [](Call& c) { return answer(load_bill(c.shop(), c.integer("id"))); });
    table.add("bill_by_number", [](Call& c) { return answer(bill_by_number(c.shop(), c.text("number"))); });
    table.add("bills", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        auto outlet_id = c.integer("outlet_id");
        auto q = c.text("q");
        return answer(bills(c.shop(), from, to, outlet_id, q));
    });
    table.add("store_credit_left", [](Call& c) { return answer(store_credit_left(c.shop(), c.text("code"))); });
}

}  // namespace zpos::cmd
