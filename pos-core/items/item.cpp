#include "items/item.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/rows.h"
#include "base/text.h"
#include "shop/audit.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// The rates a GST bill line can carry: GST up to 100 %, cess up to 500 %.
constexpr std::int64_t kMaxTaxBp = 10000;
constexpr std::int64_t kMaxCessBp = 50000;

// The request with every text trimmed, so that what is checked is what is
// stored: " bag" and "bag" are the same unit, " 890" and "890" the same
// barcode.
Item trimmed(const Item& in) {
    Item it = in;
    for (std::string* text :
         {&it.code, &it.name, &it.category, &it.brand, &it.hsn, &it.unit, &it.barcode, &it.scale_code})
        *text = trim(*text);
    for (auto& v : it.variants)
        for (std::string* text : {&v.size, &v.colour, &v.sku, &v.barcode}) *text = trim(*text);
    for (auto& u : it.units)
        for (std::string* text : {&u.unit, &u.barcode}) *text = trim(*text);
    return it;
}

// The till sells at the item's price, a variant's or a unit's own, and
// none of them can be below zero.
bool any_price_negative(const Item& it) {
    if (it.price < 0 || it.mrp < 0 || it.cost < 0) return true;
    for (const auto& v : it.variants)
        if (v.price.value_or(0) < 0 || v.mrp.value_or(0) < 0) return true;
    for (const auto& u : it.units)
        if (u.price.value_or(0) < 0) return true;
    return false;
}

// GST returns carry HSN/SAC codes of 4, 6 or 8 digits.
bool hsn_shape_ok(std::string_view hsn) {
    if (hsn.size() != 4 && hsn.size() != 6 && hsn.size() != 8) return false;
    for (char c : hsn)
        if (c < '0' || c > '9') return false;
    return true;
}

// A scanned barcode must name one item: refuses one that another item
// carries on itself, on an active variant or on an extra unit. Inactive
// variants are no longer offered, so their barcodes are free again.
Result<void> check_barcode_free(Shop& shop, std::int64_t item_id, std::string_view barcode) {
    if (barcode.empty()) return {};
    ZPOS_LET(auto st, shop.db.prepare("SELECT id FROM items WHERE barcode=?1 UNION ALL SELECT item_id FROM variants "
                                      "WHERE barcode=?1 AND active=1 UNION ALL SELECT item_id FROM units WHERE "
                                      "barcode=?1 LIMIT 1"));
    st.bind(1, barcode);
    ZPOS_LET(auto user, st.maybe_int64());
    if (user && *user != item_id) return fail("barcode {} is already used by another item", barcode);
    return {};
}

Result<std::int64_t> write_item_row(Shop& shop, const Item& it) {
    const bool creating = it.id == 0;
    ZPOS_LET(auto st,
             shop.db.prepare(creating ? "INSERT INTO items(code,name,category,brand,hsn,unit,loose,tax_bp,cess_bp,"
                                        "price_includes_tax,price,mrp,cost,barcode,track_batches,reorder_level,"
                                        "rx_required,warranty_months,is_service,scale_code,active) VALUES(?1,?2,?3,?4,"
                                        "?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21)"
                                      : "UPDATE items SET code=?1,name=?2,category=?3,brand=?4,hsn=?5,unit=?6,loose=?7,"
                                        "tax_bp=?8,cess_bp=?9,price_includes_tax=?10,price=?11,mrp=?12,cost=?13,"
                                        "barcode=?14,track_batches=?15,reorder_level=?16,rx_required=?17,"
                                        "warranty_months=?18,is_service=?19,scale_code=?20,active=?21 WHERE id=?22"));
    st.bind(1, it.code).bind(2, it.name).bind(3, it.category).bind(4, it.brand).bind(5, it.hsn).bind(6, it.unit);
    st.bind(7, it.loose).bind(8, it.tax_bp).bind(9, it.cess_bp).bind(10, it.price_includes_tax).bind(11, it.price);
    st.bind(12, it.mrp).bind(13, it.cost).bind(14, it.barcode).bind(15, it.track_batches);
    st.bind(16, it.reorder_level).bind(17, it.rx_required).bind(18, it.warranty_months).bind(19, it.is_service);
    st.bind(20, it.scale_code).bind(21, it.active);
    if (!creating) st.bind(22, it.id);
    if (auto r = st.run(); !r)
        return std::unexpected(map_constraint_error(r.error(), "an item with that code already exists"));
    if (creating) return shop.db.last_insert_rowid();
    if (shop.db.changes() == 0) return not_found("item {}", it.id);
    return it.id;
}

// Variants are never deleted, so old bills, stock moves and price-list rows
// that name one stay valid: one left out of the save is only deactivated.
Result<void> deactivate_unsent_variants(Shop& shop, std::int64_t item_id, const std::vector<Variant>& sent) {
    std::vector<std::int64_t> unsent;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT id FROM variants WHERE item_id=?1"));
        st.bind(1, item_id);
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto id, st.int64(0));
            if (std::ranges::none_of(sent, [&](const Variant& v) { return v.id == id; })) unsent.push_back(id);
        }
    }
    for (auto id : unsent) {
        ZPOS_LET(auto st, shop.db.prepare("UPDATE variants SET active=0 WHERE id=?1"));
        st.bind(1, id);
        ZPOS_TRY(st.run());
    }
    return {};
}

Result<void> write_variant(Shop& shop, std::int64_t item_id, const Variant& v, bool india_gst) {
    if (v.size.empty() && v.colour.empty()) return fail("each variant needs a size or a colour");
    if (india_gst && v.price && v.mrp && *v.mrp > 0 && *v.price > *v.mrp)
        return fail("variant {} price is above its MRP", variant_label(v));
    const bool creating = v.id == 0;
    // A variant added to the list is meant to be sold.
    const bool active = creating || v.active;
    ZPOS_LET(auto st, shop.db.prepare(creating ? "INSERT INTO variants(item_id,size,colour,sku,barcode,price,mrp,"
                                                 "active) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)"
                                               : "UPDATE variants SET size=?1,colour=?2,sku=?3,barcode=?4,price=?5,"
                                                 "mrp=?6,active=?7 WHERE id=?8 AND item_id=?9"));
    const int first = creating ? 2 : 1;
    st.bind(first, v.size).bind(first + 1, v.colour).bind(first + 2, v.sku).bind(first + 3, v.barcode);
    st.bind(first + 4, v.price).bind(first + 5, v.mrp).bind(first + 6, active);
    if (creating) st.bind(1, item_id);
    else st.bind(8, v.id).bind(9, item_id);
    if (auto r = st.run(); !r)
        return std::unexpected(
            map_constraint_error(r.error(), fmt::format("variant {} appears twice", variant_label(v))));
    // An id that is none of this item's variants would change nothing and
    // the change asked for would be lost.
    if (!creating && shop.db.changes() == 0) return not_found("variant {}", v.id);
    return {};
}

// Units have no identity of their own: the sent ones replace the old.
Result<void> replace_units(Shop& shop, std::int64_t item_id, const std::string& base_unit,
                           const std::vector<AltUnit>& units) {
    {
        ZPOS_LET(auto st, shop.db.prepare("DELETE FROM units WHERE item_id=?1"));
        st.bind(1, item_id);
        ZPOS_TRY(st.run());
    }
    for (const auto& u : units) {
        if (u.unit.empty() || u.factor < 1)
            return fail("each extra unit needs a name and how many base units it holds");
        if (ascii_iequals(u.unit, base_unit)) return fail("an extra unit cannot have the same name as the base unit");
        ZPOS_LET(auto st,
                 shop.db.prepare("INSERT INTO units(item_id,unit,factor,price,barcode) VALUES(?1,?2,?3,?4,?5)"));
        st.bind(1, item_id).bind(2, u.unit).bind(3, u.factor).bind(4, u.price).bind(5, u.barcode);
        if (auto r = st.run(); !r) return std::unexpected(map_constraint_error(r.error(), "a unit appears twice"));
    }
    return {};
}

}  // namespace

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

Result<std::int64_t> save_item(Shop& shop, const Item& in) {
    ZPOS_TRY(require_role(shop, Action::Catalogue));
    // Everything below that reads the file runs under its write lock, so a
    // save at another counter cannot slip a clashing barcode or the same
    // generated code in between the check and the write.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto settings, load_settings(shop));
    const bool india_gst = country_profile(settings).india_gst;

    Item it = trimmed(in);
    if (it.name.empty()) return fail("item name is required");
    if (it.unit.empty()) return fail("unit is required");
    if (any_price_negative(it)) return fail("prices cannot be negative");
    if (it.tax_bp < 0 || it.tax_bp > kMaxTaxBp || it.cess_bp < 0 || it.cess_bp > kMaxCessBp)
        return fail("tax rate is out of range");
    if (india_gst && it.mrp > 0 && it.price > it.mrp) return fail("selling price cannot be above MRP");
    if (india_gst && !it.hsn.empty() && !hsn_shape_ok(it.hsn)) return fail("HSN/SAC code must be 4, 6 or 8 digits");

    ZPOS_TRY(check_barcode_free(shop, it.id, it.barcode));
    for (const auto& v : it.variants) ZPOS_TRY(check_barcode_free(shop, it.id, v.barcode));
    for (const auto& u : it.units) ZPOS_TRY(check_barcode_free(shop, it.id, u.barcode));

    if (it.code.empty()) {
        ZPOS_LET(auto next, next_item_id(shop));
        it.code = fmt::format("I{:05}", next);
    }

    const bool creating = it.id == 0;
    ZPOS_LET(it.id, write_item_row(shop, it));
    ZPOS_TRY(deactivate_unsent_variants(shop, it.id, it.variants));
    for (const auto& v : it.variants) ZPOS_TRY(write_variant(shop, it.id, v, india_gst));
    ZPOS_TRY(replace_units(shop, it.id, it.unit, it.units));
    ZPOS_TRY(write_audit(shop, creating ? "create" : "alter", "item", it.id,
                         fmt::format("{} {} price {}", it.code, it.name, it.price)));
    ZPOS_TRY(tx.commit());
    return it.id;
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
