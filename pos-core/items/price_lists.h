// Price lists: named sets of special selling prices (wholesale, staff). A
// customer may be given one, and a bill for that customer takes a line's
// price from the list when it holds one for the item or the variant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// price_list_items: one price per list, item and variant, only ever above 0
// (a price of 0 or less removes the row).
//   variant_id   0 for the item as a whole (every variant of it), else that
//                variant alone
//   price        paise per base unit

// One row of `price_lists`, written as the pair [id, name].
struct PriceList {
    std::int64_t id = 0;
    std::string name;  // unique ignoring letter case

    bool operator==(const PriceList&) const = default;
};

// One price of a list, written as the triple [item_id, variant_id, price].
struct ListPrice {
    std::int64_t item_id = 0;
    std::int64_t variant_id = 0;  // 0 = the item itself
    std::int64_t price = 0;       // paise

    bool operator==(const ListPrice&) const = default;
};

// Every price list, by name without regard to letter case.
Result<std::vector<PriceList>> price_lists(Shop& shop);

// The prices of one list by item id, then variant id; an id that no list
// has gives none.
Result<std::vector<ListPrice>> list_prices(Shop& shop, std::int64_t list_id);

// Creates a list under the trimmed name and answers its id. Refuses an empty
// name and one already used, ignoring letter case. Owners and managers.
Result<std::int64_t> save_price_list(Shop& shop, std::string_view name);

// Sets the list's price of the item (variant none or 0) or of one variant; a
// price of 0 or less removes it. A list or item that is not there is the
// file's own foreign-key refusal. Owners and managers.
Result<void> set_list_price(Shop& shop, std::int64_t list_id, std::int64_t item_id,
                            std::optional<std::int64_t> variant_id, std::int64_t price);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::PriceList> {
    using P = zpos::PriceList;
    static constexpr std::string_view name = "PriceList";
    static constexpr bool tuple_row = true;
    static constexpr auto fields = std::make_tuple(field("id", &P::id), field("name", &P::name));
};

template <>
struct zpos::rec::Describe<zpos::ListPrice> {
    using L = zpos::ListPrice;
    static constexpr std::string_view name = "ListPrice";
    static constexpr bool tuple_row = true;
    static constexpr auto fields =
        std::make_tuple(field("item_id", &L::item_id), field("variant_id", &L::variant_id), field("price", &L::price));
};
