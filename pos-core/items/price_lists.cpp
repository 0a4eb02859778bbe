/*
 * Reads and writes price lists and their prices, each call running one SQL statement at most. The
 * readers check no role and take their column lists from the header's Describe records, so the
 * SELECT and the reading of its rows follow one order. The writers check the role first, so a
 * refused caller reaches neither the input checks nor the database.
 */
#include "items/price_lists.h"

#include <fmt/format.h>

#include "base/rows.h"
#include "base/text.h"
#include "shop/rights.h"
#include "shop/shop_file.h"

namespace zpos {

Result<std::vector<PriceList>> price_lists(Shop& shop) {
    // The name column's own collation orders without regard to letter case.
    static const std::string sql = fmt::format("SELECT {} FROM price_lists ORDER BY name", db::columns<PriceList>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    return db::read_all<PriceList>(st);
}

Result<std::vector<ListPrice>> list_prices(Shop& shop, std::int64_t list_id) {
    static const std::string sql = fmt::format(
        "SELECT {} FROM price_list_items WHERE list_id=?1 ORDER BY item_id,variant_id", db::columns<ListPrice>());
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, list_id);
    return db::read_all<ListPrice>(st);
}

// One statement, so it needs no transaction of its own: it writes all or
// nothing.
Result<std::int64_t> save_price_list(Shop& shop, std::string_view name) {
    ZPOS_TRY(require_role(shop, Action::Catalogue));
    const std::string trimmed = trim(name);
    if (trimmed.empty()) return fail("price list name is required");
    // Duplicates are left to the table's own constraint: no SELECT comes first, and the failed
    // INSERT is turned into the message.
    if (auto r = execute_with_path(shop.db, "INSERT INTO price_lists(name) VALUES(?1)", trimmed); !r)
        return std::unexpected(map_constraint_error(r.error(), "that price list already exists"));
    // Must directly follow the INSERT, as a later insert on this connection would replace the id.
    return shop.db.last_insert_rowid();
}

Result<void> set_list_price(Shop& shop, std::int64_t list_id, std::int64_t item_id,
                            std::optional<std::int64_t> variant_id, std::int64_t price) {
    ZPOS_TRY(require_role(shop, Action::Catalogue));
    // Stored as 0 because SQLite counts NULLs in a unique key as distinct, so ON CONFLICT would
    // miss the existing row and add another.
    const std::int64_t variant = variant_id.value_or(0);
    // A list price is always above 0: quoting takes any row it finds.
    if (price <= 0) {
        ZPOS_LET(auto st, shop.db.prepare("DELETE FROM price_list_items WHERE list_id=?1 AND item_id=?2 AND "
                                          "variant_id=?3"));
        st.bind(1, list_id).bind(2, item_id).bind(3, variant);
        return st.run();
    }
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO price_list_items(list_id,item_id,variant_id,price) "
                                      "VALUES(?1,?2,?3,?4) ON CONFLICT(list_id,item_id,variant_id) DO UPDATE "
                                      "SET price=excluded.price"));
    st.bind(1, list_id).bind(2, item_id).bind(3, variant).bind(4, price);
    return st.run();
}

}  // namespace zpos
