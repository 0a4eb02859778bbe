#include "items/item.h"

#include <fmt/format.h>

#include "base/rows.h"

namespace zpos {

Result<Item> item(Shop& shop, std::int64_t id) {
    static const std::string sql = fmt::format("SELECT {} FROM items WHERE id=?1", db::columns<Item>());
    Item out;
    {
        ZPOS_LET(auto st, shop.db.prepare(sql));
        st.bind(1, id);
        ZPOS_LET(bool row, st.step());
        if (!row) return not_found("item {}", id);
        ZPOS_LET(out, db::read_row<Item>(st));
    }
    {
        static const std::string variants_sql =
            fmt::format("SELECT {} FROM variants WHERE item_id=?1 ORDER BY id", db::columns<Variant>());
        ZPOS_LET(auto st, shop.db.prepare(variants_sql));
        st.bind(1, id);
        ZPOS_LET(out.variants, db::read_all<Variant>(st));
    }
    {
        static const std::string units_sql =
            fmt::format("SELECT {} FROM units WHERE item_id=?1 ORDER BY id", db::columns<AltUnit>());
        ZPOS_LET(auto st, shop.db.prepare(units_sql));
        st.bind(1, id);
        ZPOS_LET(out.units, db::read_all<AltUnit>(st));
    }
    return out;
}

Result<std::vector<std::string>> categories(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT DISTINCT category FROM items WHERE category<>'' ORDER BY category"));
    std::vector<std::string> out;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        ZPOS_LET(auto category, st.text(0));
        out.push_back(std::move(category));
    }
    return out;
}

Result<std::int64_t> next_item_id(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM items"));
    return st.one_int64();
}

std::int64_t clamp_amount(std::int64_t value, std::int64_t max) {
    if (value < 0) return 0;
    if (value > max) return max;
    return value;
}

std::string variant_label(std::string_view size, std::string_view colour) {
    if (size.empty()) return std::string(colour);
    if (colour.empty()) return std::string(size);
    return fmt::format("{} / {}", size, colour);
}

std::string variant_label(const Variant& variant) { return variant_label(variant.size, variant.colour); }

}  // namespace zpos
