// The till's pricing call: a draft in, its quote out, after every change to
// the bill being made. It writes nothing and asks for no right.
#include "billing/quote.h"
#include "dispatch.h"

namespace zpos::cmd {

void add_quote_commands(CommandTable& table) {
    table.add("quote", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto draft, c.record<Draft>("draft"));
        return answer(quote(c.shop(), draft));
    });
}

}  // namespace zpos::cmd
