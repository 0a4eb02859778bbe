#include "gst/hsn.h"

#include <map>
#include <optional>
#include <tuple>

#include "base/rows.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// One line of a final bill with GST in the period, signed by its bill's
// kind: a sale's line adds, a return's subtracts.
struct HsnLine {
    std::string hsn;
    std::int64_t item_id = 0;
    std::int64_t tax_bp = 0;
    bool b2b = false;
    std::int64_t sign = 0;
    std::int64_t qty = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t total = 0;
};

}  // namespace

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::HsnLine> {
    using L = zpos::HsnLine;
    static constexpr std::string_view name = "HsnLine";
    static constexpr auto fields = std::make_tuple(
        field("hsn", &L::hsn), field("item_id", &L::item_id), field("tax_bp", &L::tax_bp), field("b2b", &L::b2b),
        field("sign", &L::sign), field("qty", &L::qty), field("taxable", &L::taxable), field("cgst", &L::cgst),
        field("sgst", &L::sgst), field("igst", &L::igst), field("cess", &L::cess), field("total", &L::total));
};

namespace zpos {

namespace {

// Sums past 64 bits are refused, in the words SQLite refuses its own.
[[nodiscard]] bool add_signed(std::int64_t& sum, std::int64_t value, std::int64_t sign) {
    std::int64_t signed_value = 0;
    return !__builtin_mul_overflow(value, sign, &signed_value) && !__builtin_add_overflow(sum, signed_value, &sum);
}

[[nodiscard]] bool add_to(HsnRow& row, const HsnRow& part, std::int64_t sign) {
    return add_signed(row.qty, part.qty, sign) && add_signed(row.taxable, part.taxable, sign) &&
           add_signed(row.cgst, part.cgst, sign) && add_signed(row.sgst, part.sgst, sign) &&
           add_signed(row.igst, part.igst, sign) && add_signed(row.cess, part.cess, sign) &&
           add_signed(row.total, part.total, sign);
}

// The order of the summary: B2B rows first, then by HSN code (as text,
// byte by byte), rate and unit.
struct SummaryOrder {
    using Key = std::tuple<bool, std::string, std::int64_t, std::string>;  // b2b, hsn, rate, unit
    bool operator()(const Key& a, const Key& b) const {
        if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a);
        return std::tie(std::get<1>(a), std::get<2>(a), std::get<3>(a)) <
               std::tie(std::get<1>(b), std::get<2>(b), std::get<3>(b));
    }
};

}  // namespace

Result<std::vector<HsnRow>> hsn_summary(Shop& shop, std::string_view from, std::string_view to) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    // A busy month is some 80,000 lines. They are read once and summed here
    // by code, item, rate and buyer kind; the few hundred sums are then put
    // under their item's unit and name. SQLite's own GROUP BY sorted every
    // line first and took most of the GSTR-1's time. Bills without GST
    // charged none and have nothing to declare; a cancelled bill was never
    // a supply.
    using ItemKey = std::tuple<bool, std::string, std::int64_t, std::int64_t>;  // b2b, hsn, item, rate
    std::map<ItemKey, HsnRow> by_item;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT l.hsn,l.item_id,l.tax_bp,b.customer_gstin<>'',"
                                          "CASE b.kind WHEN 'sale' THEN 1 ELSE -1 END,l.base_qty,l.taxable,l.cgst,"
                                          "l.sgst,l.igst,l.cess,l.total FROM bills b JOIN bill_lines l ON "
                                          "l.bill_id=b.id WHERE b.status='final' AND b.date BETWEEN ?1 AND ?2 "
                                          "AND b.tax_mode<>'no_tax'"));
        st.bind(1, from).bind(2, to);
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto l, db::read_row<HsnLine>(st));
            HsnRow& sums = by_item[ItemKey{l.b2b, std::move(l.hsn), l.item_id, l.tax_bp}];
            const HsnRow line{.hsn = {},
                              .description = {},
                              .unit = {},
                              .rate_bp = 0,
                              .qty = l.qty,
                              .taxable = l.taxable,
                              .cgst = l.cgst,
                              .sgst = l.sgst,
                              .igst = l.igst,
                              .cess = l.cess,
                              .total = l.total,
                              .b2b = false};
            if (!add_to(sums, line, l.sign)) return db_fail("integer overflow");
        }
    }
    // The item's name and base unit as the catalogue has them now; a line
    // whose item is gone from the catalogue has no unit to be counted in.
    std::map<SummaryOrder::Key, HsnRow, SummaryOrder> rows;
    std::map<std::int64_t, std::optional<std::pair<std::string, std::string>>> items;
    for (auto& [key, sums] : by_item) {
        const auto& [b2b, hsn, item_id, rate] = key;
        auto [known, added] = items.try_emplace(item_id);
        if (added) {
            ZPOS_LET(auto st, shop.db.prepare("SELECT name,unit FROM items WHERE id=?1"));
            st.bind(1, item_id);
            ZPOS_LET(bool row, st.step());
            if (row) {
                ZPOS_LET(auto name, st.text(0));
                ZPOS_LET(auto unit, st.text(1));
                known->second.emplace(std::move(name), std::move(unit));
            }
        }
        if (!known->second) continue;
        const auto& [name, unit] = *known->second;
        auto [at, first] = rows.try_emplace(SummaryOrder::Key{b2b, hsn, rate, unit});
        HsnRow& row = at->second;
        if (first) {
            row.hsn = hsn;
            row.unit = unit;
            row.rate_bp = rate;
            row.b2b = b2b;
            row.description = name;
        } else if (row.description < name) {
            row.description = name;
        }
        if (!add_to(row, sums, 1)) return db_fail("integer overflow");
    }
    std::vector<HsnRow> out;
    out.reserve(rows.size());
    for (auto& [key, row] : rows) out.push_back(std::move(row));
    return out;
}

}  // namespace zpos
