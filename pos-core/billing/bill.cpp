#include "billing/bill.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "base/rows.h"
#include "base/text.h"

namespace zpos {

namespace {

// A search answers at most this many bills, which bounds its work: each one
// is four or five queries.
constexpr std::int64_t kMostBillsFound = 500;

// A column a join works out rather than takes from the record's own table.
struct WorkedOut {
    std::string_view key;
    std::string_view expression;
};

// The SELECT list of a described row read through a join: each column from
// the table under `alias`, and the worked-out ones as their expression named
// after their field, so a column-type error names the field. It follows the
// description, so the columns cannot drift from the order the row reader
// takes them in.
std::string joined_columns(std::string_view columns, std::string_view alias,
                           std::initializer_list<WorkedOut> worked_out) {
    std::string out;
    while (!columns.empty()) {
        const auto comma = columns.find(',');
        const auto key = columns.substr(0, comma);
        columns = comma == std::string_view::npos ? std::string_view() : columns.substr(comma + 1);
        if (!out.empty()) out += ',';
        const WorkedOut* found = nullptr;
        for (const auto& w : worked_out)
            if (w.key == key) found = &w;
        if (found) fmt::format_to(std::back_inserter(out), "{} AS {}", found->expression, key);
        else fmt::format_to(std::back_inserter(out), "{}.{}", alias, key);
    }
    return out;
}

// The bill's own row with the number of the sale it returns against.
const std::string& bill_sql() {
    static const std::string sql =
        fmt::format("SELECT {} FROM bills b LEFT JOIN bills o ON o.id=b.original_bill_id WHERE b.id=?1",
                    joined_columns(db::columns<Bill>(), "b", {{"original_number", "COALESCE(o.number,'')"}}));
    return sql;
}

// The lines with their batch's number and expiry (empty when the batch row
// is gone) and what returns still final have taken back of each; a
// cancelled return gives its goods back to the line.
const std::string& lines_sql() {
    static const std::string sql = fmt::format(
        "SELECT {} FROM bill_lines l LEFT JOIN batches bt ON bt.id=l.batch_id WHERE l.bill_id=?1 "
        "ORDER BY l.line_no",
        joined_columns(db::columns<BillLine>(), "l",
                       {{"batch_no", "COALESCE(bt.batch_no,'')"},
                        {"expiry", "COALESCE(bt.expiry,'')"},
                        {"returned_qty",
                         "(SELECT COALESCE(SUM(r.qty),0) FROM bill_lines r JOIN bills rb ON "
                         "rb.id=r.bill_id WHERE r.original_line_id=l.id AND rb.status='final')"}}));
    return sql;
}

}  // namespace

Result<Bill> load_bill(Shop& shop, std::int64_t id) {
    Bill bill;
    {
        ZPOS_LET(auto st, shop.db.prepare(bill_sql()));
        st.bind(1, id);
        ZPOS_LET(bool row, st.step());
        if (!row) return not_found("bill {}", id);
        ZPOS_LET(bill, db::read_row<Bill>(st));
    }
    {
        ZPOS_LET(auto st, shop.db.prepare(lines_sql()));
        st.bind(1, id);
        ZPOS_LET(bill.lines, db::read_all<BillLine>(st));
    }
    {
        static const std::string sql =
            fmt::format("SELECT {} FROM payments WHERE bill_id=?1 ORDER BY id", db::columns<BillPayment>());
        ZPOS_LET(auto st, shop.db.prepare(sql));
        st.bind(1, id);
        ZPOS_LET(bill.payments, db::read_all<BillPayment>(st));
    }
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT code FROM store_credits WHERE bill_id=?1"));
        st.bind(1, id);
        ZPOS_LET(bill.store_credit_code, st.maybe_text());
    }
    // The balance as it is now, not as it was after this bill: a receipt
    // taken since shows on a bill opened again. It is the account's running
    // total, or while that is unknown (see shop_file.cpp) the sum of its rows.
    if (bill.customer_id) {
        ZPOS_LET(auto kept, shop.db.prepare("SELECT up+down FROM customer_balances WHERE customer_id=?1 AND "
                                            "up IS NOT NULL"));
        kept.bind(1, *bill.customer_id);
        ZPOS_LET(auto total, kept.maybe_int64());
        if (total) {
            bill.customer_due_after = *total;
        } else {
            ZPOS_LET(auto st,
                     shop.db.prepare("SELECT COALESCE(SUM(amount),0) FROM customer_txns WHERE customer_id=?1"));
            st.bind(1, *bill.customer_id);
            ZPOS_LET(bill.customer_due_after, st.one_int64());
        }
    }
    return bill;
}

Result<std::vector<Bill>> load_bill_list(Shop& shop, std::span<const std::int64_t> ids) {
    std::vector<Bill> out;
    out.reserve(ids.size());
    for (auto id : ids) {
        ZPOS_LET(auto bill, load_bill(shop, id));
        out.push_back(std::move(bill));
    }
    return out;
}

Result<std::vector<Bill>> bills(Shop& shop, std::string_view from, std::string_view to, std::int64_t outlet_id,
                                std::string_view text) {
    std::vector<std::int64_t> ids;
    {
        // The text is bound as a pattern, never put into the SQL; its own
        // "%" and "_" stay wildcards, so "5_" finds a 5 and any character.
        ZPOS_LET(auto st, shop.db.prepare("SELECT id FROM bills WHERE date BETWEEN ?1 AND ?2 AND (?3=0 OR "
                                          "outlet_id=?3) AND (number LIKE ?4 OR customer_name LIKE ?4 OR "
                                          "customer_phone LIKE ?4) ORDER BY id DESC LIMIT ?5"));
        st.bind(1, from).bind(2, to).bind(3, outlet_id).bind(4, fmt::format("%{}%", trim_view(text)));
        st.bind(5, kMostBillsFound);
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto id, st.int64(0));
            ids.push_back(id);
        }
    }
    return load_bill_list(shop, ids);
}

Result<Bill> bill_by_number(Shop& shop, std::string_view number) {
    const auto wanted = trim_view(number);
    std::optional<std::int64_t> id;
    {
        // Two outlets may share a prefix; the newer bill is the one the
        // customer is holding.
        ZPOS_LET(auto st, shop.db.prepare("SELECT id FROM bills WHERE number=?1 ORDER BY id DESC LIMIT 1"));
        st.bind(1, wanted);
        ZPOS_LET(id, st.maybe_int64());
    }
    if (!id) return not_found("bill {}", wanted);
    return load_bill(shop, *id);
}

Result<std::int64_t> store_credit_left(Shop& shop, std::string_view code) {
    const auto wanted = trim_view(code);
    // A cancelled return took its goods back, so its credit is worth nothing
    // whatever its row still says.
    ZPOS_LET(auto st, shop.db.prepare("SELECT amount,used FROM store_credits sc JOIN bills b ON b.id=sc.bill_id "
                                      "WHERE sc.code=?1 AND b.status='final'"));
    st.bind(1, wanted);
    ZPOS_LET(bool row, st.step());
    if (!row) return not_found("store credit {}", wanted);
    ZPOS_LET(auto amount, st.int64(0));
    ZPOS_LET(auto used, st.int64(1));
    // Each is a 64-bit count but their difference need not be; a row that
    // far off is refused rather than answered as some other figure.
    std::int64_t left = 0;
    if (__builtin_sub_overflow(amount, used, &left)) return fail("amount is too large");
    return left;
}

}  // namespace zpos
