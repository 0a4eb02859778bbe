// Sub-commands of the catalogue: items with their variants and units, the
// categories in use, and price lists with their prices.
#include "dispatch.h"
#include "items/item.h"
#include "items/price_lists.h"

namespace zpos::cmd {

// Registers the catalogue's handlers in the table. Their plain `integer` and `text` reads turn a
// wrong type into 0 or empty text, so such a call still reaches the function behind it and is
// answered there.
void add_catalogue_commands(CommandTable& table) {
    table.add("categories", [](Call& c) { return answer(categories(c.shop())); });
    table.add("item", [](Call& c) { return answer(item(c.shop(), c.integer("id"))); });
    table.add("save_item", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto it, c.record<Item>("item"));
        return answer(save_item(c.shop(), it));
    });
    table.add("price_lists", [](Call& c) { return answer(price_lists(c.shop())); });
    table.add("save_price_list", [](Call& c) { return answer(save_price_list(c.shop(), c.text("name"))); });
    table.add("list_prices", [](Call& c) { return answer(list_prices(c.shop(), c.integer("list_id"))); });
    table.add("set_list_price", [](Call& c) -> Result<Json> {
        auto list_id = c.integer("list_id");
        auto item_id = c.integer("item_id");
        // Missing and null both mean no variant, but a value of another type ends the call here,
        // before the price is read or the user's right is checked.
        ZPOS_LET(auto variant_id, c.optional_integer("variant_id"));
        auto price = c.integer("price");
        return answer(set_list_price(c.shop(), list_id, item_id, variant_id, price));
    });
}

}  // namespace zpos::cmd
