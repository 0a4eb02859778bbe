// The catalogue: items with their size/colour variants and extra selling
// units. Stock, batches and price lists are kept apart (items/stock.h,
// items/price_lists.h); nothing of an item's stock lives on the item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// One row of `variants`. A variant is never deleted: leaving it out of a
// save only deactivates it, so old bills and stock moves that name it stay
// valid.
struct Variant {
    std::int64_t id = 0;  // 0 in a save means a new variant
    std::string size;
    std::string colour;
    std::string sku;
    std::string barcode;
    std::optional<std::int64_t> price;  // paise per base unit; none = the item's
    std::optional<std::int64_t> mrp;    // paise per base unit; none = the item's
    bool active = false;

    bool operator==(const Variant&) const = default;
};

// One row of `units`: an extra selling unit worth `factor` thousandths of
// the base unit (a box of 12 pieces is 12000).
struct AltUnit {
    std::string unit;
    std::int64_t factor = 0;
    std::optional<std::int64_t> price;  // paise for one such unit; none = from the base price
    std::string barcode;

    bool operator==(const AltUnit&) const = default;
};

// One row of `items` with its variants (all, by id) and units (by row id).
// Every default is 0, false or empty: an item sent without `active` saves
// inactive.
struct Item {
    std::int64_t id = 0;  // 0 in a save means a new item
    std::string code;     // unique ignoring ASCII case; empty in a save: generated
    std::string name;
    std::string category;
    std::string brand;
    std::string hsn;
    std::string unit;  // the base unit
    bool loose = false;
    std::int64_t tax_bp = 0;
    std::int64_t cess_bp = 0;
    bool price_includes_tax = false;
    std::int64_t price = 0;  // paise per base unit
    std::int64_t mrp = 0;    // paise per base unit; 0 = none
    std::int64_t cost = 0;   // paise per base unit, a weighted average
    std::string barcode;
    bool track_batches = false;
    std::int64_t reorder_level = 0;  // thousandths; 0 = no threshold
    bool rx_required = false;
    std::int64_t warranty_months = 0;
    bool is_service = false;
    std::string scale_code;
    bool active = false;
    std::vector<Variant> variants;
    std::vector<AltUnit> units;

    bool operator==(const Item&) const = default;
};

// The item with all its variants and units, in three queries;
// "not found: item {}" for an id without a row.
Result<Item> item(Shop& shop, std::int64_t id);

// Creates (id 0) or changes an item with its variants and units and answers
// its id; an empty code is generated ("I00042"). Texts are trimmed first.
// Refuses a missing name or unit, a negative price, a rate out of range, an
// MRP or HSN code that GST does not allow, a barcode another item sells
// under, a code in use, an item or variant id that is not there, and
// variants or units that are incomplete or given twice. The checks run
// inside the save's one transaction, so any refusal leaves item, variants
// and units as they were. Owners and managers.
Result<std::int64_t> save_item(Shop& shop, const Item& item);

// The distinct non-empty categories of all items, in byte order.
Result<std::vector<std::string>> categories(Shop& shop);

// The next item id a new item would get, for generated codes.
Result<std::int64_t> next_item_id(Shop& shop);

// `value` limited to 0 … max.
std::int64_t clamp_amount(std::int64_t value, std::int64_t max);

// The non-empty ones of size and colour, size first, joined by " / "
// ("M / Red"); empty when both are.
std::string variant_label(std::string_view size, std::string_view colour);
std::string variant_label(const Variant& variant);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::Variant> {
    using V = zpos::Variant;
    static constexpr std::string_view name = "Variant";
    static constexpr auto fields = std::make_tuple(
        field("id", &V::id), field("size", &V::size), field("colour", &V::colour), field("sku", &V::sku),
        field("barcode", &V::barcode), field("price", &V::price), field("mrp", &V::mrp), field("active", &V::active));
};

template <>
struct zpos::rec::Describe<zpos::AltUnit> {
    using U = zpos::AltUnit;
    static constexpr std::string_view name = "AltUnit";
    static constexpr auto fields = std::make_tuple(field("unit", &U::unit), field("factor", &U::factor),
                                                   field("price", &U::price), field("barcode", &U::barcode));
};

// The first 22 fields are also, in this order, the columns of every item
// query; the two lists come from their own tables.
template <>
struct zpos::rec::Describe<zpos::Item> {
    using I = zpos::Item;
    static constexpr std::string_view name = "Item";
    static constexpr auto fields = std::make_tuple(
        field("id", &I::id), field("code", &I::code), field("name", &I::name), field("category", &I::category),
        field("brand", &I::brand), field("hsn", &I::hsn), field("unit", &I::unit), field("loose", &I::loose),
        field("tax_bp", &I::tax_bp), field("cess_bp", &I::cess_bp), field("price_includes_tax", &I::price_includes_tax),
        field("price", &I::price), field("mrp", &I::mrp), field("cost", &I::cost), field("barcode", &I::barcode),
        field("track_batches", &I::track_batches), field("reorder_level", &I::reorder_level),
        field("rx_required", &I::rx_required), field("warranty_months", &I::warranty_months),
        field("is_service", &I::is_service), field("scale_code", &I::scale_code), field("active", &I::active),
        computed("variants", &I::variants), computed("units", &I::units));
};
