/*
 * Sends finalise_bill as JSON text through the fixture's pos() and compares the whole answer text:
 * without a login, with an empty draft, and with a draft that is saved. The steps share one
 * database and build on each other, so login and the opening of the day must come before the sale,
 * and the closing bill call reads back what the sale stored.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// Soap (5 % on top, 5 in stock) at the main outlet of a shop in state 27,
// its day open at counter 1; the time a row was written, `at`, reads "<at>".
class FinaliseCommands : public DispatchTest {
protected:
    // Money is in hundredths and quantities in thousandths, so price 2100 is 21.00 and the 5000
    // moved in is 5 pieces.
    FinaliseCommands() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,price_includes_tax,price,cost) VALUES"
            "(1,'SOAP','Soap','3401','pcs',500,0,2100,1500);"
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,kind,date) VALUES"
            "(1,1,0,0,5000,'adjust','2025-01-01')");
    }

    // Masks the value that changes from run to run, so the rest can be compared as exact text.
    std::string ask(std::string_view cmd, std::string_view a) {
        static const std::regex at(R"("at":"[^"]*")");
        return std::regex_replace(pos(cmd, a), at, R"("at":"<at>")");
    }
};

TEST_F(FinaliseCommands, ADraftIsSavedAndAnsweredAsTheSavedBill) {
    EXPECT_EQ(pos("finalise_bill", R"({"draft":{"outlet_id":1,"lines":[{"item_id":1,"qty":1000}]}})"),
              "ERR please log in first");
    login();
    // The expected bill carries this day as session_id 1, and the drafts use the same outlet and
    // date.
    ASSERT_EQ(pos("open_day", R"({"outlet_id":1,"counter":"1","date":"2025-05-10","opening_cash":0})"), "1");
    // Two at 2100 make 4200, tax adds 105 + 105 for 4410, and round_off -10 gives 4400. Cash of
    // 5000 leaves 600 change, so the payment is kept as 4400, and the upi row of amount 0 is
    // dropped.
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({"draft":{"outlet_id":1,"date":"2025-05-10","lines":[]}})", "ERR the bill has no items"},
        {R"({"draft":{"outlet_id":1,"date":"2025-05-10","lines":[{"item_id":1,"qty":2000}],)"
         R"("payments":[{"mode":"cash","amount":5000},{"mode":"upi","amount":0,"reference":"x"}]}})",
         R"({"at":"<at>","cancel_reason":"","cess":0,"cgst":105,"change_due":600,"cost":3000,"counter":"1","cust)"
         R"(omer_due_after":null,"customer_gstin":"","customer_id":null,"customer_name":"","customer_phone":"",")"
         R"(date":"2025-05-10","discount":0,"fy":"2526","gross":4200,"id":1,"igst":0,"kind":"sale","lines":[{"ba)"
         R"(se_qty":2000,"batch_id":0,"batch_no":"","cess":0,"cess_bp":0,"cgst":105,"cost":1500,"discount":0,"ex)"
         R"(piry":"","factor":1000,"gross":4200,"hsn":"3401","id":1,"igst":0,"item_id":1,"line_no":1,"mrp":0,"na)"
         R"(me":"Soap","original_line_id":0,"price":2100,"qty":2000,"returned_qty":0,"serial":"","sgst":105,"tax)"
         R"(_bp":500,"taxable":4200,"total":4410,"unit":"pcs","variant_id":0}],"note":"","number":"S1/2526/00001)"
         R"(","original_bill_id":null,"original_number":"","outlet_id":1,"payments":[{"amount":4400,"mode":"cash)"
         R"(","reference":""}],"place_of_supply":"27","points_earned":0,"points_used":0,"round_off":-10,"rx_ref")"
         R"(:"","session_id":1,"sgst":105,"status":"final","store_credit_code":null,"tax_mode":"intra_state","ta)"
         R"(xable":4200,"tendered":5000,"total":4400,"user":"Asha"})"},
    };
    // The refused draft runs first, so id 1 and number 00001 also show that it used up neither.
    for (const auto& c : cases) EXPECT_EQ(ask("finalise_bill", c.a), c.answer) << c.a;
    // The answer is the bill as it loads.
    EXPECT_EQ(ask("bill", R"({"id":1})"), cases[1].answer);
}

}  // namespace
}  // namespace zpos::cmd
