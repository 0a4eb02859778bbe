/*
 * Runs the stock sub-commands over a small shop whose stock can be added up by hand. Listing tests
 * compare whole JSON answers, while the adjustment and transfer tests also read back the moves,
 * transfers and audit rows that were written. Each of those two writing tests runs its cases in
 * order on one shop, mixing accepted and refused calls, so a refused call that wrote anything
 * would show in the final comparison. Quantities are in thousandths of a unit. Today's date is
 * replaced by a marker so that the expected texts can stay fixed.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/dates.h"
#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// The owner logged in at a shop with a branch (outlet 2) and, written
// straight into the file:
//   1 Rice   kg, cost 4000, reorder level 10 kg     5 kg at the main outlet, 1.5 kg at the branch
//   2 Syrup  batches, cost 9000                     batch 21 (2000-01-31): 1 at main; 22 (today): 2 at branch;
//                                                   23 (no expiry, own price): none
//   3 Shirt  cost 30000, variant 31 "M / Red"       3 of the variant at main
class StockCommands : public DispatchTest {
protected:
    // `today` is set before the body runs because batch 22 is written with it as its expiry. The
    // login comes ahead of save_outlet, which is a sub-command, and its answer "2" is the branch
    // id that the stock moves below rely on.
    StockCommands() : today(today_string()) {
        login();
        EXPECT_EQ(pos("save_outlet", R"({"outlet":[0,"B","Branch","","","","","S2/","R2/",true]})"), "2");
        exec(
            "INSERT INTO items(id,code,name,unit,cost,reorder_level,track_batches) VALUES"
            "(1,'R','Rice','kg',4000,10000,0),(2,'SY','Syrup','btl',9000,0,1),(3,'SH','Shirt','pcs',30000,0,0)");
        exec("INSERT INTO variants(id,item_id,size,colour,active) VALUES(31,3,'M','Red',1)");
        exec(
            fmt::format("INSERT INTO batches(id,item_id,batch_no,expiry,mrp,price,cost) VALUES"
                        "(21,2,'S-OLD','2000-01-31',12000,NULL,8500),(22,2,'S-NOW','{}',12000,NULL,8700),"
                        "(23,2,'S-OPEN','',0,9900,8800)",
                        today));
        // These five rows take move ids 1 to 5, and new_moves() skips exactly those. A move added
        // here means raising the bound there.
        exec(
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,kind,date) VALUES"
            "(1,1,0,0,5000,'purchase','2025-01-01'),(2,1,0,0,1500,'purchase','2025-01-01'),"
            "(1,2,0,21,1000,'purchase','2025-01-01'),(2,2,0,22,2000,'purchase','2025-01-01'),"
            "(1,3,31,0,3000,'purchase','2025-01-01')");
    }

    // The answer with today's date written as <today>.
    std::string answer_of(std::string_view cmd, std::string_view a) {
        std::string text = pos(cmd, a);
        // Searches from the start again after each replacement. This ends because the marker does
        // not contain the date.
        for (auto at = text.find(today); at != std::string::npos; at = text.find(today))
            text.replace(at, today.size(), "<today>");
        return text;
    }

    // The moves written by the sub-commands, oldest first.
    std::string new_moves() {
        // A move reads outlet/item/variant/batch/qty/cost/kind/ref/date/note, so
        // "1/1/0/0/-500/4000/adjust/0/2025-02-10/broken" is half a kilo of Rice taken off at the
        // main outlet. Over no rows group_concat gives NULL, which COALESCE turns into an empty
        // text.
        return text_of(
            "SELECT COALESCE(group_concat(outlet_id||'/'||item_id||'/'||variant_id||'/'||batch_id||'/'||"
            "qty||'/'||cost||'/'||kind||'/'||ref_id||'/'||date||'/'||note,' | '),'') FROM (SELECT * "
            "FROM stock_moves WHERE id>5 ORDER BY id)");
    }

    // Kept in the form batch expiries are stored in, since it is both written to the database and
    // searched for in the answers.
    std::string today;
};

// Shared by the two tests whose expected answers are all literals. The listing test builds some of
// its answers at run time and so has a struct that owns its text.
struct Case {
    const char* cmd;
    const char* a;
    const char* answer;
};

TEST_F(StockCommands, ListsAndReports) {
    // The three batch texts stop right after "stock": so that one text serves for any outlet.
    const char* kOld = R"({"batch_no":"S-OLD","cost":8500,"expiry":"2000-01-31","id":21,"item_id":2,"mrp":12000,)"
                       R"("price":null,"stock":)";
    const char* kNow = R"({"batch_no":"S-NOW","cost":8700,"expiry":"<today>","id":22,"item_id":2,"mrp":12000,)"
                       R"("price":null,"stock":)";
    const char* kOpen = R"({"batch_no":"S-OPEN","cost":8800,"expiry":"","id":23,"item_id":2,"mrp":0,"price":9900,)"
                        R"("stock":)";
    // In the format string `}}` is a literal brace, so `{}1000}}` adds the stock and closes the
    // object.
    const std::string batches_everywhere = fmt::format("[{}1000}},{}2000}},{}0}}]", kOld, kNow, kOpen);
    // Asking for one outlet changes the stock figures but not which batches are listed: S-OLD and
    // S-OPEN stay in with 0.
    const std::string batches_at_branch = fmt::format("[{}0}},{}2000}},{}0}}]", kOld, kNow, kOpen);

    // The value is quantity times cost over 1000, here 6500 * 4000 / 1000 = 26000. It is low
    // because 6500 lies under the reorder level of 10000.
    const char* kRice =
        R"({"code":"R","item_id":1,"low":true,"name":"Rice","outlet_id":0,"qty":6500,"reorder_level":10000,)"
        R"("unit":"kg","value":26000,"variant":"","variant_id":0})";
    const char* kShirt =
        R"({"code":"SH","item_id":3,"low":false,"name":"Shirt","outlet_id":0,"qty":3000,"reorder_level":0,)"
        R"("unit":"pcs","value":90000,"variant":"M / Red","variant_id":31})";
    // Valued at the item's cost, 3000 * 9000 / 1000 = 27000. The batches' own costs, 8500 and
    // 8700, would give 25900.
    const char* kSyrup =
        R"({"code":"SY","item_id":2,"low":false,"name":"Syrup","outlet_id":0,"qty":3000,"reorder_level":0,)"
        R"("unit":"btl","value":27000,"variant":"","variant_id":0})";
    // The rows come in the order of their names; by item id Syrup would stand before Shirt.
    const std::string all_rows = fmt::format("[{},{},{}]", kRice, kShirt, kSyrup);
    const std::string rice_only = fmt::format("[{}]", kRice);

    const char* kOldExpired =
        R"({"batch_no":"S-OLD","expired":true,"expiry":"2000-01-31","item_id":2,"name":"Syrup","qty":1000})";
    // Expiring today, by the dispatcher's date: not yet expired.
    const char* kNowFresh =
        R"({"batch_no":"S-NOW","expired":false,"expiry":"<today>","item_id":2,"name":"Syrup","qty":2000})";

    // An item id sent as text finds nothing, while a missing outlet reads as 0 and covers all
    // outlets. At the branch Rice is worth 1500 * 4000 / 1000 = 6000. The expiry report leaves out
    // a batch without stock at the outlet asked for, unlike `batches`, so outlet 1 lists S-OLD
    // alone. `until` includes its own day, as 2000-01-31 still lists S-OLD. A missing or numeric
    // `until` reads as "" and lists nothing.
    const struct {
        const char* cmd;
        const char* a;
        std::string answer;
    } cases[] = {
        {"batches", R"({"item_id":2,"outlet_id":0})", batches_everywhere},
        {"batches", R"({"item_id":2})", batches_everywhere},
        {"batches", R"({"item_id":2,"outlet_id":2})", batches_at_branch},
        {"batches", R"({"item_id":"2","outlet_id":0})", "[]"},
        {"batches", R"({"item_id":1})", "[]"},
        {"stock_report", R"({"outlet_id":0})", all_rows},
        {"stock_report", R"({})", all_rows},
        {"stock_report", R"({"outlet_id":0,"low_only":true})", rice_only},
        {"stock_report", R"({"outlet_id":0,"low_only":"true"})", all_rows},
        {"stock_report", R"({"outlet_id":0,"low_only":1})", all_rows},
        {"stock_report", R"({"outlet_id":0,"low_only":null})", all_rows},
        {"stock_report", R"({"outlet_id":2,"low_only":true})",
         R"([{"code":"R","item_id":1,"low":true,"name":"Rice","outlet_id":2,"qty":1500,"reorder_level":10000,)"
         R"("unit":"kg","value":6000,"variant":"","variant_id":0}])"},
        {"expiry_report", R"({"outlet_id":0,"until":"2999-12-31"})", fmt::format("[{},{}]", kOldExpired, kNowFresh)},
        {"expiry_report", R"({"outlet_id":1,"until":"2999-12-31"})", fmt::format("[{}]", kOldExpired)},
        {"expiry_report", R"({"outlet_id":2,"until":"2999-12-31"})", fmt::format("[{}]", kNowFresh)},
        {"expiry_report", R"({"until":"2000-01-31"})", fmt::format("[{}]", kOldExpired)},
        {"expiry_report", R"({"outlet_id":0})", "[]"},
        {"expiry_report", R"({"outlet_id":0,"until":20991231})", "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(answer_of(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
}

TEST_F(StockCommands, AdjustStockReadsItsLineStrictlyBeforeAnythingRuns) {
    // A line is an object, whose unknown keys such as `note` are ignored, or an array in the order
    // item, variant, batch, quantity. In an array variant and batch may be null or absent, while
    // item and quantity are required. That explains the lengths in the messages: an empty array
    // stops at position 0 for want of the item, whereas [1], [1,null] and [1,null,null] all stop
    // at position 3, where the quantity belongs. With both an empty line object and a bad date,
    // the line's error is the answer.
    const Case cases[] = {
        {"adjust_stock", R"({"outlet_id":1,"line":{"item_id":1,"qty":-500},"date":"2025-02-10","reason":"broken"})",
         "null"},
        {"adjust_stock", R"({"outlet_id":2,"line":[3,31,null,1000],"date":"2025-02-10","reason":"count"})", "null"},
        {"adjust_stock",
         R"({"outlet_id":1,"line":{"qty":250,"batch_id":21,"item_id":2,"note":[1]},)"
         R"("date":"2025-02-10","reason":"found"})",
         "null"},
        // A line that does not read is the answer, whatever else is wrong.
        {"adjust_stock", R"({"outlet_id":1,"date":"2025-02-10","reason":"x"})",
         "ERR argument 'line': invalid type: null, expected struct StockLineIn"},
        {"adjust_stock", R"({"line":null})", "ERR argument 'line': invalid type: null, expected struct StockLineIn"},
        {"adjust_stock", R"({"line":"1"})",
         "ERR argument 'line': invalid type: string \"1\", expected struct StockLineIn"},
        {"adjust_stock", R"({"line":{},"date":"bad","reason":""})", "ERR argument 'line': missing field `item_id`"},
        {"adjust_stock", R"({"line":{"qty":5}})", "ERR argument 'line': missing field `item_id`"},
        {"adjust_stock", R"({"line":{"item_id":1}})", "ERR argument 'line': missing field `qty`"},
        {"adjust_stock", R"({"line":{"item_id":1,"qty":5,"variant_id":"31"}})",
         "ERR argument 'line': invalid type: string \"31\", expected i64"},
        {"adjust_stock", R"({"line":{"item_id":1,"qty":5,"batch_id":1.0}})",
         "ERR argument 'line': invalid type: floating point `1.0`, expected i64"},
        {"adjust_stock", R"({"line":{"item_id":1,"qty":9223372036854775808}})",
         "ERR argument 'line': invalid value: integer `9223372036854775808`, expected i64"},
        {"adjust_stock", R"({"line":{"item_id":true,"qty":5}})",
         "ERR argument 'line': invalid type: boolean `true`, expected i64"},
        {"adjust_stock", R"({"line":[]})",
         "ERR argument 'line': invalid length 0, expected struct StockLineIn with 4 elements"},
        {"adjust_stock", R"({"line":[1]})",
         "ERR argument 'line': invalid length 3, expected struct StockLineIn with 4 elements"},
        {"adjust_stock", R"({"line":[1,null]})",
         "ERR argument 'line': invalid length 3, expected struct StockLineIn with 4 elements"},
        {"adjust_stock", R"({"line":[1,null,null]})",
         "ERR argument 'line': invalid length 3, expected struct StockLineIn with 4 elements"},
        {"adjust_stock", R"({"line":[1,null,null,5,0]})",
         "ERR argument 'line': invalid length 5, expected fewer elements in array"},
        {"adjust_stock", R"({"line":[1,"x",null,5]})", "ERR argument 'line': invalid type: string \"x\", expected i64"},
        // The line reads; the adjustment itself refuses.
        {"adjust_stock", R"({"outlet_id":1,"line":{"item_id":1,"qty":5},"date":"2025-02-10","reason":" "})",
         "ERR give a reason for the adjustment"},
        {"adjust_stock", R"({"outlet_id":1,"line":[3,99,null,5],"date":"2025-02-10","reason":"x"})",
         "ERR not found: variant 99"},
        {"adjust_stock", R"({"outlet_id":1,"line":[2,null,null,5],"date":"2025-02-10","reason":"x"})",
         "ERR choose the batch to adjust"},
    };
    // Counted beforehand because setting up the fixture may have written audit rows of its own.
    std::int64_t audits = int_of("SELECT COUNT(*) FROM audit_log");
    for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, c.a), c.answer) << c.a;
    // Three moves for three accepted cases, so the refused ones wrote none. The cost is the item's
    // for Rice and Shirt, but for the Syrup batch it is the batch's own 8500, not the item's 9000.
    EXPECT_EQ(new_moves(),
              "1/1/0/0/-500/4000/adjust/0/2025-02-10/broken | "
              "2/3/31/0/1000/30000/adjust/0/2025-02-10/count | "
              "1/2/0/21/250/8500/adjust/0/2025-02-10/found");
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audits + 3);
    // The quantity is shown in whole units, 250 / 1000 = 0.25, with its sign. It belongs to the
    // third case, as no refused case after it left an audit row.
    EXPECT_EQ(text_of("SELECT detail FROM audit_log ORDER BY id DESC LIMIT 1"), "Syrup +0.25 (found)");
}

TEST_F(StockCommands, TransferStockReadsItsLinesStrictlyBeforeAnythingRuns) {
    // The first and last cases succeed and answer the ids 1 and 2, so the refusals between them
    // used up no id. An error in a later line refuses the transfer even when the first line is
    // good, both while reading and when a batch is not found. An outlet sent as text reads as 0,
    // and the unknown outlet is reported ahead of the empty list of lines.
    const Case cases[] = {
        {"transfer_stock",
         R"({"from":1,"to":2,"date":"2025-02-10","lines":[{"item_id":1,"qty":1000},[3,31,null,500]],)"
         R"("note":" restock "})",
         "1"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10"})",
         "ERR argument 'lines': invalid type: null, expected a sequence"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":{"item_id":1,"qty":1}})",
         "ERR argument 'lines': invalid type: map, expected a sequence"},
        {"transfer_stock", R"({"from":1,"to":1,"date":"x","lines":"x"})",
         "ERR argument 'lines': invalid type: string \"x\", expected a sequence"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[{"item_id":1,"qty":1},{"item_id":1}]})",
         "ERR argument 'lines': missing field `qty`"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[[1,null,null,5],[2]]})",
         "ERR argument 'lines': invalid length 3, expected struct StockLineIn with 4 elements"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[[1,null,null,5],[]]})",
         "ERR argument 'lines': invalid length 0, expected struct StockLineIn with 4 elements"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[[1,null,null,5,6]]})",
         "ERR argument 'lines': invalid length 5, expected fewer elements in array"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[null]})",
         "ERR argument 'lines': invalid type: null, expected struct StockLineIn"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[{"item_id":1,"qty":1,"batch_id":"21"}]})",
         "ERR argument 'lines': invalid type: string \"21\", expected i64"},
        // The lines read; the transfer itself refuses.
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[]})",
         "ERR add at least one item to transfer"},
        {"transfer_stock", R"({"from":"1","to":1,"date":"2025-02-10","lines":[]})", "ERR not found: outlet 0"},
        {"transfer_stock", R"({"from":2,"to":2,"date":"2025-02-10","lines":[[1,null,null,5]]})",
         "ERR choose two different outlets"},
        {"transfer_stock", R"({"from":1,"to":2,"date":"2025-02-10","lines":[[1,null,null,5],[2,null,41,5]]})",
         "ERR not found: batch"},
        {"transfer_stock", R"({"from":2,"to":1,"date":"2025-02-10","lines":[{"item_id":2,"batch_id":22,"qty":500}]})",
         "2"},
    };
    std::int64_t audits = int_of("SELECT COUNT(*) FROM audit_log");
    for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, c.a), c.answer) << c.a;
    // A transferred line writes two moves, out of one outlet and into the other, with opposite
    // quantities, so the stock over all outlets is unchanged. The number after the kind is the
    // transfer's id, which ties the moves of one transfer together: the four moves of the first
    // carry 1 and the two of the second carry 2.
    EXPECT_EQ(new_moves(),
              "1/1/0/0/-1000/4000/transfer_out/1/2025-02-10/ | "
              "2/1/0/0/1000/4000/transfer_in/1/2025-02-10/ | "
              "1/3/31/0/-500/30000/transfer_out/1/2025-02-10/ | "
              "2/3/31/0/500/30000/transfer_in/1/2025-02-10/ | "
              "2/2/0/22/-500/9000/transfer_out/2/2025-02-10/ | "
              "1/2/0/22/500/9000/transfer_in/2/2025-02-10/");
    // The note is kept, trimmed, on the transfer itself; the note of its moves stays empty, which
    // is why the moves above end in a slash.
    EXPECT_EQ(text_of("SELECT group_concat(id||'/'||from_outlet||'/'||to_outlet||'/'||note,' | ') FROM transfers"),
              "1/1/2/restock | 2/2/1/");
    // One audit row for a transfer, not for a line: the two transfers have three lines between
    // them but add 2.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audits + 2);
    // The text gives the number of lines and the direction, here the one-line transfer from the
    // branch back to the main outlet.
    EXPECT_EQ(text_of("SELECT detail FROM audit_log ORDER BY id DESC LIMIT 1"), "1 lines from outlet 2 to 1");
}

}  // namespace
}  // namespace zpos::cmd
