// Sub-commands of the counter's lookups: a scanned or typed code, and the
// search typed at every keystroke.
#include "dispatch.h"
#include "items/search.h"

namespace zpos::cmd {

void add_search_commands(CommandTable& table) {
    table.add("scan", [](Call& c) { return answer(scan(c.shop(), c.text("code"))); });
    table.add("search_items", [](Call& c) {
        auto q = c.text("q");
        auto outlet_id = c.integer("outlet_id");
        auto limit = c.integer_at_least("limit", 1);
        return answer(search_items(c.shop(), q, outlet_id, limit));
    });
}

}  // namespace zpos::cmd
