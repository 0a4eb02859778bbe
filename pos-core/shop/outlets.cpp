#include "shop/outlets.h"

#include "base/rows.h"
#include "base/text.h"
#include "shop/audit.h"
#include "shop/country.h"
#include "shop/rights.h"
#include "shop/settings.h"
#include "shop/users.h"

namespace zpos {

namespace {

// GST invoice numbers are at most 16 characters; the prefix leaves room for
// the financial year and the running number.
constexpr std::size_t kMaxPrefixBytes = 6;

}  // namespace

Result<std::vector<Outlet>> outlets(Shop& shop) {
    static const std::string sql = fmt::format("SELECT {} FROM outlets ORDER BY id", db::columns<Outlet>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    return db::read_all<Outlet>(st);
}

// Only the outlet's own row is read, so a damaged row of another outlet
// cannot stop work at this one.
Result<Outlet> get_outlet(Shop& shop, std::int64_t outlet_id) {
    static const std::string sql = fmt::format("SELECT {} FROM outlets WHERE id=?1", db::columns<Outlet>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, outlet_id);
    ZPOS_LET(bool row, st.step());
    if (!row) return not_found("outlet {}", outlet_id);
    return db::read_row<Outlet>(st);
}

Result<std::int64_t> count_prefix_users(db::Connection& db, std::int64_t outlet_id, std::string_view bill_prefix,
                                        std::string_view return_prefix) {
    ZPOS_LET(auto st, db.prepare("SELECT COUNT(*) FROM outlets WHERE id<>?1 AND (bill_prefix IN (?2,?3) OR "
                                 "return_prefix IN (?2,?3))"));
    st.bind(1, outlet_id).bind(2, bill_prefix).bind(3, return_prefix);
    return st.one_int64();
}

Result<std::int64_t> save_outlet(Shop& shop, const Outlet& in) {
    ZPOS_TRY(require_role(shop, Action::OutletsAndSettings));
    Outlet o;
    o.id = in.id;
    o.code = trim(in.code);
    o.name = trim(in.name);
    if (o.code.empty() || o.name.empty()) return fail("outlet code and name are required");
    o.bill_prefix = trim(in.bill_prefix);
    o.return_prefix = trim(in.return_prefix);
    if (o.bill_prefix.empty() || o.return_prefix.empty() || o.bill_prefix == o.return_prefix)
        return fail("bill and return prefixes are required and must differ");
    if (o.bill_prefix.size() > kMaxPrefixBytes || o.return_prefix.size() > kMaxPrefixBytes)
        return fail("keep prefixes to 6 characters (GST invoice numbers are at most 16 characters)");
    // Two outlets sharing a prefix would hand out the same bill number. The
    // count runs under the file's write lock, so an outlet saved at another
    // counter meanwhile is counted.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto users_of_prefix, count_prefix_users(shop.db, o.id, o.bill_prefix, o.return_prefix));
    if (users_of_prefix > 0) return fail("another outlet already uses that prefix");

    std::string gstin = trim(in.gstin);
    // Outside India the outlet carries the shop's own tax number, which is no
    // GSTIN; only an Indian-GST shop can test it as one.
    if (!gstin.empty()) {
        ZPOS_LET(auto settings, load_settings(shop));
        if (country_profile(settings).india_gst && !gstin_valid(gstin)) return fail("'{}' is not a valid GSTIN", gstin);
    }
    o.gstin = ascii_upper(gstin);
    o.address = trim(in.address);
    o.phone = trim(in.phone);
    o.state_code = trim(in.state_code);
    o.active = in.active;

    bool creating = o.id == 0;
    if (!creating) ZPOS_TRY(get_outlet(shop, o.id));

    {
        ZPOS_LET(auto st,
                 shop.db.prepare(creating ? "INSERT INTO outlets(code,name,address,phone,gstin,state_code,bill_prefix,"
                                            "return_prefix,active) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)"
                                          : "UPDATE outlets SET code=?1,name=?2,address=?3,phone=?4,gstin=?5,"
                                            "state_code=?6,bill_prefix=?7,return_prefix=?8,active=?9 WHERE id=?10"));
        st.bind(1, o.code).bind(2, o.name).bind(3, o.address).bind(4, o.phone).bind(5, o.gstin);
        st.bind(6, o.state_code).bind(7, o.bill_prefix).bind(8, o.return_prefix).bind(9, o.active);
        if (!creating) st.bind(10, o.id);
        if (auto r = st.run(); !r)
            return std::unexpected(map_constraint_error(r.error(), "an outlet with that code already exists"));
    }
    if (creating) o.id = shop.db.last_insert_rowid();
    ZPOS_TRY(write_audit(shop, creating ? "create" : "alter", "outlet", o.id, o.name));
    ZPOS_TRY(tx.commit());
    return o.id;
}

Result<std::string> outlet_state_code(Shop& shop, std::int64_t outlet_id, const Settings& settings) {
    ZPOS_LET(auto outlet, get_outlet(shop, outlet_id));
    if (!outlet.state_code.empty()) return outlet.state_code;
    return settings.state_code;
}

}  // namespace zpos
