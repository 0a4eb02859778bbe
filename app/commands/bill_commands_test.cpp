/*
 * Compares the answers of the saved-bill sub-commands, character by character, with three bills
 * written straight into the database. The fixture's constructor inserts the rows, `ask` sends a
 * command and masks the written time, and three shared constants hold the JSON that each bill must
 * come back as. Both tests use the same constants, because the bill list answers whole bills in
 * the same form as a lookup does. The rows are linked: the return points at the sale's bill and
 * line, so changing one insert can change the expected text of another bill.
 */
#include <regex>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// The saved-bill sub-commands through `pos`, with nobody logged in: reading
// bills asks for no right. Bills are written row by row as finalising and
// returns write them; the time each row was written, `at`, reads "<at>".
class BillCommands : public DispatchTest {
protected:
    // The bill and line inserts give no ids, so the later rows count on them being numbered 1, 2,
    // 3 in this order. Quantities are in thousandths: two strips are qty 2000, a strip of ten
    // tablets is factor 10000, and base_qty is 2000 × 10000 / 1000 = 20000. The amounts of bill 1
    // have to agree as well: 9000 less 450 is 8550, which is taxable 7634 plus two taxes of 458; a
    // round-off of 50 makes 8600, paid as 5000 in cash and 3600 on credit.
    BillCommands() {
        exec(
            "INSERT INTO customers(id,code,name,phone) VALUES(1,'C00001','Meera Traders','9820012345');"
            "INSERT INTO items(id,code,name,hsn,unit,track_batches) VALUES(1,'P500','Paracetamol 500','3004','tab',1),"
            "(2,'SOAP','Bath soap','3401','pcs',0);"
            "INSERT INTO batches(id,item_id,batch_no,expiry,mrp,cost) VALUES(1,1,'PB-12','2027-03-31',500,38);");
        // 1: Meera's sale of two strips, part on account.
        exec(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,customer_name,"
            "customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,"
            "round_off,total,tendered,change_due,cost,points_earned,points_used,note,rx_ref) VALUES('sale',1,'1',1,"
            "'S1/2627/00001','2627',1,'2026-06-15','Asha',1,'Meera Traders','9820012345','','27','intra_state',9000,"
            "450,7634,458,458,0,0,50,8600,5000,0,760,86,0,'','Dr. Rao 2231');"
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial) VALUES(1,1,1,0,1,"
            "'Paracetamol 500','3004','strip',2000,10000,20000,4500,5000,9000,450,7634,1200,0,458,458,0,0,8550,38,'');"
            "INSERT INTO payments(bill_id,mode,amount,reference) VALUES(1,'cash',5000,''),(1,'credit',3600,'');"
            "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,session_id,note) VALUES"
            "(1,'2026-06-15','sale',3600,'credit',1,1,'Bill S1/2627/00001');");
        // 2: one strip back as store credit, of which a later sale spent 1000.
        exec(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,customer_name,"
            "customer_phone,customer_gstin,place_of_supply,tax_mode,original_bill_id,gross,discount,taxable,cgst,sgst,"
            "igst,cess,round_off,total,cost,points_earned,note) VALUES('return',1,'1',1,'R1/2627/00001','2627',1,"
            "'2026-06-16','Asha',1,'Meera Traders','9820012345','','27','intra_state',1,4500,225,3817,229,229,0,0,"
            "25,4300,380,43,'Wrong strength');"
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial,original_line_id)"
            " VALUES(2,1,1,0,1,'Paracetamol 500','3004','strip',1000,10000,10000,4500,5000,4500,225,3817,1200,0,229,"
            "229,0,0,4275,38,'',1);"
            "INSERT INTO payments(bill_id,mode,amount) VALUES(2,'voucher',4300);"
            "INSERT INTO store_credits(code,bill_id,amount,used) VALUES('R1/2627/00001',2,4300,1000);");
        // 3: a walk-in sale of soap.
        exec(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,customer_name,"
            "customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,"
            "round_off,total,tendered,change_due,cost,points_earned,points_used,note,rx_ref) VALUES('sale',1,'2',0,"
            "'S1/2627/00002','2627',2,'2026-06-16','Asha',NULL,'Ravi','','','27','intra_state',4000,0,3390,305,305,"
            "0,0,0,4000,5000,1000,3100,0,0,'','');"
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial) VALUES(3,1,2,0,0,"
            "'Bath soap','3401','pcs',1000,1000,1000,4000,4500,4000,0,3390,1800,0,305,305,0,0,4000,3100,'');"
            "INSERT INTO payments(bill_id,mode,amount,reference) VALUES(3,'cash',4000,'');");
    }

    // Runs a sub-command through `pos` and replaces the value of each "at" key, so that answers
    // can be compared whole. The pattern includes the opening quote, so a key that merely ends in
    // "at" is left alone. An "ERR" answer has no such key and comes back unchanged. The regex is
    // static and so is built once for all calls.
    std::string ask(std::string_view cmd, std::string_view a) {
        static const std::regex at(R"("at":"[^"]*")");
        return std::regex_replace(pos(cmd, a), at, R"("at":"<at>")");
    }
};

// The three bills as every bill sub-command answers them.
const std::string kSale =
    R"({"at":"<at>","cancel_reason":"","cess":0,"cgst":458,"change_due":0,"cost":760,"counter":"1",)"
    R"("customer_due_after":3600,"customer_gstin":"","customer_id":1,"customer_name":"Meera Traders",)"
    R"("customer_phone":"9820012345","date":"2026-06-15","discount":450,"fy":"2627","gross":9000,"id":1,"igst":0,)"
    R"("kind":"sale","lines":[{"base_qty":20000,"batch_id":1,"batch_no":"PB-12","cess":0,"cess_bp":0,"cgst":458,)"
    R"("cost":38,"discount":450,"expiry":"2027-03-31","factor":10000,"gross":9000,"hsn":"3004","id":1,"igst":0,)"
    R"("item_id":1,"line_no":1,"mrp":5000,"name":"Paracetamol 500","original_line_id":0,"price":4500,"qty":2000,)"
    R"("returned_qty":1000,"serial":"","sgst":458,"tax_bp":1200,"taxable":7634,"total":8550,"unit":"strip",)"
    R"("variant_id":0}],"note":"","number":"S1/2627/00001","original_bill_id":null,"original_number":"",)"
    R"("outlet_id":1,"payments":[{"amount":5000,"mode":"cash","reference":""},{"amount":3600,"mode":"credit",)"
    R"("reference":""}],"place_of_supply":"27","points_earned":86,"points_used":0,"round_off":50,)"
    R"("rx_ref":"Dr. Rao 2231","session_id":1,"sgst":458,"status":"final","store_credit_code":null,)"
    R"("tax_mode":"intra_state","taxable":7634,"tendered":5000,"total":8600,"user":"Asha"})";
// The return carries what ties it to bill 1: original_bill_id, the number looked up for it, and
// original_line_id on its line. That link also shows on the sale, whose line reports a
// returned_qty of 1000 although no insert sets one. The customer's due is 3600 on both bills,
// since the single customer_txns row is the sale's credit part and the return was paid out as a
// voucher. The amounts add up as 3817 + 229 + 229 = 4275, plus 25 of round-off, which is 4300.
const std::string kReturn =
    R"({"at":"<at>","cancel_reason":"","cess":0,"cgst":229,"change_due":0,"cost":380,"counter":"1",)"
    R"("customer_due_after":3600,"customer_gstin":"","customer_id":1,"customer_name":"Meera Traders",)"
    R"("customer_phone":"9820012345","date":"2026-06-16","discount":225,"fy":"2627","gross":4500,"id":2,"igst":0,)"
    R"("kind":"return","lines":[{"base_qty":10000,"batch_id":1,"batch_no":"PB-12","cess":0,"cess_bp":0,)"
    R"("cgst":229,"cost":38,"discount":225,"expiry":"2027-03-31","factor":10000,"gross":4500,"hsn":"3004","id":2,)"
    R"("igst":0,"item_id":1,"line_no":1,"mrp":5000,"name":"Paracetamol 500","original_line_id":1,"price":4500,)"
    R"("qty":1000,"returned_qty":0,"serial":"","sgst":229,"tax_bp":1200,"taxable":3817,"total":4275,)"
    R"("unit":"strip","variant_id":0}],"note":"Wrong strength","number":"R1/2627/00001","original_bill_id":1,)"
    R"("original_number":"S1/2627/00001","outlet_id":1,"payments":[{"amount":4300,"mode":"voucher",)"
    R"("reference":""}],"place_of_supply":"27","points_earned":43,"points_used":0,"round_off":25,"rx_ref":"",)"
    R"("session_id":1,"sgst":229,"status":"final","store_credit_code":"R1/2627/00001","tax_mode":"intra_state",)"
    R"("taxable":3817,"tendered":0,"total":4300,"user":"Asha"})";
// With no customer row behind it, customer_id and customer_due_after are null, while the typed
// name "Ravi" is still kept. Batch id 0 reads back with an empty batch number and expiry. Tendered
// 5000 against a total of 4000 gives the 1000 of change, but the payment row holds only the 4000
// that the bill took.
const std::string kWalkIn =
    R"({"at":"<at>","cancel_reason":"","cess":0,"cgst":305,"change_due":1000,"cost":3100,"counter":"2",)"
    R"("customer_due_after":null,"customer_gstin":"","customer_id":null,"customer_name":"Ravi","customer_phone":"",)"
    R"("date":"2026-06-16","discount":0,"fy":"2627","gross":4000,"id":3,"igst":0,"kind":"sale","lines":[)"
    R"({"base_qty":1000,"batch_id":0,"batch_no":"","cess":0,"cess_bp":0,"cgst":305,"cost":3100,"discount":0,)"
    R"("expiry":"","factor":1000,"gross":4000,"hsn":"3401","id":3,"igst":0,"item_id":2,"line_no":1,"mrp":4500,)"
    R"("name":"Bath soap","original_line_id":0,"price":4000,"qty":1000,"returned_qty":0,"serial":"","sgst":305,)"
    R"("tax_bp":1800,"taxable":3390,"total":4000,"unit":"pcs","variant_id":0}],"note":"",)"
    R"("number":"S1/2627/00002","original_bill_id":null,"original_number":"","outlet_id":1,"payments":[)"
    R"({"amount":4000,"mode":"cash","reference":""}],"place_of_supply":"27","points_earned":0,"points_used":0,)"
    R"("round_off":0,"rx_ref":"","session_id":0,"sgst":305,"status":"final","store_credit_code":null,)"
    R"("tax_mode":"intra_state","taxable":3390,"tendered":5000,"total":4000,"user":"Asha"})";

// Both lookups must give the same text for the same bill. The number is trimmed before the search
// and matched literally: "S1/2627/0000%" finds nothing, where a LIKE pattern would have matched
// two bills. A number sent as an integer reads as empty text, so its error message ends right
// after "bill ".
TEST_F(BillCommands, ABillByItsIdOrNumber) {
    const struct {
        const char* cmd;
        const char* a;
        std::string answer;
    } cases[] = {
        {"bill", R"({"id":1})", kSale},
        {"bill", R"({"id":2})", kReturn},
        {"bill", R"({"id":3})", kWalkIn},
        {"bill", R"({"id":4})", "ERR not found: bill 4"},
        // The id is read leniently: anything but an integer is 0.
        {"bill", R"({"id":"1"})", "ERR not found: bill 0"},
        {"bill", R"({})", "ERR not found: bill 0"},
        {"bill_by_number", R"({"number":" S1/2627/00001 "})", kSale},
        {"bill_by_number", R"({"number":"R1/2627/00001"})", kReturn},
        {"bill_by_number", R"({"number":"S1/2627/0000%"})", "ERR not found: bill S1/2627/0000%"},
        {"bill_by_number", R"({"number":1})", "ERR not found: bill "},
    };
    // The command and its arguments are printed with a failure, because every case in the table
    // shares this one line.
    for (const auto& c : cases) EXPECT_EQ(ask(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
}

// The list comes newest first, and of the two bills dated 2026-06-16 the one with the higher id
// leads. Both ends of the period are included: a `to` of 2026-06-15 still finds the sale of that
// day. The search text is trimmed, ignores case, and matches the customer's name as well as the
// bill number. With " meera " from 16 June the dates drop bill 1 and the name drops Ravi's, which
// leaves the return. Missing dates read as empty text and match no bill.
TEST_F(BillCommands, TheBillListAndStoreCredit) {
    // Counted before the first command and compared at the end, so the test does not depend on how
    // many audit rows the setup itself has written.
    const auto audit_rows = int_of("SELECT COUNT(*) FROM audit_log");
    const struct {
        const char* cmd;
        const char* a;
        std::string answer;
    } cases[] = {
        {"bills", R"({"from":"2026-06-01","to":"2026-06-30","outlet_id":1,"q":""})",
         "[" + kWalkIn + "," + kReturn + "," + kSale + "]"},
        // No outlet is every outlet.
        {"bills", R"({"from":"2026-06-16","to":"2026-06-30","q":" meera "})", "[" + kReturn + "]"},
        // An outlet sent as text reads 0 as well.
        {"bills", R"({"from":"2026-06-01","to":"2026-06-15","outlet_id":"1","q":"S1/"})", "[" + kSale + "]"},
        {"bills", R"({"from":"2026-06-01","to":"2026-06-30","outlet_id":2})", "[]"},
        {"bills", R"({})", "[]"},
        {"store_credit_left", R"({"code":" R1/2627/00001 "})", "3300"},
        {"store_credit_left", R"({"code":"S1/2627/00001"})", "ERR not found: store credit S1/2627/00001"},
        {"store_credit_left", R"({})", "ERR not found: store credit "},
    };
    // The credit was issued for 4300 and 1000 of it is used, so 3300 is left. Its code is the
    // number of the return that issued it; the number of a sale is not a credit code, and gives
    // the same kind of error as an empty one.
    for (const auto& c : cases) EXPECT_EQ(ask(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;

    // Once the return is cancelled its credit is gone, whatever its row says.
    exec("UPDATE bills SET status='cancelled',cancel_reason='Wrong customer' WHERE id=2");
    // The store_credits row still reads 4300 issued and 1000 used, so this answer can only come
    // from the status of the bill behind it. A cancelled credit is reported in the same words as
    // one that never existed.
    EXPECT_EQ(ask("store_credit_left", R"({"code":"R1/2627/00001"})"), "ERR not found: store credit R1/2627/00001");
    // Reading bills writes nothing, not even an audit row.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audit_rows);
}

}  // namespace
}  // namespace zpos::cmd
