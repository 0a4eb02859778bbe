#include "parties/parties.h"

#include <fmt/format.h>

#include "base/dates.h"
#include "base/rows.h"
#include "base/text.h"
#include "shop/audit.h"
#include "shop/country.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// Every read of a customer names the described columns and then its balance:
// its running total, or while that is unknown (see shop_file.cpp) the sum
// of its account rows (the index on (customer_id, amount) answers the sum
// without reading the rows themselves). The column keeps the name of that
// sum, which a refusal of a damaged balance names.
std::string select_customers(std::string_view rest) {
    return fmt::format(
        "SELECT {},COALESCE((SELECT up+down FROM customer_balances b WHERE b.customer_id=c.id),"
        "(SELECT COALESCE(SUM(amount),0) FROM customer_txns t WHERE t.customer_id=c.id)) "
        "AS \"(SELECT COALESCE(SUM(amount),0) FROM customer_txns t WHERE t.customer_id=c.id)\" "
        "FROM customers c {}",
        db::columns<Customer>(), rest);
}

std::string select_suppliers(std::string_view rest) {
    return fmt::format(
        "SELECT {},COALESCE((SELECT up+down FROM supplier_balances b WHERE b.supplier_id=s.id),"
        "(SELECT COALESCE(SUM(amount),0) FROM supplier_txns t WHERE t.supplier_id=s.id)) "
        "AS \"(SELECT COALESCE(SUM(amount),0) FROM supplier_txns t WHERE t.supplier_id=s.id)\" "
        "FROM suppliers s {}",
        db::columns<Supplier>(), rest);
}

// The balance is the column after the described ones.
constexpr int kCustomerDueColumn = 12;
constexpr int kSupplierDueColumn = 8;

template <typename Party>
Result<Party> read_party(const db::Stmt& st, int due_column) {
    ZPOS_LET(auto party, db::read_row<Party>(st));
    ZPOS_LET(party.due, st.int64(due_column));
    return party;
}

template <typename Party>
Result<std::vector<Party>> read_parties(db::Stmt& st, int due_column) {
    std::vector<Party> out;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        ZPOS_LET(auto party, read_party<Party>(st, due_column));
        out.push_back(std::move(party));
    }
    return out;
}

// The LIKE pattern of a search: a substring of the trimmed text. It is
// always bound, never put into the SQL text.
std::string contains_pattern(std::string_view text) { return fmt::format("%{}%", trim_view(text)); }

// Only the digits and plus signs of a phone number as typed, in their
// order, so "+91 98200-12345" and "+919820012345" are the same number.
std::string phone_digits(std::string_view typed) {
    std::string out;
    for (char ch : typed)
        if ((ch >= '0' && ch <= '9') || ch == '+') out.push_back(ch);
    return out;
}

// The GSTIN of a party upper-cased, with the state code it decides. In an
// Indian-GST shop a GSTIN must pass the check, and its first two characters
// are the party's state whatever state was sent; elsewhere a tax number is
// no GSTIN and is kept as typed, upper-cased.
struct GstDetails {
    std::string gstin;
    std::string state_code;
};

Result<GstDetails> gst_details(Shop& shop, std::string_view gstin, std::string_view state_code) {
    GstDetails out{ascii_upper(trim(gstin)), trim(state_code)};
    ZPOS_LET(auto settings, load_settings(shop));
    if (country_profile(settings).india_gst && !out.gstin.empty()) {
        if (!gstin_valid(out.gstin)) return fail("'{}' is not a valid GSTIN", out.gstin);
        out.state_code = gstin_state_code(out.gstin);
    }
    return out;
}

Result<std::int64_t> next_supplier_id(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM suppliers"));
    return st.one_int64();
}

// A party created with money already outstanding starts its account with
// one "opening" row, dated the day it was created.
Result<void> write_opening_row(Shop& shop, std::string_view sql, std::int64_t party_id, std::int64_t amount) {
    if (amount == 0) return {};
    ZPOS_LET(auto today, shop_today(shop.db));
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, party_id).bind(2, today).bind(3, amount);
    return st.run();
}

}  // namespace

Result<Customer> customer(Shop& shop, std::int64_t id) {
    static const std::string sql = select_customers("WHERE c.id=?1");
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, id);
    ZPOS_LET(bool row, st.step());
    if (!row) return not_found("customer {}", id);
    return read_party<Customer>(st, kCustomerDueColumn);
}

Result<std::vector<Customer>> find_customers(Shop& shop, std::string_view text, std::int64_t limit) {
    // Walked in name order along customers_name, so the search stops as soon
    // as it has `limit` customers.
    static const std::string sql = select_customers(
        "WHERE c.active=1 AND (c.name LIKE ?1 OR c.phone LIKE ?1 OR c.code LIKE ?1 OR c.gstin LIKE ?1) "
        "ORDER BY c.name LIMIT ?2");
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, contains_pattern(text)).bind(2, limit);
    return read_parties<Customer>(st, kCustomerDueColumn);
}

Result<std::vector<Supplier>> suppliers(Shop& shop, std::string_view text) {
    static const std::string sql = select_suppliers(
        "WHERE (s.name LIKE ?1 OR s.phone LIKE ?1 OR s.code LIKE ?1 OR s.gstin LIKE ?1) ORDER BY s.name");
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, contains_pattern(text));
    return read_parties<Supplier>(st, kSupplierDueColumn);
}

Result<Supplier> supplier_by_id(Shop& shop, std::int64_t id) {
    static const std::string sql = select_suppliers("WHERE s.id=?1");
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, id);
    ZPOS_LET(bool row, st.step());
    if (!row) return not_found("supplier {}", id);
    return read_party<Supplier>(st, kSupplierDueColumn);
}

Result<std::int64_t> next_customer_id(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM customers"));
    return st.one_int64();
}

Result<std::int64_t> save_customer(Shop& shop, const Customer& in) {
    ZPOS_TRY(require_role(shop, Action::Customers));
    Customer c;
    c.id = in.id;
    c.name = trim(in.name);
    if (c.name.empty()) return fail("customer name is required");
    // The checks that read the file run under its write lock with the
    // writes, so a phone or code taken at another counter meanwhile is seen,
    // and the customer, its opening balance and its audit row are saved
    // together or not at all.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto gst, gst_details(shop, in.gstin, in.state_code));
    c.gstin = std::move(gst.gstin);
    c.state_code = std::move(gst.state_code);
    c.phone = phone_digits(in.phone);
    // An inactive customer no longer holds on to its number.
    if (!c.phone.empty()) {
        ZPOS_LET(auto st, shop.db.prepare("SELECT name FROM customers WHERE phone=?1 AND id<>?2 AND active=1"));
        st.bind(1, c.phone).bind(2, c.id);
        ZPOS_LET(auto holder, st.maybe_text());
        if (holder) return fail("phone {} is already used by {}", c.phone, *holder);
    }
    if (in.credit_limit < 0) return fail("credit limit cannot be negative");
    c.credit_limit = in.credit_limit;
    c.code = trim(in.code);
    if (c.code.empty()) {
        ZPOS_LET(auto next, next_customer_id(shop));
        c.code = fmt::format("C{:05}", next);
    }
    c.email = trim(in.email);
    c.address = trim(in.address);
    c.price_list_id = in.price_list_id;
    // Named before the write so the refusal says what is wrong; the
    // database's own refusal would read as a clash of codes.
    if (c.price_list_id) {
        ZPOS_LET(auto st, shop.db.prepare("SELECT 1 FROM price_lists WHERE id=?1"));
        st.bind(1, *c.price_list_id);
        ZPOS_LET(auto list, st.maybe_int64());
        if (!list) return not_found("price list {}", *c.price_list_id);
    }

    const bool creating = c.id == 0;
    {
        // Points belong to billing and are never written here; a new
        // customer is active whatever was sent.
        ZPOS_LET(auto st,
                 shop.db.prepare(creating ? "INSERT INTO customers(code,name,phone,email,gstin,state_code,address,"
                                            "price_list_id,credit_limit,active) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,1)"
                                          : "UPDATE customers SET code=?1,name=?2,phone=?3,email=?4,gstin=?5,"
                                            "state_code=?6,address=?7,price_list_id=?8,credit_limit=?9,active=?10 "
                                            "WHERE id=?11"));
        st.bind(1, c.code).bind(2, c.name).bind(3, c.phone).bind(4, c.email).bind(5, c.gstin);
        st.bind(6, c.state_code).bind(7, c.address).bind(8, c.price_list_id).bind(9, c.credit_limit);
        if (!creating) st.bind(10, in.active).bind(11, c.id);
        if (auto r = st.run(); !r)
            return std::unexpected(map_constraint_error(r.error(), "a customer with that code already exists"));
    }
    if (creating) {
        c.id = shop.db.last_insert_rowid();
        ZPOS_TRY(write_opening_row(shop,
                                   "INSERT INTO customer_txns(customer_id,date,kind,amount,note) "
                                   "VALUES(?1,?2,'opening',?3,'Opening balance')",
                                   c.id, in.opening_due));
    } else if (shop.db.changes() == 0) {
        return not_found("customer {}", c.id);
    }
    ZPOS_TRY(write_audit(shop, creating ? "create" : "alter", "customer", c.id, fmt::format("{} {}", c.code, c.name)));
    ZPOS_TRY(tx.commit());
    return c.id;
}

Result<std::int64_t> save_supplier(Shop& shop, const Supplier& in) {
    ZPOS_TRY(require_role(shop, Action::Purchases));
    Supplier s;
    s.id = in.id;
    s.name = trim(in.name);
    if (s.name.empty()) return fail("supplier name is required");
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto gst, gst_details(shop, in.gstin, in.state_code));
    s.gstin = std::move(gst.gstin);
    s.state_code = std::move(gst.state_code);
    s.code = trim(in.code);
    if (s.code.empty()) {
        ZPOS_LET(auto next, next_supplier_id(shop));
        s.code = fmt::format("V{:04}", next);
    }
    s.phone = trim(in.phone);
    s.address = trim(in.address);

    const bool creating = s.id == 0;
    {
        ZPOS_LET(auto st,
                 shop.db.prepare(creating ? "INSERT INTO suppliers(code,name,phone,gstin,state_code,address,active) "
                                            "VALUES(?1,?2,?3,?4,?5,?6,1)"
                                          : "UPDATE suppliers SET code=?1,name=?2,phone=?3,gstin=?4,state_code=?5,"
                                            "address=?6,active=?7 WHERE id=?8"));
        st.bind(1, s.code).bind(2, s.name).bind(3, s.phone).bind(4, s.gstin).bind(5, s.state_code);
        st.bind(6, s.address);
        if (!creating) st.bind(7, in.active).bind(8, s.id);
        if (auto r = st.run(); !r)
            return std::unexpected(map_constraint_error(r.error(), "a supplier with that code already exists"));
    }
    if (creating) {
        s.id = shop.db.last_insert_rowid();
        ZPOS_TRY(write_opening_row(shop,
                                   "INSERT INTO supplier_txns(supplier_id,date,kind,amount,note) "
                                   "VALUES(?1,?2,'opening',?3,'Opening balance')",
                                   s.id, in.opening_due));
    } else if (shop.db.changes() == 0) {
        // Answering the id would report a supplier saved that does not
        // exist, and its audit row would record a change nobody made.
        return not_found("supplier {}", s.id);
    }
    ZPOS_TRY(write_audit(shop, creating ? "create" : "alter", "supplier", s.id, fmt::format("{} {}", s.code, s.name)));
    ZPOS_TRY(tx.commit());
    return s.id;
}

}  // namespace zpos
