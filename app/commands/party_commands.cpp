// Sub-commands of customers and suppliers: finding and saving them, money
// received and paid, statements and the dues report.
#include "dispatch.h"
#include "parties/accounts.h"
#include "parties/parties.h"

namespace zpos::cmd {

namespace {

// A receipt and a payment read the same arguments in the same order.
template <typename Operation>
Result<Json> money_moved(Call& c, Operation operation) {
    // C++ leaves the order in which a call's arguments are evaluated open, so reading them into
    // locals is what fixes the order.
    auto id = c.integer("id");
    auto amount = c.integer("amount");
    auto mode = c.text("mode");
    auto date = c.text("date");
    auto outlet_id = c.integer("outlet_id");
    auto counter = c.text("counter");
    auto note = c.text("note");
    // The operation is called with exactly this argument list, so `receive_from_customer` and
    // `pay_supplier` must keep matching parameters.
    return answer(operation(c.shop(), id, amount, mode, date, outlet_id, counter, note));
}

}  // namespace

void add_party_commands(CommandTable& table) {
    table.add("find_customers", [](Call& c) {
        auto q = c.text("q");
        // A limit of 0, -5 or the text "10", which reads as 0, becomes 1, so the search then gives
        // at most one customer.
        auto limit = c.integer_at_least("limit", 1);
        return answer(find_customers(c.shop(), q, limit));
    });
    table.add("customer", [](Call& c) { return answer(customer(c.shop(), c.integer("id"))); });
    table.add("save_customer", [](Call& c) -> Result<Json> {
        // Returns the reading error at once, so a malformed record never reaches the save. That
        // early return is why the lambda spells out its result type.
        ZPOS_LET(auto in, c.record<Customer>("customer"));
        return answer(save_customer(c.shop(), in));
    });
    table.add("receive_from_customer", [](Call& c) { return money_moved(c, receive_from_customer); });
    table.add("customer_statement", [](Call& c) { return answer(customer_statement(c.shop(), c.integer("id"))); });
    // The day comes from the call and not from the page's arguments, and the report counts the age
    // of a due up to it.
    table.add("dues_report", [](Call& c) { return answer(dues_report(c.shop(), c.today())); });
    table.add("suppliers", [](Call& c) { return answer(suppliers(c.shop(), c.text("q"))); });
    table.add("save_supplier", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto in, c.record<Supplier>("supplier"));
        return answer(save_supplier(c.shop(), in));
    });
    table.add("pay_supplier", [](Call& c) { return money_moved(c, pay_supplier); });
    table.add("supplier_statement", [](Call& c) { return answer(supplier_statement(c.shop(), c.integer("id"))); });
}

}  // namespace zpos::cmd
