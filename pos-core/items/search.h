// Finding things to sell at the counter: a scanned or typed code turned into
// one sellable thing, and the items and variants whose texts hold what the
// cashier types. Both only read and ask for no right.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// What a scan found: an item, one of its variants, the item in one of its
// extra units, or the item weighed on a shop scale.
struct ScanHit {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;  // none for an item, unit or scale hit
    std::string unit;                        // the scanned extra unit, else the base unit
    std::int64_t qty = 0;                    // thousandths of `unit`: 1000, or the label's weight
    std::string name;                        // "Shirt (M / Red)" for a variant

    bool operator==(const ScanHit&) const = default;
};

// One row of a search: an active item without active variants (variant 0),
// or one active variant of an active item.
struct SearchRow {
    std::int64_t item_id = 0;
    std::int64_t variant_id = 0;  // 0 for the item itself
    std::string code;
    std::string name;     // the item's name
    std::string variant;  // the variant's label, empty for the item itself
    std::string category;
    std::string unit;        // the base unit
    std::int64_t price = 0;  // paise: the variant's own, else the item's
    std::int64_t mrp = 0;    // paise: the variant's own, else the item's
    std::int64_t tax_bp = 0;
    std::string barcode;     // the variant's when it has one, else the item's
    std::int64_t stock = 0;  // thousandths, at the outlet asked (0: all outlets)
    std::int64_t reorder_level = 0;
    bool track_batches = false;
    bool loose = false;

    bool operator==(const SearchRow&) const = default;
};

// The one thing a code names, trying in turn an active item's code (any
// ASCII case) or barcode, an active variant's barcode or SKU, an extra
// unit's barcode and a weighing-scale label; nothing for a blank code or one
// that names nothing. A hit on an inactive item fails with "{} is marked
// inactive" and its name.
Result<std::optional<ScanHit>> scan(Shop& shop, std::string_view code);

// The active items and variants whose name, code, barcode, category or
// brand, or whose variant's barcode, SKU, size or colour contains the
// trimmed text (SQL LIKE: ASCII letters in any case, % and _ as wildcards):
// names beginning with it first, then by name in byte order, then by variant
// id (items of one name without variants by id); at most `limit` rows.
// Outlet 0 sums the stock of every outlet.
Result<std::vector<SearchRow>> search_items(Shop& shop, std::string_view text, std::int64_t outlet_id,
                                            std::int64_t limit);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::ScanHit> {
    using H = zpos::ScanHit;
    static constexpr std::string_view name = "ScanHit";
    static constexpr auto fields =
        std::make_tuple(field("item_id", &H::item_id), field("variant_id", &H::variant_id), field("unit", &H::unit),
                        field("qty", &H::qty), field("name", &H::name));
};

// The label and the stock are worked out apart from the row's columns.
template <>
struct zpos::rec::Describe<zpos::SearchRow> {
    using S = zpos::SearchRow;
    static constexpr std::string_view name = "SearchRow";
    static constexpr auto fields = std::make_tuple(
        field("item_id", &S::item_id), field("variant_id", &S::variant_id), field("code", &S::code),
        field("name", &S::name), computed("variant", &S::variant), field("category", &S::category),
        field("unit", &S::unit), field("price", &S::price), field("mrp", &S::mrp), field("tax_bp", &S::tax_bp),
        field("barcode", &S::barcode), computed("stock", &S::stock), field("reorder_level", &S::reorder_level),
        field("track_batches", &S::track_batches), field("loose", &S::loose));
};
