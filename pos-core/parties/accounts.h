// The accounts of customers and suppliers: money received from a customer,
// money paid to a supplier, a party's statement with its running balance,
// and the customers who owe, aged by their oldest unpaid debt.
//
// customer_txns: a customer's account, one row per change, only ever
// inserted. The balance is the sum of `amount`; positive means the customer
// owes the shop.
//   kind      amount                             mode      ref_id      session_id    note
//   opening   the opening balance, either sign   ""        0           0             "Opening balance"
//   receipt   - the amount received              its mode  0           the day or 0  the trimmed note
//   sale      + the credit part of a bill        credit    the sale    the day       "Bill {}"
//   return    - a return refunded on account     credit    the return  the day       "Return {} against {}"
//   cancel    - a cancelled sale's credit part,  credit    the bill    0             "Cancelled {}"
//             + a cancelled return's
//
// supplier_txns: a supplier's account, the same way round for the shop:
// positive means the shop owes the supplier.
//   kind           amount                      mode      ref_id        session_id    note
//   opening        the opening balance sent    ""        0             0             "Opening balance"
//   purchase       + the purchase's total      ""        the purchase  0             "Invoice {}"
//   return         - the return's total        ""        the return    0             "Return {}"
//   purchase_paid  - paid with the purchase    its mode  the purchase  the day or 0  "Paid with purchase"
//   payment        - the amount paid           its mode  0             the day or 0  the trimmed note
//
// The counter day counts the cash of receipts, payments and payments with a
// purchase by their mode and session_id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One row of a party's statement, with the balance after it.
struct StatementRow {
    std::int64_t id = 0;  // the account row
    std::string date;
    std::string kind;
    std::int64_t amount = 0;
    std::string mode;
    std::int64_t ref_id = 0;
    std::string note;
    std::int64_t balance = 0;  // the sum of this row's amount and every earlier one's

    bool operator==(const StatementRow&) const = default;
};

// One customer who owes the shop, with the age of the oldest debt not yet
// paid off.
struct DuesRow {
    std::int64_t customer_id = 0;
    std::string code;
    std::string name;
    std::string phone;
    std::int64_t due = 0;       // the customer's balance, above 0
    std::string oldest_unpaid;  // the date of that debt
    std::int64_t days = 0;      // its age in days on the report's date
    std::int64_t credit_limit = 0;

    bool operator==(const DuesRow&) const = default;
};

// Money received from a customer ("cash", "upi", "card" or "bank") on a
// date, at an outlet's counter; answers the account row's id. Refuses a bad
// date, an amount not above zero, any other mode, an unknown customer and
// cash at a counter with no open day when the shop requires one. Anyone who
// may serve customers. Once saved, the Books link is told, and whatever it
// does the row's id is the answer.
Result<std::int64_t> receive_from_customer(Shop& shop, std::int64_t customer_id, std::int64_t amount,
                                           std::string_view mode, std::string_view date, std::int64_t outlet_id,
                                           std::string_view counter, std::string_view note);

// Money paid to a supplier, the twin of a receipt. Owners and managers.
Result<std::int64_t> pay_supplier(Shop& shop, std::int64_t supplier_id, std::int64_t amount, std::string_view mode,
                                  std::string_view date, std::int64_t outlet_id, std::string_view counter,
                                  std::string_view note);

// A party's account rows by date, then in the order they were written, with
// the running balance; an unknown party has no rows.
Result<std::vector<StatementRow>> customer_statement(Shop& shop, std::int64_t customer_id);
Result<std::vector<StatementRow>> supplier_statement(Shop& shop, std::int64_t supplier_id);

// Every customer, active or not, whose balance is above 0, with the date of
// the oldest debt still open when receipts pay off debts oldest first; most
// days first, then the largest due, then by customer id.
Result<std::vector<DuesRow>> dues_report(Shop& shop, std::string_view today);

// The day count of a "YYYY-MM-DD" text, from which the days between two dates
// are a difference. A part that is no number reads as 2000, 1 and 1.
std::int64_t day_number(std::string_view date);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::StatementRow> {
    using S = zpos::StatementRow;
    static constexpr std::string_view name = "StatementRow";
    static constexpr auto fields =
        std::make_tuple(field("id", &S::id), field("date", &S::date), field("kind", &S::kind),
                        field("amount", &S::amount), field("mode", &S::mode), field("ref_id", &S::ref_id),
                        field("note", &S::note), computed("balance", &S::balance));
};

template <>
struct zpos::rec::Describe<zpos::DuesRow> {
    using D = zpos::DuesRow;
    static constexpr std::string_view name = "DuesRow";
    static constexpr auto fields =
        std::make_tuple(field("customer_id", &D::customer_id), field("code", &D::code), field("name", &D::name),
                        field("phone", &D::phone), field("due", &D::due), field("oldest_unpaid", &D::oldest_unpaid),
                        field("days", &D::days), field("credit_limit", &D::credit_limit));
};
