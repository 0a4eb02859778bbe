// Goods coming back against a sale, and a wrong sale or return cancelled.
#include "billing/cancel.h"
#include "billing/returns.h"
#include "dispatch.h"

namespace zpos::cmd {

void add_return_commands(CommandTable& table) {
    table.add("create_return", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto in, c.record<ReturnInput>("ret"));
        return answer(create_return(c.shop(), in));
    });
    table.add("cancel_bill",
              [](Call& c) -> Result<Json> { return answer(cancel_bill(c.shop(), c.integer("id"), c.text("reason"))); });
}

}  // namespace zpos::cmd
