/*
 * Drives the purchase sub-commands end to end: JSON arguments go in through `pos`, and the answer
 * is compared as exact text, either the JSON or "ERR " and the message. The fixture seeds the
 * items and the supplier, and googletest builds a new one for each test, so the ids expected here
 * start at 1 again. Within a test the calls share one shop and run in order, so later cases depend
 * on the rows of earlier ones. Where the answer alone proves too little, the tests read the tables
 * directly.
 */
#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// The purchase sub-commands through `pos`, with the owner logged in, the
// supplier Mill (state 27, as the shop) and three items: Syrup (batches,
// 12 %), Biscuits (18 %, also by the box of 12) and Cola (28 % + 12 % cess).
class PurchaseCommands : public DispatchTest {
protected:
    // The login has to come first, because the supplier below is saved through a command and not
    // by SQL.
    PurchaseCommands() {
        login();
        // Tax and cess are in basis points, so 1200 is 12 %. The ids are written out because the
        // cases name the items by number.
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,cess_bp,track_batches,active) VALUES"
            "(1,'SY','Syrup','3004','btl',1200,0,1,1),(2,'BI','Biscuits','1905','pcs',1800,0,0,1),"
            "(3,'CO','Cola','2202','btl',2800,1200,0,1)");
        // Factors count thousandths of the base unit, as quantities do: 12000 is 12 pcs to the
        // box.
        exec("INSERT INTO units(item_id,unit,factor) VALUES(2,'box',12000)");
        // The answer is the new id, and the cases rely on it being 1 when they send supplier_id 1.
        // EXPECT is used since googletest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(pos("save_supplier", R"({"supplier":{"name":"Mill","state_code":"27"}})"), "1");
    }

    // Everything a purchase could write.
    std::string written() {
        // Joins six row counts into one string, so a single comparison covers all the tables. It
        // notices rows added or removed, not a change inside an existing row. The audit log is
        // counted too, so a refused call must leave no trace there either.
        return on_shop([](Shop& s) {
            return fmt::format("{} {} {} {} {} {}", test::int_of(s.db, "SELECT COUNT(*) FROM purchases"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM purchase_lines"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM stock_moves"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM batches"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM supplier_txns"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM audit_log"));
        });
    }

    // One call and its expected answer: the sub-command, its arguments as JSON text, and the whole
    // answer.
    struct Case {
        const char* cmd;
        const char* a;
        const char* answer;
    };
    void run(const std::vector<Case>& cases) {
        // EXPECT lets the remaining cases run after a failure, and the streamed command and
        // arguments tell which case it was.
        for (const auto& c : cases) EXPECT_EQ(pos(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
    }
};

// The order of the cases matters: the purchase becomes id 1, the return id 2, and the lists then
// expect both, newest first. Both ends of the range are included, as the list up to 2024-03-12
// still holds the return of that day.
TEST_F(PurchaseCommands, SavedPurchasesAreListedWithoutLinesAndLoadedWithThem) {
    // Quantities are thousandths and rates are per unit of the line, before tax. Syrup: 10000 is
    // 10 bottles, 10 x 5000 = 50000, 12 % is 6000, total 56000. Biscuits: one box at 60000 plus 18
    // %, 10800, makes 70800. The tax of 16800 is halved into cgst and sgst of 8400, as supplier
    // and shop share a state. The expiry 2025-06 comes back as the last day of that month, and
    // "BOX" finds the unit "box" yet keeps its spelling. An id that is not a JSON integer, even
    // 1.0, is looked up as 0.
    run({
        {"save_purchase",
         R"({"purchase":{"outlet_id":1,"supplier_id":1,"supplier_invoice":"A-1","date":"2024-03-10","paid":50000,)"
         R"("paid_mode":"upi","lines":[{"item_id":1,"batch_no":"S-1","expiry":"2025-06","qty":10000,"rate":5000},)"
         R"({"item_id":2,"unit":"BOX","qty":1000,"rate":60000,"tax_bp":null,"cess_bp":null,"sell_price":null}]}})",
         "1"},
        {"purchase", R"({"id":1})",
         R"({"cess":0,"cgst":8400,"date":"2024-03-10","discount":0,"gross":110000,"id":1,"igst":0,"kind":"purchase",)"
         R"("lines":[{"batch_no":"S-1","discount":0,"expiry":"2025-06-30","hsn":"3004","name":"Syrup","qty":10000,)"
         R"("rate":5000,"tax":6000,"tax_bp":1200,"taxable":50000,"total":56000,"unit":"btl"},)"
         R"({"batch_no":"","discount":0,"expiry":"","hsn":"1905","name":"Biscuits","qty":1000,"rate":60000,)"
         R"("tax":10800,"tax_bp":1800,"taxable":60000,"total":70800,"unit":"BOX"}],"outlet_id":1,"paid":50000,)"
         R"("paid_mode":"upi","round_off":0,"sgst":8400,"supplier":"Mill","supplier_gstin":"","supplier_id":1,)"
         R"("supplier_invoice":"A-1","tax_mode":"intra_state","taxable":110000,"total":126800})"},
        // The array forms, the rest of each defaulted: two bottles of batch
        // S-1 go back.
        {"save_purchase", R"({"purchase":["return",1,"",1," R-1 ","2024-03-12",[[1,null,"S-1","",0,"",2000,5000]]]})",
         "2"},
        {"purchases", R"({"from":"2024-01-01","to":"2024-12-31"})",
         R"([{"cess":0,"cgst":600,"date":"2024-03-12","discount":0,"gross":10000,"id":2,"igst":0,"kind":"return",)"
         R"("lines":[],"outlet_id":1,"paid":0,"paid_mode":"","round_off":0,"sgst":600,"supplier":"Mill",)"
         R"("supplier_gstin":"","supplier_id":1,"supplier_invoice":"R-1","tax_mode":"intra_state","taxable":10000,)"
         R"("total":11200},)"
         R"({"cess":0,"cgst":8400,"date":"2024-03-10","discount":0,"gross":110000,"id":1,"igst":0,)"
         R"("kind":"purchase","lines":[],"outlet_id":1,"paid":50000,"paid_mode":"upi","round_off":0,"sgst":8400,)"
         R"("supplier":"Mill","supplier_gstin":"","supplier_id":1,"supplier_invoice":"A-1",)"
         R"("tax_mode":"intra_state","taxable":110000,"total":126800}])"},
        {"purchases", R"({"from":"2024-03-11","to":"2024-03-12"})",
         R"([{"cess":0,"cgst":600,"date":"2024-03-12","discount":0,"gross":10000,"id":2,"igst":0,"kind":"return",)"
         R"("lines":[],"outlet_id":1,"paid":0,"paid_mode":"","round_off":0,"sgst":600,"supplier":"Mill",)"
         R"("supplier_gstin":"","supplier_id":1,"supplier_invoice":"R-1","tax_mode":"intra_state","taxable":10000,)"
         R"("total":11200}])"},
        // Texts are read leniently: anything but a string is "".
        {"purchases", R"({"from":20240101,"to":"2024-03-10"})",
         R"([{"cess":0,"cgst":8400,"date":"2024-03-10","discount":0,"gross":110000,"id":1,"igst":0,)"
         R"("kind":"purchase","lines":[],"outlet_id":1,"paid":50000,"paid_mode":"upi","round_off":0,"sgst":8400,)"
         R"("supplier":"Mill","supplier_gstin":"","supplier_id":1,"supplier_invoice":"A-1",)"
         R"("tax_mode":"intra_state","taxable":110000,"total":126800}])"},
        {"purchases", R"({})", "[]"},
        {"purchase", R"({"id":99})", "ERR not found: purchase 99"},
        {"purchase", R"({"id":"1"})", "ERR not found: purchase 0"},
        {"purchase", R"({"id":1.0})", "ERR not found: purchase 0"},
        // An absent list of lines reads as none, which the save refuses.
        {"save_purchase", R"({"purchase":{"supplier_id":1,"date":"2024-03-10"}})", "ERR add at least one item"},
        {"save_purchase", R"({"purchase":{"date":"2024-03-10","lines":[]}})", "ERR add at least one item"},
    });
}

// null takes the item's rate; 0 is no GST, while the cess still follows
// the item.
TEST_F(PurchaseCommands, ALineWithoutARateTakesTheItemsAndARateOfZeroIsNoTax) {
    // Both lines are one Cola at 10000 and differ only in tax_bp, so any difference in the totals
    // comes from null against 0.
    ASSERT_EQ(pos("save_purchase", R"({"purchase":{"outlet_id":1,"supplier_id":1,"date":"2024-03-10","lines":[)"
                                   R"({"item_id":3,"qty":1000,"rate":10000,"tax_bp":null},)"
                                   R"({"item_id":3,"qty":1000,"rate":10000,"tax_bp":0}]}})"),
              "1");
    // The first line is 10000 + 2800 GST + 1200 cess = 14000; the second is 10000 + 0 + 1200 =
    // 11200.
    EXPECT_EQ(text_of("SELECT group_concat(tax_bp||'/'||cess_bp||'/'||total,' ') FROM purchase_lines"),
              "2800/1200/14000 0/1200/11200");
}

// Each record here fails while it is being read, so the answer names the argument and the type
// found, not a rule of purchases. Several records also lack a date or a supplier, which is never
// reported because the reading stops first.
TEST_F(PurchaseCommands, ARecordThatDoesNotReadChangesNothing) {
    // Taken after the fixture's own inserts, so that the comparison at the end covers just the
    // refused calls.
    const std::string before = written();
    // 9223372036854775808 is one more than an i64 can hold and is refused, not wrapped or rounded.
    // The array forms may be shorter than the record but not longer: a purchase takes up to 9
    // elements and a line up to 12, so 10 and 13 are the first lengths refused. A new field at the
    // end of either record moves these limits.
    run({
        {"save_purchase", R"({})", "ERR argument 'purchase': invalid type: null, expected struct PurchaseInput"},
        {"save_purchase", R"({"purchase":null})",
         "ERR argument 'purchase': invalid type: null, expected struct PurchaseInput"},
        {"save_purchase", R"({"purchase":"A-1"})",
         R"(ERR argument 'purchase': invalid type: string "A-1", expected struct PurchaseInput)"},
        {"save_purchase", R"({"purchase":{"supplier_id":1,"date":"2024-03-10","lines":null}})",
         "ERR argument 'purchase': invalid type: null, expected a sequence"},
        {"save_purchase", R"({"purchase":{"supplier_id":1,"date":"2024-03-10","lines":{"item_id":1}}})",
         "ERR argument 'purchase': invalid type: map, expected a sequence"},
        {"save_purchase", R"({"purchase":{"supplier_id":1,"date":"2024-03-10","lines":[5]}})",
         "ERR argument 'purchase': invalid type: integer `5`, expected struct PurchaseLineIn"},
        {"save_purchase", R"({"purchase":{"supplier_id":1,"lines":[{"item_id":2,"qty":"1000","rate":100}]}})",
         R"(ERR argument 'purchase': invalid type: string "1000", expected i64)"},
        {"save_purchase", R"({"purchase":{"supplier_id":1,"lines":[{"item_id":2,"qty":1000,"tax_bp":1.5}]}})",
         "ERR argument 'purchase': invalid type: floating point `1.5`, expected i64"},
        {"save_purchase", R"({"purchase":{"supplier_id":1,"lines":[{"item_id":2,"qty":1000,"variant_id":"M"}]}})",
         R"(ERR argument 'purchase': invalid type: string "M", expected i64)"},
        {"save_purchase", R"({"purchase":{"paid":9223372036854775808,"lines":[{"item_id":2}]}})",
         "ERR argument 'purchase': invalid value: integer `9223372036854775808`, expected i64"},
        // Of two wrong values the first key in byte order is named.
        {"save_purchase", R"({"purchase":{"supplier_id":"1","date":5}})",
         "ERR argument 'purchase': invalid type: integer `5`, expected a string"},
        {"save_purchase", R"({"purchase":["",1,"",1,"","2024-03-10",[],0,"",0]})",
         "ERR argument 'purchase': invalid length 10, expected fewer elements in array"},
        {"save_purchase", R"({"purchase":["",1,"",1,"","2024-03-10",[[2,null,"","",0,"",1000,1,0,null,null,null,0]]]})",
         "ERR argument 'purchase': invalid length 13, expected fewer elements in array"},
    });
    EXPECT_EQ(written(), before);
}

// A purchase must not fail because the books cannot be reached: it is saved and answers its id,
// while the error is kept in `meta` under books_last_error.
TEST_F(PurchaseCommands, WithTheLinkLiveAPurchaseAnswersItsIdAndTheOutcomeIsKept) {
    // The path names a company file that does not exist, so every attempt to post ends in the same
    // known error. ASSERT stops the test here, since without the live mode the checks below would
    // mean nothing.
    ASSERT_EQ(pos("save_settings", R"({"settings":{"shop_name":"Corner Store","books_mode":"live",)"
                                   R"("books_path":"/books/corner.tqk","require_day_open":false}})"),
              "null");
    // A purchase paid in part and a return, so that both kinds are seen to reach the link.
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({"purchase":{"outlet_id":1,"supplier_id":1,"date":"2024-03-10","paid":100,"paid_mode":"cash",)"
         R"("lines":[{"item_id":2,"qty":1000,"rate":100}]}})",
         "1"},
        {R"({"purchase":{"kind":"return","outlet_id":1,"supplier_id":1,"date":"2024-03-11",)"
         R"("lines":[{"item_id":2,"qty":1000,"rate":100}]}})",
         "2"},
    };
    for (const auto& c : cases) {
        // Clears the text left by the case before; otherwise the second check could pass on the
        // first one's error.
        exec("DELETE FROM meta WHERE key='books_last_error'");
        EXPECT_EQ(pos("save_purchase", c.a), c.answer);
        EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='books_last_error'"),
                  "could not open the ZAVRELO Books company file: not found: company file")
            << c.answer;
    }
}

}  // namespace
}  // namespace zpos::cmd
