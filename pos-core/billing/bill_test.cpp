/*
 * Checks how bills are loaded, searched for and looked up by number, what a store credit is still
 * worth, and that start_using restores a dropped index. Rows go in as plain SQL, so what is read
 * back does not depend on the code that writes bills. The constructor lays down a customer, items
 * and a batch; a test then adds full bills with meera_sale and soap_returns, or bare ones with
 * add, and compares structs, id lists or error texts. Bill and line ids are literals that follow
 * from insert order, so soap_returns must come after meera_sale, and an extra insert ahead of them
 * shifts the expected values. Quantities and factors are in thousandths, amounts are whole
 * integers.
 */
#include "billing/bill.h"

#include <limits>

#include <gtest/gtest.h>

#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// A shop with a customer who owes 500 from before, three items (a medicine
// sold in strips from batch PB-12, soap without batches, a syrup whose batch
// row is gone) and bills written row by row as finalising and returns write
// them.
class BillsTest : public test::ShopTest {
protected:
    // gtest builds a new fixture object for each test, so these rows are there before a test body
    // starts. The base class is constructed first, which is why shop can already be used here.
    BillsTest() {
        exec("INSERT INTO customers(id,code,name,phone) VALUES(1,'C00001','Meera Traders','9820012345')");
        // Takes ledger id 1, which the damage case on customer_txns relies on.
        exec(
            "INSERT INTO customer_txns(customer_id,date,kind,amount,note) VALUES"
            "(1,'2026-04-01','opening',500,'Opening balance')");
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,track_batches) VALUES(1,'P500','Paracetamol 500','3004','tab',1),"
            "(2,'SOAP','Bath soap','3401','pcs',0),(3,'SYR','Cough syrup','3004','btl',1)");
        // Batch 1 belongs to the medicine. The syrup tracks batches too but gets no row here, so
        // its sale line can point at a batch that does not exist.
        exec("INSERT INTO batches(id,item_id,batch_no,expiry,mrp,cost) VALUES(1,1,'PB-12','2027-03-31',500,38)");
    }

    // ASSERT_TRUE leaves the function it stands in, which is this helper and not the test: after a
    // failed statement the caller carries on, with the error and the SQL in the test log. It also
    // needs a void function, so exec cannot simply be given a return value.
    void exec(std::string_view sql) {
        Result<void> done = shop.db.exec(sql);
        ASSERT_TRUE(done) << done.error().text() << "\n" << sql;
    }

    // Meera's sale S1/2627/00007 (id 1): three lines written out of line
    // order, paid by UPI, on account and in cash with change; the part on
    // account is in her ledger.
    void meera_sale() {
        // The header agrees with its lines: gross 9000+12000+9500=30500, discount 450+600=1050,
        // taxable 7634+9661+8482=25777, cgst 1836 and sgst 1837. Taxable plus taxes is 29450, and
        // round_off 50 brings the total to 29500. Change one line and these sums have to be worked
        // out again.
        exec(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,at,user,customer_id,"
            "customer_name,customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,taxable,cgst,sgst,"
            "igst,cess,round_off,total,tendered,change_due,cost,points_earned,points_used,note,rx_ref) VALUES"
            "('sale',1,'2',3,'S1/2627/00007','2627',7,'2026-06-15','2026-06-15 10:31:02','Asha',1,'Meera Traders',"
            "'9820012345','27AAACM1234A1Z5','27','intra_state',30500,1050,25777,1836,1837,0,0,50,29500,20000,3000,"
            "16060,295,0,'Deliver Tuesday','Dr. Rao 2231')");
        // One column list serves the three inserts below, so each VALUES tuple must keep exactly
        // this order.
        const char* columns =
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial) VALUES";
        // Line id 1, though line_no is 2. Three pieces at 4000 make 12000, less 600 is 11400, and
        // that already includes the tax: 9661+869+870. The odd unit of the 1739 tax goes to sgst.
        exec(
            fmt::format("{}(1,2,2,0,0,'Bath soap','3401','pcs',3000,1000,3000,4000,4500,12000,600,9661,1800,0,"
                        "869,870,0,0,11400,3100,'')",
                        columns));
        // Line id 2, with batch_id 99 and a serial, so both the missing batch and a filled serial
        // are covered by one line.
        exec(
            fmt::format("{}(1,3,3,0,99,'Cough syrup','3004','btl',1000,1000,1000,9500,9500,9500,0,8482,1200,0,"
                        "509,509,0,0,9500,6000,'SN-55')",
                        columns));
        // Line id 3 but line_no 1, so reading in id order would give a different result from
        // reading in line order. Two strips with a factor of ten make base_qty
        // 2000*10000/1000=20000. Cost is per base unit: 38*20=760, and with 3*3100 for soap and
        // 6000 for syrup the bill's cost is 16060.
        exec(
            fmt::format("{}(1,1,1,0,1,'Paracetamol 500','3004','strip',2000,10000,20000,4500,5000,9000,450,7634,"
                        "1200,0,458,458,0,0,8550,38,'')",
                        columns));
        // The three amounts add up to the total, 10000+2500+17000=29500. Cash is entered after
        // change: 20000 tendered less 3000 handed back.
        exec(
            "INSERT INTO payments(bill_id,mode,amount,reference) VALUES(1,'upi',10000,'UPI-771'),"
            "(1,'credit',2500,''),(1,'cash',17000,'')");
        // Same 2500 as the credit payment. The balance is summed from this ledger, so without this
        // row it would stay at the opening 500.
        exec(
            "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,ref_id,session_id,note) VALUES"
            "(1,'2026-06-15','sale',2500,'credit',1,3,'Bill S1/2627/00007')");
    }

    // Returns against Meera's sale of soap (line id 1): two soaps refunded
    // as store credit (id 2) and one more soap (id 3) later cancelled, which
    // deleted its credit.
    void soap_returns() {
        // These become bills 2 and 3, both pointing at bill 1 through original_bill_id. The first
        // is two thirds of the soap line: 8000 less 400 is 7600, made up of 6441+579+580. Neither
        // writes to the customer's ledger, so the balance does not move.
        exec(
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,at,user,customer_id,"
            "customer_name,customer_phone,customer_gstin,place_of_supply,tax_mode,original_bill_id,gross,discount,"
            "taxable,cgst,sgst,igst,cess,round_off,total,cost,points_earned,note) VALUES"
            "('return',1,'1',4,'R1/2627/00001','2627',1,'2026-06-16','2026-06-16 09:00:00','Asha',1,"
            "'Meera Traders','9820012345','27AAACM1234A1Z5','27','intra_state',1,8000,400,6441,579,580,0,0,0,7600,"
            "6200,76,'Damaged packs'),"
            "('return',1,'1',4,'R1/2627/00002','2627',2,'2026-06-16','2026-06-16 09:05:00','Asha',1,"
            "'Meera Traders','9820012345','27AAACM1234A1Z5','27','intra_state',1,4000,200,3220,290,290,0,0,0,3800,"
            "3100,38,'Damaged packs')");
        // Line ids 4 and 5. Both carry original_line_id 1, the soap line's id and not its line_no,
        // which is 2.
        exec(
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial,"
            "original_line_id) VALUES"
            "(2,1,2,0,0,'Bath soap','3401','pcs',2000,1000,2000,4000,4500,8000,400,6441,1800,0,579,580,0,0,7600,"
            "3100,'',1),"
            "(3,1,2,0,0,'Bath soap','3401','pcs',1000,1000,1000,4000,4500,4000,200,3220,1800,0,290,290,0,0,3800,"
            "3100,'',1)");
        // The cancelled return keeps its lines and its payment; what sets it apart is its status
        // and the absence of a store credit. A returned quantity that ignored the status would
        // therefore come to 3000 instead of 2000.
        exec("INSERT INTO payments(bill_id,mode,amount) VALUES(2,'voucher',7600),(3,'voucher',3800)");
        exec("INSERT INTO store_credits(code,bill_id,amount) VALUES('R1/2627/00001',2,7600)");
        exec("UPDATE bills SET status='cancelled',cancel_reason='Entered twice' WHERE id=3");
    }

    // A bill row with only what a search looks at; totals of 0, no lines.
    struct Row {
        std::string kind = "sale";
        std::int64_t outlet_id = 1;
        std::string number = "";
        std::string date = "";
        std::string name = "";
        std::string phone = "";
        std::string status = "final";
    };
    // Rows get ascending ids in call order, which is how the tests know them. seq comes from the
    // count of bills already there plus one, so callers need not supply it. Designated
    // initialisers must name the fields in the order Row declares them, so status comes last.
    std::int64_t add(const Row& r) {
        auto st = must(shop.db.prepare(
            "INSERT INTO bills(kind,status,outlet_id,counter,number,fy,seq,date,user,customer_name,customer_phone,"
            "tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total) VALUES(?1,?2,?3,'1',?4,'2627',"
            "(SELECT COUNT(*)+1 FROM bills),?5,'Asha',?6,?7,'intra_state',0,0,0,0,0,0,0,0,0)"));
        st.bind(1, r.kind).bind(2, r.status).bind(3, r.outlet_id).bind(4, r.number).bind(5, r.date);
        st.bind(6, r.name).bind(7, r.phone);
        // EXPECT and not ASSERT, because ASSERT does not compile in a function that returns a
        // value. After a failed insert the id returned below is not that of a new row.
        EXPECT_TRUE(st.run());
        return shop.db.last_insert_rowid();
    }

    // Folds success and failure into one string, so a table of cases can expect either ids such as
    // "3 2 1" or an error text with the same comparison. An empty string means the search worked
    // and found nothing.
    static std::string ids(const Result<std::vector<Bill>>& found) {
        if (!found) return found.error().text();
        std::string out;
        for (const auto& b : *found) out += (out.empty() ? "" : " ") + std::to_string(b.id);
        return out;
    }
};

TEST_F(BillsTest, ASaleLoadsWithItsLinesPaymentsAndTheCustomersBalanceNow) {
    meera_sale();
    // The whole struct is compared, so a field that is added to Bill and takes part in its
    // equality has to be filled in here as well. The lines are expected by line_no, which puts
    // their ids in the order 3, 1, 2.
    const Bill expected{
        .id = 1,
        .kind = "sale",
        .status = "final",
        .outlet_id = 1,
        .counter = "2",
        .session_id = 3,
        .number = "S1/2627/00007",
        .fy = "2627",
        .date = "2026-06-15",
        .at = "2026-06-15 10:31:02",
        .user = "Asha",
        .customer_id = 1,
        .customer_name = "Meera Traders",
        .customer_phone = "9820012345",
        .customer_gstin = "27AAACM1234A1Z5",
        .place_of_supply = "27",
        .tax_mode = "intra_state",
        .original_bill_id = std::nullopt,
        .original_number = "",
        .gross = 30500,
        .discount = 1050,
        .taxable = 25777,
        .cgst = 1836,
        .sgst = 1837,
        .igst = 0,
        .cess = 0,
        .round_off = 50,
        .total = 29500,
        .tendered = 20000,
        .change_due = 3000,
        .cost = 16060,
        .points_earned = 295,
        .points_used = 0,
        .note = "Deliver Tuesday",
        .rx_ref = "Dr. Rao 2231",
        .cancel_reason = "",
        .lines =
            {
                // Its batch's number and expiry come with the line.
                {.id = 3,
                 .line_no = 1,
                 .item_id = 1,
                 .variant_id = 0,
                 .batch_id = 1,
                 .batch_no = "PB-12",
                 .expiry = "2027-03-31",
                 .name = "Paracetamol 500",
                 .hsn = "3004",
                 .unit = "strip",
                 .qty = 2000,
                 .factor = 10000,
                 .base_qty = 20000,
                 .price = 4500,
                 .mrp = 5000,
                 .gross = 9000,
                 .discount = 450,
                 .taxable = 7634,
                 .tax_bp = 1200,
                 .cess_bp = 0,
                 .cgst = 458,
                 .sgst = 458,
                 .igst = 0,
                 .cess = 0,
                 .total = 8550,
                 .cost = 38,
                 .serial = "",
                 .original_line_id = 0,
                 .returned_qty = 0},
                {.id = 1,
                 .line_no = 2,
                 .item_id = 2,
                 .variant_id = 0,
                 .batch_id = 0,
                 .batch_no = "",
                 .expiry = "",
                 .name = "Bath soap",
                 .hsn = "3401",
                 .unit = "pcs",
                 .qty = 3000,
                 .factor = 1000,
                 .base_qty = 3000,
                 .price = 4000,
                 .mrp = 4500,
                 .gross = 12000,
                 .discount = 600,
                 .taxable = 9661,
                 .tax_bp = 1800,
                 .cess_bp = 0,
                 .cgst = 869,
                 .sgst = 870,
                 .igst = 0,
                 .cess = 0,
                 .total = 11400,
                 .cost = 3100,
                 .serial = "",
                 .original_line_id = 0,
                 .returned_qty = 0},
                // Batch 99 has no row: the line still loads, without its number.
                {.id = 2,
                 .line_no = 3,
                 .item_id = 3,
                 .variant_id = 0,
                 .batch_id = 99,
                 .batch_no = "",
                 .expiry = "",
                 .name = "Cough syrup",
                 .hsn = "3004",
                 .unit = "btl",
                 .qty = 1000,
                 .factor = 1000,
                 .base_qty = 1000,
                 .price = 9500,
                 .mrp = 9500,
                 .gross = 9500,
                 .discount = 0,
                 .taxable = 8482,
                 .tax_bp = 1200,
                 .cess_bp = 0,
                 .cgst = 509,
                 .sgst = 509,
                 .igst = 0,
                 .cess = 0,
                 .total = 9500,
                 .cost = 6000,
                 .serial = "SN-55",
                 .original_line_id = 0,
                 .returned_qty = 0},
            },
        .payments = {{"upi", 10000, "UPI-771"}, {"credit", 2500, ""}, {"cash", 17000, ""}},
        .store_credit_code = std::nullopt,
        // 500 from before and 2500 on account from this bill.
        .customer_due_after = 3000,
    };
    EXPECT_EQ(must(load_bill(shop, 1)), expected);

    // The balance is the one of the moment the bill is opened again.
    exec(
        "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,note) VALUES"
        "(1,'2026-06-20','receipt',-1200,'cash','Paid at the counter')");
    Bill later = expected;
    // 3000 less the receipt of 1200. Nothing else in the bill may differ, since the copy keeps all
    // other fields.
    later.customer_due_after = 1800;
    EXPECT_EQ(must(load_bill(shop, 1)), later);

    // With one bill in the shop, id 4 has no row; the error names the id that was asked for.
    auto missing = load_bill(shop, 4);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: bill 4");
}

TEST_F(BillsTest, ALinesReturnedQuantityCountsOnlyReturnsStillFinal) {
    meera_sale();
    soap_returns();

    // Two of the three soaps came back for good; the cancelled return's one
    // is back on the bill.
    const Bill sale = must(load_bill(shop, 1));
    ASSERT_EQ(sale.lines.size(), 3u);
    EXPECT_EQ(sale.lines[0].returned_qty, 0);
    EXPECT_EQ(sale.lines[1].name, "Bath soap");
    // In the bill's own thousandths: 2000 of the 3000 sold, so one soap can still come back.
    EXPECT_EQ(sale.lines[1].returned_qty, 2000);
    EXPECT_EQ(sale.lines[2].returned_qty, 0);

    const Bill ret = must(load_bill(shop, 2));
    EXPECT_EQ(ret.kind, "return");
    EXPECT_EQ(ret.original_bill_id, 1);
    // Not stored on the return itself: it is read from the bill that original_bill_id points to.
    EXPECT_EQ(ret.original_number, "S1/2627/00007");
    // The insert for the returns leaves tendered out, so this is the column's default.
    EXPECT_EQ(ret.tendered, 0);
    EXPECT_EQ(ret.points_earned, 76);
    EXPECT_EQ(ret.note, "Damaged packs");
    EXPECT_EQ(ret.lines, (std::vector<BillLine>{{.id = 4,
                                                 .line_no = 1,
                                                 .item_id = 2,
                                                 .variant_id = 0,
                                                 .batch_id = 0,
                                                 .batch_no = "",
                                                 .expiry = "",
                                                 .name = "Bath soap",
                                                 .hsn = "3401",
                                                 .unit = "pcs",
                                                 .qty = 2000,
                                                 .factor = 1000,
                                                 .base_qty = 2000,
                                                 .price = 4000,
                                                 .mrp = 4500,
                                                 .gross = 8000,
                                                 .discount = 400,
                                                 .taxable = 6441,
                                                 .tax_bp = 1800,
                                                 .cess_bp = 0,
                                                 .cgst = 579,
                                                 .sgst = 580,
                                                 .igst = 0,
                                                 .cess = 0,
                                                 .total = 7600,
                                                 .cost = 3100,
                                                 .serial = "",
                                                 .original_line_id = 1,
                                                 .returned_qty = 0}}));
    EXPECT_EQ(ret.payments, (std::vector<BillPayment>{{"voucher", 7600, ""}}));
    EXPECT_EQ(ret.store_credit_code, "R1/2627/00001");
    // Opening 500 plus 2500 on account. The 7600 went into a store credit, not the ledger.
    EXPECT_EQ(ret.customer_due_after, 3000);

    const Bill cancelled = must(load_bill(shop, 3));
    EXPECT_EQ(cancelled.status, "cancelled");
    EXPECT_EQ(cancelled.cancel_reason, "Entered twice");
    EXPECT_EQ(cancelled.original_number, "S1/2627/00007");
    EXPECT_EQ(cancelled.store_credit_code, std::nullopt);
}

TEST_F(BillsTest, AWalkInBillHasNoCustomerAccountAndNoBalance) {
    meera_sale();
    // Typed on the bill, not a customer of the shop: Meera's ledger is not
    // this bill's.
    exec(
        "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,customer_id,customer_name,"
        "customer_phone,customer_gstin,place_of_supply,tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,"
        "round_off,total,tendered,change_due,cost) VALUES('sale',1,'1',0,'S1/2627/00008','2627',8,'2026-06-15',"
        "'Asha',NULL,'Ravi','98220 11111','','27','intra_state',4000,0,3390,305,305,0,0,0,4000,4000,0,2500)");
    // The only earlier bill is the sale, so this one has id 2.
    const Bill walk_in = must(load_bill(shop, 2));
    EXPECT_EQ(walk_in.customer_id, std::nullopt);
    EXPECT_EQ(walk_in.customer_name, "Ravi");
    EXPECT_EQ(walk_in.customer_phone, "98220 11111");
    // No value at all, which differs from a balance of 0: a NULL customer_id means there is no
    // ledger to sum. The sale's customer owes 3000 at this point, and that must not show up here.
    EXPECT_EQ(walk_in.customer_due_after, std::nullopt);
    EXPECT_EQ(walk_in.original_bill_id, std::nullopt);
    EXPECT_EQ(walk_in.original_number, "");
    EXPECT_EQ(walk_in.session_id, 0);
    EXPECT_TRUE(walk_in.lines.empty());
    EXPECT_TRUE(walk_in.payments.empty());
    EXPECT_EQ(walk_in.store_credit_code, std::nullopt);
}

// Every column is read as the type its field has; a value of another type
// fails the load, and with it every search that finds the bill, naming the
// column as the query numbers it. (A day's search loads the later bills
// first, and those load.)
TEST_F(BillsTest, AColumnOfAnotherTypeFailsTheLoadAndTheSearch) {
    meera_sale();
    soap_returns();
    // SQLite keeps a value it cannot convert to the column's type, so text or a blob can sit in
    // these columns and is noticed when read. Column numbers in the messages count from 0 in the
    // query's select list; adding or moving a selected column changes the expected texts. SUM over
    // text that is not a number yields a real 0.0, which is why the last case reports a real
    // number.
    const struct {
        const char* damage;
        std::int64_t bill;
        const char* error;
    } cases[] = {
        {"UPDATE bills SET total='lots' WHERE id=1", 1,
         "database error: column 27 (total) holds text where an integer was expected"},
        {"UPDATE bills SET customer_name=x'00' WHERE id=1", 1,
         "database error: column 12 (customer_name) holds a blob where text was expected"},
        {"UPDATE bills SET cancel_reason=x'00' WHERE id=3", 3,
         "database error: column 35 (cancel_reason) holds a blob where text was expected"},
        // The sale's number is read into its return.
        {"UPDATE bills SET number=x'53' WHERE id=1", 2,
         "database error: column 18 (original_number) holds a blob where text was expected"},
        {"UPDATE bill_lines SET qty=2.5 WHERE id=3", 1,
         "database error: column 10 (qty) holds a real number where an integer was expected"},
        {"UPDATE bill_lines SET original_line_id='one' WHERE id=4", 2,
         "database error: column 27 (original_line_id) holds text where an integer was expected"},
        {"UPDATE batches SET expiry=x'00' WHERE id=1", 1,
         "database error: column 6 (expiry) holds a blob where text was expected"},
        // A returned quantity that is no integer makes the sum a real number.
        {"UPDATE bill_lines SET qty='two' WHERE id=4", 1,
         "database error: column 28 (returned_qty) holds a real number where an integer was expected"},
        {"UPDATE payments SET amount='ten' WHERE id=2", 1,
         "database error: column 1 (amount) holds text where an integer was expected"},
        {"UPDATE store_credits SET code=x'52' WHERE bill_id=2", 2,
         "database error: column 0 (code) holds a blob where text was expected"},
        {"UPDATE customer_txns SET amount='x' WHERE id=1", 1,
         "database error: column 0 (COALESCE(SUM(amount),0)) holds a real number where an integer was expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Each case damages the shop within its own savepoint, so the next one starts from good
        // rows.
        exec("SAVEPOINT damage");
        exec(c.damage);
        auto loaded = load_bill(shop, c.bill);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().text(), c.error);
        // No list of the day's other bills without it.
        const auto day = text_of(fmt::format("SELECT date FROM bills WHERE id={}", c.bill));
        // The bill's own date serves as both ends of the period, with every outlet and an empty
        // text, so the damaged bill is certain to be among those found.
        EXPECT_EQ(ids(bills(shop, day, day, 0, "")), c.error);
        // ROLLBACK TO undoes the damage but leaves the savepoint open; RELEASE then removes it.
        // Without RELEASE the savepoints would nest deeper with each case.
        exec("ROLLBACK TO damage; RELEASE damage");
    }
    // All three bills load again, which shows that no damage outlived its case.
    EXPECT_EQ(ids(bills(shop, "2026-06-01", "2026-06-30", 0, "")), "3 2 1");
}

TEST_F(BillsTest, ASearchMatchesNumberNameOrPhoneWithinThePeriodAndOutlet) {
    // The second outlet's id is known only at run time, so the table below uses this variable. The
    // six bills that follow get ids 1 to 6.
    const auto branch = add_branch();
    add({.number = "S1/2627/00001", .date = "2026-06-14", .name = "Meera Traders", .phone = "9820012345"});
    add({.number = "S1/2627/00002", .date = "2026-06-15", .name = "Ravi"});
    add({.outlet_id = branch, .number = "S2/2627/00001", .date = "2026-06-15", .phone = "98205 77777"});
    // Same name and phone as bill 1 but another kind, so a search by name has to find both.
    add({.kind = "return",
         .number = "R1/2627/00001",
         .date = "2026-06-16",
         .name = "Meera Traders",
         .phone = "9820012345"});
    add({.number = "S1/2627/00003", .date = "2026-06-16", .name = "100% Cotton", .status = "cancelled"});
    add({.number = "S1/2627/00004", .date = "2026-06-17", .name = "Sunita", .phone = "9000050001"});

    // Outlet 0 stands for all outlets, while an unknown one such as 9 finds nothing. The text is
    // trimmed, a wide U+3000 space included, and matched without regard to case. Dates are not
    // searched: "5" skips bill 2, although its date ends in 5. For "5_", bill 3 matches with the
    // space after the 5 in its phone and bill 6 with the 0 after its 5.
    const struct {
        const char* from;
        const char* to;
        std::int64_t outlet_id;
        const char* text;
        const char* ids;
    } cases[] = {
        // Sales and returns, final and cancelled, newest first.
        {"2026-06-01", "2026-06-30", 0, "", "6 5 4 3 2 1"},
        // Both ends of the period count.
        {"2026-06-15", "2026-06-16", 0, "", "5 4 3 2"},
        {"2026-06-16", "2026-06-15", 0, "", ""},
        {"2026-06-15", "2026-06-16", 1, "", "5 4 2"},
        {"2026-06-15", "2026-06-16", branch, "", "3"},
        {"2026-06-01", "2026-06-30", 9, "", ""},
        {"2026-06-01", "2026-06-30", 0, "meera", "4 1"},
        {"2026-06-01", "2026-06-30", 0, " \tMEERA\u3000", "4 1"},
        {"2026-06-01", "2026-06-30", 0, "s2/", "3"},
        {"2026-06-01", "2026-06-30", 0, "00001", "4 3 1"},
        {"2026-06-01", "2026-06-30", 0, "77777", "3"},
        // "_" is any one character: a 5 with something after it, which
        // Meera's number ending in 5 does not have.
        {"2026-06-01", "2026-06-30", 0, "5_", "6 3"},
        {"2026-06-01", "2026-06-30", 0, "5", "6 4 3 1"},
        // "%" is any run of characters, so it finds more than "100%".
        {"2026-06-01", "2026-06-30", 0, "0%", "6 5 4 3 2 1"},
        {"2026-06-01", "2026-06-30", 0, "nobody", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(bills(shop, c.from, c.to, c.outlet_id, c.text)), c.ids)
            << c.from << " " << c.to << " " << c.outlet_id << " '" << c.text << "'";
}

TEST_F(BillsTest, ASearchAnswersWholeBillsTheNewestFiveHundred) {
    meera_sale();
    soap_returns();
    // The prefix occurs in the numbers of both returns but not in the sale's, though the sale lies
    // within the period.
    auto found = must(bills(shop, "2026-06-15", "2026-06-16", 0, "R1/"));
    ASSERT_EQ(found.size(), 2u);
    // A search result must equal the same bill loaded by id, with its lines, payments and credit
    // and not just the header.
    EXPECT_EQ(found[0], must(load_bill(shop, 3)));
    EXPECT_EQ(found[1], must(load_bill(shop, 2)));

    // The recursion adds a row while the previous i is below 600, so it ends at exactly 600 rows.
    // They share one date, a year after the other bills, which keeps those out of the search.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<600) "
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,"
        "sgst,igst,cess,round_off,total) SELECT 'sale',1,'1',printf('S1/2728/%05d',i),'2728',i,'2027-05-01',"
        "'Asha','intra_state',0,0,0,0,0,0,0,0,100*i FROM n");
    auto many = must(bills(shop, "2027-05-01", "2027-05-01", 0, ""));
    // Stops the test on a wrong size, since front() and back() are undefined on an empty vector.
    ASSERT_EQ(many.size(), 500u);
    EXPECT_EQ(many.front().number, "S1/2728/00600");
    // 600 down to 101 is 500 bills; the oldest 100 are left out.
    EXPECT_EQ(many.back().number, "S1/2728/00101");
    // Ids fall by exactly one from bill to bill, so none is skipped or repeated. With equal dates,
    // the date alone could not give this order.
    for (std::size_t i = 1; i < many.size(); ++i) EXPECT_EQ(many[i].id, many[i - 1].id - 1);
}

TEST_F(BillsTest, ABillIsFoundByItsExactNumberTheNewestFirst) {
    // Two outlets that print the same prefix both have a seventh bill.
    const auto branch = add_branch();
    // Both have the same number and date, so the later insert, "Second", is the one the look-up
    // must choose.
    add({.number = "S1/2627/00007", .date = "2026-06-15", .name = "First"});
    add({.outlet_id = branch, .number = "S1/2627/00007", .date = "2026-06-15", .name = "Second"});
    add({.number = "S1/2627/00008", .date = "2026-06-15", .name = "Other"});

    // Unlike the search, this look-up is exact: case counts, "_" stands for itself, and a number
    // cut short finds nothing. Spaces, tabs and newlines around it are dropped first, which the
    // error texts show too, so a blank number leaves nothing after "bill ".
    const struct {
        const char* number;
        const char* answer;
    } cases[] = {
        {"S1/2627/00007", "Second"},
        {" \tS1/2627/00007\n", "Second"},
        {"S1/2627/00008", "Other"},
        {"s1/2627/00007", "not found: bill s1/2627/00007"},
        {"  S1/2627/0000_ ", "not found: bill S1/2627/0000_"},
        {"S1/2627/0000", "not found: bill S1/2627/0000"},
        {"   ", "not found: bill "},
    };
    for (const auto& c : cases) {
        auto found = bill_by_number(shop, c.number);
        EXPECT_EQ(found ? found->customer_name : found.error().text(), c.answer) << "'" << c.number << "'";
    }
}

TEST_F(BillsTest, AStoreCreditIsWorthWhatIsLeftWhileItsReturnIsFinal) {
    // The sale is bill 1 and the five returns become bills 2 to 6, the bill_id values used in the
    // credits below.
    add({.number = "S1/2627/00001", .date = "2026-06-14"});
    for (int i = 1; i <= 5; ++i)
        add({.kind = "return", .number = fmt::format("R1/2627/0000{}", i), .date = "2026-06-15"});
    // Row has no field for the original bill, so all the returns are linked to the sale in one
    // step.
    exec("UPDATE bills SET original_bill_id=1 WHERE kind='return'");
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // What is left is amount minus used: 5000-1500=3500 and 1000-1200=-200. In the last row, the
    // largest 64-bit integer minus -1 is one more than the type can hold, so an error is expected
    // instead of a wrapped number.
    exec(
        fmt::format("INSERT INTO store_credits(code,bill_id,amount,used) VALUES('R1/2627/00001',2,5000,1500),"
                    "('R1/2627/00002',3,2000,2000),('R1/2627/00003',4,1000,1200),('R1/2627/00004',5,3000,0),"
                    "('R1/2627/00005',6,{},-1)",
                    kMax));
    // The return of the fourth credit was cancelled after the fact.
    exec("UPDATE bills SET status='cancelled' WHERE number='R1/2627/00004'");

    const struct {
        const char* code;
        const char* answer;
    } cases[] = {
        {"R1/2627/00001", "3500"},
        {"  R1/2627/00001\t", "3500"},
        {"R1/2627/00002", "0"},
        // Used beyond its amount: shown as it stands, not as 0.
        {"R1/2627/00003", "-200"},
        {"R1/2627/00004", "not found: store credit R1/2627/00004"},
        {"r1/2627/00001", "not found: store credit r1/2627/00001"},
        {" X ", "not found: store credit X"},
        {"R1/2627/00005", "amount is too large"},
    };
    for (const auto& c : cases) {
        auto left = store_credit_left(shop, c.code);
        EXPECT_EQ(left ? std::to_string(*left) : left.error().text(), c.answer) << "'" << c.code << "'";
    }
}

// A file made before bills had their number index gets it when put into
// use; the look-up by number then reads the index, never the whole table.
TEST_F(BillsTest, AnOlderFileGetsItsBillNumberIndexWhenPutIntoUse) {
    // Asks SQLite's own schema table, so the answer is 1 or 0 whatever the bills hold.
    auto has_index = [&] { return int_of("SELECT COUNT(*) FROM sqlite_master WHERE name='bills_number'"); };
    // A new shop already has the index; otherwise dropping it would not imitate an older file.
    ASSERT_EQ(has_index(), 1);
    exec("DROP INDEX bills_number");
    ASSERT_TRUE(start_using(shop));
    EXPECT_EQ(has_index(), 1);
    // SQLite raises schema_version with each schema change. An equal number after the second
    // start_using shows that it left the schema alone, not merely that the index is there.
    const auto changes = int_of("PRAGMA schema_version");
    ASSERT_TRUE(start_using(shop));
    EXPECT_EQ(int_of("PRAGMA schema_version"), changes);

    // Index entries with the same number are ordered by row id, so SQLite can walk them backwards
    // for the newest bill and needs no sort. The plan checked is that of the statement written
    // here; bill_by_number itself is not run.
    auto st = must(shop.db.prepare("EXPLAIN QUERY PLAN SELECT id FROM bills WHERE number=?1 ORDER BY id DESC LIMIT 1"));
    std::string plan;
    while (must(st.step())) plan += must(st.text(3)) + "; ";
    // Column 3 of the plan holds its readable description. The searched text starts at "INDEX", so
    // it matches whether or not SQLite calls the index a covering one.
    EXPECT_NE(plan.find("INDEX bills_number (number=?)"), std::string::npos) << plan;
    // A temporary B-tree in the plan would mean that the matches are sorted after being read.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

}  // namespace
}  // namespace zpos
