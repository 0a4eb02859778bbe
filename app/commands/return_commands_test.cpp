/*
 * Sells two soaps in the fixture, then returns one or cancels the bill through the dispatcher,
 * checking the answers and what the shop holds afterwards. The cases of a table run in order
 * against one shop, so a case sees what the earlier ones saved. Refused cases have to leave
 * nothing behind, because later answers carry ids and numbers that count on it. Answers holding a
 * time go through ask(), the others through pos().
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// Soap (5 % on top, 5 in stock) at the main outlet of a shop in state 27,
// its day open at counter 1, and bill 1: two soaps sold for 4400 in cash
// (line 1). The time a row was written, `at`, reads "<at>".
class ReturnCommands : public DispatchTest {
protected:
    // The order matters: the item and its stock must exist before the sale, and the login and the
    // open day come before the bill. The bill's answer holds the time of writing, so its first
    // seven characters alone are compared, which is enough to tell it from an error. Two soaps
    // come to 4200 plus 5 % tax, 4410, rounded to 4400.
    ReturnCommands() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,price_includes_tax,price,cost) VALUES"
            "(1,'SOAP','Soap','3401','pcs',500,0,2100,1500);"
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,kind,date) VALUES"
            "(1,1,0,0,5000,'adjust','2025-01-01')");
        login();
        EXPECT_EQ(pos("open_day", R"({"outlet_id":1,"counter":"1","date":"2025-05-10","opening_cash":0})"), "1");
        EXPECT_EQ(
            pos("finalise_bill", R"({"draft":{"outlet_id":1,"date":"2025-05-10","lines":[[1,null,null,"",2000]]}})")
                .substr(0, 7),
            R"({"at":")");
    }

    std::string ask(std::string_view cmd, std::string_view a) {
        // The pattern starts at the quote before the key, so "date" is left as it is. The regex is
        // static and is built once for all calls.
        static const std::regex at(R"("at":"[^"]*")");
        return std::regex_replace(pos(cmd, a), at, R"("at":"<at>")");
    }
};

// In the case that succeeds, one soap at 2100 carries 105 of tax. Half of that, 52.5, rounds to 53
// for each of cgst and sgst, so the line comes to 2206, and a round_off of -6 brings the refund to
// 2200. That `ret` is an array read by position, its line is an object, and the counter and the
// note come back trimmed.
TEST_F(ReturnCommands, AReturnIsReadFromRetAndAnsweredAsTheSavedReturn) {
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {"{}", "ERR argument 'ret': invalid type: null, expected struct ReturnInput"},
        {R"({"ret":{"original_bill_id":1,"lines":{"line_id":1}}})",
         "ERR argument 'ret': invalid type: map, expected a sequence"},
        {R"({"ret":{"original_bill_id":1,"lines":[[1,1000,0]]}})",
         "ERR argument 'ret': invalid length 3, expected fewer elements in array"},
        {R"({"ret":{"original_bill_id":"1"}})", "ERR argument 'ret': invalid type: string \"1\", expected i64"},
        // A line given as its id alone comes back with no quantity.
        {R"({"ret":{"original_bill_id":1,"date":"2025-05-10","refund_mode":"cash","lines":[[1]]}})",
         "ERR choose at least one item to return"},
        {R"({"ret":{"original_bill_id":1,"date":"2025-05-09","refund_mode":"cash","lines":[[1,1000]]}})",
         "ERR the return date is before the bill date"},
        {R"({"ret":[1,0," 1 ","2025-05-10",[{"line_id":1,"qty":1000}],"voucher"," torn "]})",
         R"({"at":"<at>","cancel_reason":"","cess":0,"cgst":53,"change_due":0,"cost":1500,"counter":"1","customer)"
         R"(_due_after":null,"customer_gstin":"","customer_id":null,"customer_name":"","customer_phone":"","date")"
         R"(:"2025-05-10","discount":0,"fy":"2526","gross":2100,"id":2,"igst":0,"kind":"return","lines":[{"base_q)"
         R"(ty":1000,"batch_id":0,"batch_no":"","cess":0,"cess_bp":0,"cgst":53,"cost":1500,"discount":0,"expiry")"
         R"(:"","factor":1000,"gross":2100,"hsn":"3401","id":2,"igst":0,"item_id":1,"line_no":1,"mrp":0,"name":")"
         R"(Soap","original_line_id":1,"price":2100,"qty":1000,"returned_qty":0,"serial":"","sgst":53,"tax_bp":5)"
         R"(00,"taxable":2100,"total":2206,"unit":"pcs","variant_id":0}],"note":"torn","number":"R1/2526/00001",")"
         R"(original_bill_id":1,"original_number":"S1/2526/00001","outlet_id":1,"payments":[{"amount":2200,"mode)"
         R"(":"voucher","reference":""}],"place_of_supply":"27","points_earned":0,"points_used":0,"round_off":-6,)"
         R"("rx_ref":"","session_id":1,"sgst":53,"status":"final","store_credit_code":"R1/2526/00001","tax_mode":)"
         R"("intra_state","taxable":2100,"tendered":0,"total":2200,"user":"Asha"})"},
    };
    // The return gets id 2 and number R1/2526/00001 only if the six cases before it saved nothing.
    // The index 6 used below is that case's place in the table and has to follow if rows are added
    // before it.
    for (const auto& c : cases) EXPECT_EQ(ask("create_return", c.a), c.answer) << c.a;
    // The answer is the return as it loads.
    EXPECT_EQ(ask("bill", R"({"id":2})"), cases[6].answer);
    // The return's own number is the store credit code, and the whole refund of 2200 is still
    // unspent.
    EXPECT_EQ(pos("store_credit_left", R"({"code":"R1/2526/00001"})"), "2200");
}

TEST_F(ReturnCommands, ABillIsCancelledAndAnswersNull) {
    // Rows one to three must leave bill 1 uncancelled, or the fourth could not answer null. An id
    // sent as text reads as 0, hence "bill 0", and a reason that is not text reads as empty, which
    // gives the same answer as a missing one.
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({"id":1})", "ERR give a reason for cancelling"},
        {R"({"id":"1","reason":"void"})", "ERR not found: bill 0"},
        {R"({"id":1,"reason":7})", "ERR give a reason for cancelling"},
        {R"({"id":1,"reason":" rang twice "})", "null"},
        {R"({"id":1,"reason":"again"})", "ERR this bill is already cancelled"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos("cancel_bill", c.a), c.answer) << c.a;
    // The reason is stored trimmed.
    EXPECT_EQ(text_of("SELECT status||' '||cancel_reason FROM bills WHERE id=1"), "cancelled rang twice");
    // The moves add up to the opening stock again: 5000 - 2000 sold + 2000 put back.
    EXPECT_EQ(int_of("SELECT SUM(qty) FROM stock_moves WHERE item_id=1"), 5000);
    EXPECT_EQ(pos("logout", "{}"), "null");
    // The bill is already cancelled by now, so this answer shows that the login is checked before
    // the bill's state.
    EXPECT_EQ(pos("cancel_bill", R"({"id":1,"reason":"x"})"), "ERR please log in first");
}

}  // namespace
}  // namespace zpos::cmd
