// Sub-commands of stock: an item's batches, the stock and expiry reports,
// adjustments and transfers.
#include <vector>

#include "dispatch.h"
#include "items/adjust.h"
#include "items/stock.h"
#include "items/stock_reports.h"

namespace zpos::cmd {

// Plain arguments fall back to a default when missing or of the wrong type, while records are read
// strictly and can end the call with an error.
void add_stock_commands(CommandTable& table) {
    table.add("batches", [](Call& c) {
        std::int64_t item_id = c.integer("item_id");
        std::int64_t outlet_id = c.integer("outlet_id");
        return answer(batches(c.shop(), item_id, outlet_id));
    });
    table.add("stock_report", [](Call& c) {
        std::int64_t outlet_id = c.integer("outlet_id");
        // Nothing but a JSON true sets the flag; 1 and "true" leave the report unfiltered.
        bool low_only = c.flag_only_true("low_only");
        return answer(stock_report(c.shop(), outlet_id, low_only));
    });
    table.add("expiry_report", [](Call& c) {
        std::int64_t outlet_id = c.integer("outlet_id");
        std::string until = c.text("until");
        // Whether a batch has expired is judged by the dispatcher's date, and `until` merely
        // limits which batches are listed.
        return answer(expiry_report(c.shop(), outlet_id, c.today(), until));
    });
    table.add("adjust_stock", [](Call& c) -> Result<Json> {
        std::int64_t outlet_id = c.integer("outlet_id");
        // A line that does not read returns its error here, before adjust_stock is called.
        ZPOS_LET(auto line, c.record<StockLineIn>("line"));
        std::string date = c.text("date");
        std::string reason = c.text("reason");
        return answer(adjust_stock(c.shop(), outlet_id, line, date, reason));
    });
    table.add("transfer_stock", [](Call& c) -> Result<Json> {
        std::int64_t from = c.integer("from");
        std::int64_t to = c.integer("to");
        std::string date = c.text("date");
        // One unreadable line refuses the whole list, so no transfer starts with part of it.
        ZPOS_LET(auto lines, c.record<std::vector<StockLineIn>>("lines"));
        std::string note = c.text("note");
        return answer(transfer_stock(c.shop(), from, to, date, lines, note));
    });
}

}  // namespace zpos::cmd
