// The till's saving call: the draft the cashier built, saved as a numbered
// sale and answered as the saved bill.
#include "billing/finalise.h"
#include "dispatch.h"

namespace zpos::cmd {

void add_finalise_commands(CommandTable& table) {
    table.add("finalise_bill", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto draft, c.record<Draft>("draft"));
        return answer(finalise_bill(c.shop(), draft));
    });
}

}  // namespace zpos::cmd
