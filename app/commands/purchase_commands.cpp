// Sub-commands of purchases: the list of a date range, one purchase with its
// lines, and saving a purchase or a return.
#include "dispatch.h"
#include "purchase/purchase_list.h"
#include "purchase/purchases.h"

namespace zpos::cmd {

void add_purchase_commands(CommandTable& table) {
    table.add("purchases", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        return answer(purchases(c.shop(), from, to));
    });
    table.add("purchase", [](Call& c) { return answer(load_purchase(c.shop(), c.integer("id"))); });
    table.add("save_purchase", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto in, c.record<PurchaseInput>("purchase"));
        return answer(save_purchase(c.shop(), in));
    });
}

}  // namespace zpos::cmd
