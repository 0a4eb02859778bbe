/*
 * Runs the saving and numbering of sales against a real shop file and checks both the answer and
 * the rows left behind. A test states its sale as JSON, which `draft` parses and completes with
 * the fixture's date and outlet; the bill that comes back is then compared with SQL read from the
 * same file. For a refusal, `rows` is taken before and after, and the two must be equal. Money is
 * in paise and quantities in thousandths, so 2200 is 22.00 and 1000 is one piece. The last tests
 * open a second connection to the file, so that two sales meet at the write lock.
 */
#include "billing/finalise.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "billing/quote.h"
#include "items/stock.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"
#include "shop/two_counters_fixture.h"

namespace zpos {
namespace {

using test::must;

// With the year starting in April this date falls in "2526", the label that the expected numbers
// and `store_credit` spell out. A change of date has to keep to that year.
constexpr const char* kDay = "2025-05-10";

// A shop in Maharashtra with its day open at counter 1 of the main outlet
// (1, prefix S1/):
//   1 Soap   pcs, 2100 excl. 5 %, cost 1500; 5 in stock
//   2 Repair job, a service, 50000 excl. 18 %
//   3 Pill   strip, needs a prescription, 1000, no tax; 100 in stock
// Customers: Ravi (1, state 27, credit limit 10000, owes 7000, 40 points),
// Kiran (2, no limit, owes nothing, no points).
class FinaliseTest : public test::ShopTest {
protected:
    // The order matters: stock moves need their items, the points need the saved customer, and the
    // day is opened last. The figures sit just at the edges the tests probe, such as 3000 of
    // credit still free (10000 less 7000), so changing one shifts several expected values.
    FinaliseTest() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,cess_bp,price_includes_tax,price,mrp,cost,"
            "track_batches,rx_required,warranty_months,is_service) VALUES"
            "(1,'SOAP','Soap','3401','pcs',0,500,0,0,2100,0,1500,0,0,0,0),"
            "(2,'FIX','Repair','9987','job',0,1800,0,0,50000,0,0,0,0,0,1),"
            "(3,'PILL','Pill','3004','strip',0,0,0,1,1000,0,0,0,1,0,0)");
        // 5000 is 5 pieces in thousandths, each costing 1500. The move is dated months before the
        // day under test. The repair job gets no such move, being a service.
        EXPECT_TRUE(
            write_stock_move(shop, 1, 1, std::nullopt, std::nullopt, 5000, 1500, "adjust", 0, "2025-01-01", ""));
        EXPECT_TRUE(write_stock_move(shop, 1, 3, std::nullopt, std::nullopt, 100000, 0, "adjust", 0, "2025-01-01", ""));
        Customer r;
        r.name = "Ravi";
        r.phone = "98200 11111";
        r.state_code = "27";
        r.credit_limit = 10000;
        r.active = true;
        r.opening_due = 7000;
        ravi = must(save_customer(shop, r));
        Customer k;
        k.name = "Kiran";
        k.active = true;
        kiran = must(save_customer(shop, k));
        // Sets the balance outright, so that the tests can count from exactly 40 points.
        exec(fmt::format("UPDATE customers SET points=40 WHERE id={}", ravi));
        day = must(open_day(shop, 1, "1", kDay, 0));
    }

    // ASSERT_TRUE returns from the function it stands in and so needs a void one; it could not be
    // written in the constructor itself. A failure ends this helper but not the test that called
    // it, which goes on with its next line.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    // A line is an array: the item comes first, the quantity fifth, a typed price sixth (null or
    // left out keeps the list price) and the serial ninth.
    Draft draft(std::string_view json) {
        auto d = parse_draft_json(json);
        // The helper answers a value, so ASSERT cannot be used here; throwing ends the test and
        // shows which JSON did not parse.
        if (!d) throw std::runtime_error(d.error().text() + " in " + std::string(json));
        // Filling the date here keeps `finalise_bill` from asking for today's, so the expected
        // numbers do not depend on when the tests run. A date given in the JSON stays.
        if (d->date.empty()) d->date = kDay;
        if (d->outlet_id == 0) d->outlet_id = 1;
        return *d;
    }

    // Everything a sale writes, counted.
    std::string rows() {
        // Joining NULL with || makes the whole text NULL, and SUM over no rows is NULL, hence the
        // COALESCE for store credits, of which there may be none. The points need none because the
        // fixture always has customers. A change inside a row shows only in `used` and `points`;
        // elsewhere just the number of rows is seen.
        return text_of(
            "SELECT (SELECT COUNT(*) FROM bills)||' bills '||(SELECT COUNT(*) FROM bill_lines)||' lines '||"
            "(SELECT COUNT(*) FROM payments)||' payments '||(SELECT COUNT(*) FROM stock_moves)||' moves '||"
            "(SELECT COUNT(*) FROM customer_txns)||' txns '||(SELECT COUNT(*) FROM audit_log)||' audit '||"
            "(SELECT COALESCE(SUM(used),0) FROM store_credits)||' used '||(SELECT SUM(points) FROM customers)||"
            "' points'");
    }

    std::string payments_of(std::int64_t bill) {
        // The inner query sets the order in which the rows are joined. Each row ends with its
        // reference, so one without a reference leaves a trailing space: "cash 2200 ".
        return text_of(
            fmt::format("SELECT COALESCE(group_concat(mode||' '||amount||' '||reference, ', '),'') FROM "
                        "(SELECT * FROM payments WHERE bill_id={} ORDER BY id)",
                        bill));
    }

    // A store credit of `amount` issued by a return at the main outlet.
    void store_credit(std::string_view code, std::int64_t amount, std::int64_t used = 0) {
        // The return is inserted first because the store credit carries its bill id. Its seq is
        // the number of bills plus one, and its kind is 'return', so it takes no number from the
        // sale series. It does count as a bill in `rows` and in any plain count of the table.
        exec(fmt::format(
            "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,"
            "cgst,sgst,igst,cess,round_off,total) VALUES('return',1,'1','{0}','2526',{1},'{2}','Asha',"
            "'intra_state',0,0,0,0,0,0,0,0,{3})",
            code, int_of("SELECT COUNT(*) FROM bills") + 1, kDay, amount));
        // MAX(id) is the return just inserted, so nothing may add a bill between the two
        // statements.
        exec(fmt::format("INSERT INTO store_credits(code,bill_id,amount,used) VALUES('{}',{},{},{})", code,
                         int_of("SELECT MAX(id) FROM bills"), amount, used));
    }

    std::int64_t ravi = 0;
    std::int64_t kiran = 0;
    // The session id of the day open at counter 1; a sale there must carry it as its `session_id`.
    std::int64_t day = 0;
};

TEST_F(FinaliseTest, ASaleIsWrittenWhole) {
    // Soap 2 × 2100 + 5 % = 4410, Repair 50000 + 18 % = 59000: 63410, rounded
    // to 63400. Points earn 1 a rupee, worth 100 paise each.
    auto s = must(load_settings(shop));
    s.points_per_100 = 100;
    ASSERT_TRUE(save_settings(shop, s));
    // The spaces around the counter, note, serial and credit reference are there to be trimmed.
    // The four payments cover a customer's account, points, cash with change and a zero amount.
    const auto bill = must(finalise_bill(
        shop,
        draft(fmt::format(R"({{"counter":" 1 ","customer_id":{},"note":" thanks ","lines":[[1,null,null,"",2000],)"
                          R"([2,null,null,"",1000,null,0,0," SN1 "]],"payments":[["credit",3000," udhaar "],)"
                          R"(["points",500,""],["cash",70000,""],["upi",0,"x"]]}})",
                          ravi))));
    // Gross is 4200 + 50000. Tax is 210 + 9000 = 9210, halved into 4605 and 4605 because buyer and
    // shop are in one state. Change is 70000 - 59900 = 10100, and cost is two soaps at 1500, the
    // service adding none. Points earned are those for 63400 less the 500 paid in points, 62900
    // paise or 629 rupees; the 500 uses up 5 points.
    EXPECT_EQ(fmt::format("{} {} {} s{} {} {} | {} {} {} {} {} {} | {} {} {} | {} {} | {}", bill.number, bill.fy,
                          bill.counter, int{bill.session_id == day}, bill.customer_name, bill.customer_phone,
                          bill.gross, bill.taxable, bill.cgst, bill.sgst, bill.round_off, bill.total, bill.tendered,
                          bill.change_due, bill.cost, bill.points_earned, bill.points_used, bill.note),
              "S1/2526/00001 2526 1 s1 Ravi 9820011111 | 54200 54200 4605 4605 -10 63400 | 70000 10100 3000 | 629 5 "
              "| thanks");
    EXPECT_EQ(int_of(fmt::format("SELECT seq FROM bills WHERE id={}", bill.id)), 1);
    ASSERT_EQ(bill.lines.size(), 2u);
    // Each line holds the cost of one unit, 1500, while the bill above holds the cost of the whole
    // quantity, 3000.
    EXPECT_EQ(text_of(fmt::format("SELECT group_concat(line_no||' '||item_id||' '||qty||' '||total||' '||cost||' '||"
                                  "serial, ', ') FROM (SELECT * FROM bill_lines WHERE bill_id={} ORDER BY line_no)",
                                  bill.id)),
              "1 1 2000 4410 1500 , 2 2 1000 59000 0 SN1");
    // The cash kept is what is left after credit and points: 63400 - 3500;
    // the payment of 0 leaves no row.
    EXPECT_EQ(payments_of(bill.id), "credit 3000 udhaar, points 500 , cash 59900 ");
    // The service moves no stock.
    EXPECT_EQ(text_of(fmt::format("SELECT group_concat(item_id||' '||qty||' '||cost||' '||kind||' '||date) FROM "
                                  "stock_moves WHERE ref_id={} AND kind='sale'",
                                  bill.id)),
              "1 -2000 1500 sale 2025-05-10");
    EXPECT_EQ(must(stock_on_hand(shop, 1, std::nullopt, 1)), 3000);
    EXPECT_EQ(text_of(fmt::format("SELECT group_concat(date||' '||kind||' '||amount||' '||mode||' '||ref_id||' '||"
                                  "(session_id={})||' '||note) FROM customer_txns WHERE kind='sale'",
                                  day)),
              fmt::format("2025-05-10 sale 3000 credit {} 1 Bill S1/2526/00001", bill.id));
    EXPECT_EQ(must(customer(shop, ravi)).points, 40 + 629 - 5);
    // 7000 owed plus 3000 on this bill reaches the limit of 10000 exactly, which passes because
    // only going above it is refused.
    EXPECT_EQ(must(customer(shop, ravi)).due, 10000);
    EXPECT_EQ(bill.customer_due_after, 10000);
    // Only the newest row is read, since setting up the shop may have left audit rows of its own.
    EXPECT_EQ(
        text_of("SELECT action||' '||entity||' '||entity_id||' '||detail FROM audit_log ORDER BY id DESC LIMIT 1"),
        fmt::format("create bill {} S1/2526/00001 total 63400", bill.id));
    // The answer is the bill as it loads.
    EXPECT_EQ(bill, must(load_bill(shop, bill.id)));
}

TEST_F(FinaliseTest, CashIsKeptAsTheQuoteSplitsIt) {
    // Soap 1 = 2205, rounded to 2200.
    const struct {
        const char* payments;
        // As `payments_of` writes them, trailing spaces included.
        const char* rows;
        std::int64_t tendered, change;
    } cases[] = {
        {"[]", "cash 2200 ", 2200, 0},
        {R"([["cash",20000,""]])", "cash 2200 ", 20000, 17800},
        {R"([["card",1000," 1234 "],["cash",5000,""]])", "card 1000 1234, cash 1200 ", 5000, 3800},
        // Several cash rows keep together no more than the cash kept.
        {R"([["cash",1500,""],["cash",1500,""]])", "cash 1500 , cash 700 ", 3000, 800},
        {R"([["cash",3000,""],["cash",1000,""]])", "cash 2200 ", 4000, 1800},
    };
    // The cash to keep is handed out row by row. For 1500 and 1500 the first row takes 1500 of the
    // 2200 and the second the remaining 700; for 3000 and 1000 the first takes all 2200, and the
    // second comes to 0 and gets no row. With no payments at all, one cash payment of the quoted
    // total is added. The five sales use up the five soaps in stock.
    for (const auto& c : cases) {
        const auto bill = must(finalise_bill(
            shop, draft(fmt::format(R"({{"lines":[[1,null,null,"",1000]],"payments":{}}})", c.payments))));
        EXPECT_EQ(payments_of(bill.id), c.rows) << c.payments;
        EXPECT_EQ(bill.tendered, c.tendered) << c.payments;
        EXPECT_EQ(bill.change_due, c.change) << c.payments;
        EXPECT_EQ(bill.total, 2200) << c.payments;
    }
}

// The cases follow the order of the checks in `finalise_bill`, so a new check belongs at its own
// place in the list. Item 9 does not exist: a draft that names it and is still refused for its
// counter or outlet shows that this check comes before pricing.
TEST_F(FinaliseTest, EachRefusalInItsOrderWritesNothing) {
    const auto cashier = add_user("Meena", Role::Cashier);
    add_user("Vikram", Role::Manager);
    const auto branch = add_branch();
    // This cashier belongs to the branch, while `draft` puts a bill at outlet 1 unless told
    // otherwise, which is what gets hers refused.
    add_user("Tara", Role::Cashier, "1234", branch);
    // Basis points: 1250 is 12.5 %. The check multiplies instead of dividing, so nothing is
    // rounded: 1313 × 10000 is above 10500 × 1250 = 13125000, and 1312 × 10000 is not.
    exec(fmt::format("UPDATE users SET max_discount_bp=1250 WHERE id={}", cashier));
    exec("UPDATE users SET max_discount_bp=0 WHERE name='Vikram'");
    // 1000 less 400 used leaves 600, so the payment of 601 below is one paisa too many.
    store_credit("R1/2526/00001", 1000, 400);
    const std::string soap = R"([1,null,null,"",1000])";
    const struct {
        const char* user;
        std::string draft;
        std::string refusal;
    } cases[] = {
        {"Asha", R"({"payments":[["cash",100,""]]})", "the bill has no items"},
        {"Asha", R"({"counter":"2","lines":[[9,null,null,"",0]]})", "open the day at this counter first (Day → Open)"},
        {"Tara", R"({"lines":[[9,null,null,"",0]]})", "Tara can only bill at their own outlet"},
        {"Asha", R"({"lines":[[1,null,null,"",0]]})", "line 1: quantity must be more than zero"},
        {"Asha", fmt::format(R"({{"lines":[{}],"payments":[["card",1000,""]]}})", soap), "12.00 is still to be paid"},
        {"Asha", fmt::format(R"({{"lines":[{}],"payments":[["card",2000,""],["upi",1000,""]]}})", soap),
         "card, UPI and other payments are more than the bill; only cash can give change"},
        {"Meena", fmt::format(R"({{"lines":[[1,null,null,"",1000,2000],[3,null,null,"",1000,900]]}})"),
         "Meena cannot change prices; ask a manager"},
        // Gross 10500: 12.5 % is 1312.5, so 1313 is above it.
        {"Meena", R"({"lines":[[1,null,null,"",5000]],"bill_discount":1313})",
         "discount is above Meena's limit of 12.5%"},
        {"Vikram", R"({"lines":[[1,null,null,"",5000,3000]],"bill_discount":1})",
         "discount is above Vikram's limit of 0%"},
        {"Asha", R"({"lines":[[3,null,null,"",1000]],"rx_ref":"  "})",
         "this bill has a prescription medicine: enter the doctor / prescription reference"},
        {"Asha", fmt::format(R"({{"customer_gstin":" 27abc ","lines":[{}]}})", soap), "'27ABC' is not a valid GSTIN"},
        {"Asha", fmt::format(R"({{"lines":[{}],"payments":[["voucher",100," R9 "],["cash",2100,""]]}})", soap),
         "store credit 'R9' not found"},
        {"Asha", fmt::format(R"({{"lines":[{}],"payments":[["voucher",601,"R1/2526/00001"],["cash",2100,""]]}})", soap),
         "store credit R1/2526/00001 has only 600 left"},
        {"Asha", fmt::format(R"({{"lines":[{}],"payments":[["credit",100,""],["cash",2100,""]]}})", soap),
         "choose a customer for a credit (udhaar) bill"},
        {"Asha",
         fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":[["credit",3001,""],)"
                     R"(["cash",2000,""]]}})",
                     ravi),
         "Ravi would go over the credit limit (owes 7000, limit 10000)"},
        {"Asha", fmt::format(R"({{"lines":[{}],"payments":[["points",100,""],["cash",2100,""]]}})", soap),
         "choose a customer to use points"},
        {"Asha",
         fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":[["points",4100,""],)"
                     R"(["cash",300,""]]}})",
                     ravi),
         "Ravi has only 40 points"},
    };
    // Taken after the users, branch and store credit exist, because making them writes rows too.
    // The comparison also relies on `login` adding no audit row.
    const auto before = rows();
    for (const auto& c : cases) {
        login(c.user);
        auto saved = finalise_bill(shop, draft(c.draft));
        ASSERT_FALSE(saved) << c.draft;
        // The texts carry worked figures. 1000 by card against 2200 leaves "12.00"; 3001 on credit
        // makes 7000 owed into 10001; and 4100 in points needs 41 of them where the customer has
        // 40. They also show trimmed input, as in 'R9' and '27ABC'.
        EXPECT_EQ(saved.error().text(), c.refusal) << c.draft;
        EXPECT_EQ(rows(), before) << c.draft;
    }
    // A draft at fault twice gets the earlier refusal.
    const struct {
        const char* user;
        std::string draft;
        std::string refusal;
    } pairs[] = {
        {"Tara", R"({"counter":"2","lines":[[9,null,null,"",0]]})", "open the day at this counter first (Day → Open)"},
        {"Meena", R"({"lines":[[1,null,null,"",1000,2000]],"payments":[["card",1000,""]]})",
         "11.00 is still to be paid"},
        {"Meena", R"({"lines":[[3,null,null,"",1000,900]]})", "Meena cannot change prices; ask a manager"},
        {"Asha", R"({"customer_gstin":"x","lines":[[3,null,null,"",1000]]})",
         "this bill has a prescription medicine: enter the doctor / prescription reference"},
        {"Asha", R"({"customer_gstin":"x","lines":[[1,null,null,"",1000]],"payments":[["voucher",2200,"R9"]]})",
         "'X' is not a valid GSTIN"},
    };
    // Each draft breaks two rules and so fixes which of them speaks first. In the second, soap at
    // the typed 2000 comes to 2100 with tax, so 1000 by card leaves 11.00 to pay, and that is said
    // before the cashier's price is looked at.
    for (const auto& c : pairs) {
        login(c.user);
        auto saved = finalise_bill(shop, draft(c.draft));
        ASSERT_FALSE(saved) << c.draft;
        EXPECT_EQ(saved.error().text(), c.refusal) << c.draft;
        EXPECT_EQ(rows(), before) << c.draft;
    }
    // Each passes just inside its limit: the manager's typed price, the
    // cashier's 12.5 %, the credit limit reached exactly, the owner's
    // discount whatever her limit.
    const struct {
        const char* user;
        std::string draft;
    } passes[] = {
        {"Vikram", R"({"lines":[[1,null,null,"",1000,2000]]})"},
        {"Meena", R"({"lines":[[1,null,null,"",5000]],"bill_discount":1312})"},
        {"Asha", fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":[["credit",3000,""],)"
                             R"(["cash",2000,""]]}})",
                             ravi)},
        {"Asha", R"({"lines":[[1,null,null,"",1000]],"bill_discount":2000})"},
        {"Asha", R"({"lines":[[3,null,null,"",1000]],"rx_ref":" Dr Rao "})"},
    };
    // These sales are really written, so they run after all comparisons with `before`. They sell 9
    // soaps against 5 in stock and pass only while the settings let stock go below zero. The
    // credit sale takes the customer to the limit, so no further credit sale would pass after it.
    for (const auto& p : passes) {
        login(p.user);
        auto saved = finalise_bill(shop, draft(p.draft));
        // The streamed text is evaluated only when the check fails, so `error()` is not called on
        // a saved bill.
        EXPECT_TRUE(saved) << p.draft << ": " << saved.error().text();
    }
}

TEST_F(FinaliseTest, WalkInDetailsAreTrimmedAndTheGstinUpperCased) {
    // With no customer id the bill takes the typed details. The GSTIN is trimmed and upper-cased
    // before it is checked, so the form that was checked is the form that is saved. The blank
    // prescription reference does no harm, as soap needs none.
    const auto bill = must(finalise_bill(
        shop, draft(R"({"customer_name":" Guest ","customer_phone":" 99 ","customer_gstin":" 27aapfu0939f1zv ",)"
                    R"("rx_ref":" ","lines":[[1,null,null,"",1000]]})")));
    EXPECT_EQ(fmt::format("{}|{}|{}|{}", bill.customer_name, bill.customer_phone, bill.customer_gstin,
                          bill.customer_id.has_value()),
              "Guest|99|27AAPFU0939F1ZV|false");
}

TEST_F(FinaliseTest, BillsAreNumberedPerFinancialYear) {
    const struct {
        const char* date;
        // The month in which the financial year starts; 0 and 1 both mean the calendar year.
        std::uint32_t start;
        const char* label;
    } labels[] = {
        {"2025-06-15", 4, "2526"}, {"2026-02-10", 4, "2526"}, {"2099-05-01", 4, "9900"}, {"2000-01-15", 4, "9900"},
        {"2026-03-31", 4, "2526"}, {"2026-04-01", 4, "2627"}, {"2026-06-30", 7, "2526"}, {"2026-07-01", 7, "2627"},
        {"2026-03-05", 1, "2026"}, {"2026-03-05", 0, "2026"}, {"0999-12-31", 1, "999"},
    };
    // February 2026 lies before April, so its year began in 2025: "2526". Only two digits of each
    // year are kept, so 2099 and 1999 both give "9900". A calendar year is printed as a number,
    // which turns "0999" into "999".
    for (const auto& l : labels) EXPECT_EQ(fy_label(l.date, l.start), l.label) << l.date << " " << l.start;

    const std::string soap = R"("lines":[[1,null,null,"",1000]])";
    // Saves a real sale at each call, so every call moves its series on and the order of the
    // checks below matters.
    auto number = [&](const char* date) {
        return must(finalise_bill(shop, draft(fmt::format(R"({{"date":"{}",{}}})", date, soap)))).number;
    };
    EXPECT_EQ(number("2026-03-31"), "S1/2526/00001");
    // Numbers follow the order of saving, not the dates: the bill dated a day earlier comes
    // second. The year is taken from the bill's date, not from the day open at the counter.
    EXPECT_EQ(number("2026-03-30"), "S1/2526/00002");
    EXPECT_EQ(number("2026-04-01"), "S1/2627/00001");
    // Cancelled bills keep their numbers, and past 99999 the number grows.
    exec("UPDATE bills SET status='cancelled', seq=99999 WHERE number='S1/2627/00001'");
    // The next number is the highest seq plus one whatever the bill's status, so a cancelled
    // number is not given out again. Five digits are a minimum width, so 100000 is printed whole.
    EXPECT_EQ(number("2026-04-02"), "S1/2627/100000");
    // The highest is found among integers; compared as text, "99999" would beat "100000" and the
    // same number would come up twice.
    EXPECT_EQ(number("2026-04-02"), "S1/2627/100001");
    // The return series and other outlets count on their own.
    EXPECT_EQ(must(next_bill_number(shop, 1, "return", "2026-04-02")).number, "R1/2627/00001");
    const auto branch = add_branch();
    // `next_bill_number` only reads, so asking takes no number; one is used up when a bill is
    // saved with it.
    EXPECT_EQ(must(next_bill_number(shop, branch, "sale", "2026-04-02")),
              (BillNumber{.number = "S2/2627/00001", .fy = "2627", .seq = 1}));
    // The outlet is looked up before any bills are counted; otherwise an unknown outlet would
    // simply get number 1.
    auto missing = next_bill_number(shop, 99, "sale", "2026-04-02");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: outlet 99");
}

TEST_F(FinaliseTest, TheCalendarYearNumbersInFull) {
    auto s = must(load_settings(shop));
    s.country = "AE";
    s.tax_id = "";
    auto saved = save_settings(shop, s);
    ASSERT_TRUE(saved) << saved.error().text();
    // Makes sure of the premise: with a start month of 1 the label is the full year, "2026",
    // instead of a pair such as "2526".
    ASSERT_EQ(country_profile(must(load_settings(shop))).fy_start_month, 1u);
    EXPECT_EQ(must(next_bill_number(shop, 1, "sale", "2026-03-05")).number, "S1/2026/00001");
}

// Two voucher payments on one store credit, or two credit payments, are
// checked together: each alone fits, both together do not.
TEST_F(FinaliseTest, PaymentsAgainstOneCreditAreCheckedTogether) {
    // Two payments of 600 each fit into 1000, but their sum of 1200 does not. The second reference
    // has spaces around it, so the sum is right only if payments are gathered under the trimmed
    // code.
    store_credit("R1/2526/00001", 1000);
    const auto before = rows();
    const struct {
        std::string draft;
        std::string refusal;
    } cases[] = {
        {R"({"lines":[[1,null,null,"",1000]],"payments":[["voucher",600,"R1/2526/00001"],)"
         R"(["voucher",600," R1/2526/00001 "],["cash",1000,""]]})",
         "store credit R1/2526/00001 has only 1000 left"},
        {fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",2000]],"payments":[["credit",2000,""],)"
                     R"(["credit",2000,""],["cash",1000,""]]}})",
                     ravi),
         "Ravi would go over the credit limit (owes 7000, limit 10000)"},
    };
    for (const auto& c : cases) {
        auto saved = finalise_bill(shop, draft(c.draft));
        ASSERT_FALSE(saved) << c.draft;
        // The amount in the message is what the file held before this bill, 1000, not what the
        // draft's first payment would leave. In the same way the customer owes 7000, although the
        // refusal comes from 7000 + 4000.
        EXPECT_EQ(saved.error().text(), c.refusal);
        EXPECT_EQ(rows(), before);
    }
    // Within the credit they pass, and it is spent once for each.
    const auto bill = must(
        finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]],"payments":[["voucher",600,"R1/2526/00001"],)"
                                  R"(["voucher",400," R1/2526/00001 "],["cash",1200,""]]})")));
    EXPECT_EQ(payments_of(bill.id), "voucher 600 R1/2526/00001, voucher 400 R1/2526/00001, cash 1200 ");
    // 600 and 400 are added by two updates and use the credit up exactly, which is allowed.
    EXPECT_EQ(int_of("SELECT used FROM store_credits"), 1000);
}

// Whatever fails before the commit leaves no bill behind, and after the
// commit nothing is left that can fail.
TEST_F(FinaliseTest, AFailedAuditRowLeavesNoBill) {
    // The audit row is the last thing written before the commit, so by then the bill, its line,
    // payment and stock move are all in place. ABORT undoes only the failing statement; the other
    // rows go because the transaction ends without a commit. The WHEN clause leaves audit rows of
    // other kinds alone.
    exec(
        "CREATE TRIGGER no_bill_audit BEFORE INSERT ON audit_log WHEN NEW.entity='bill' "
        "BEGIN SELECT RAISE(ABORT,'audit refused'); END");
    const auto before = rows();
    auto saved = finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]]})"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "database error: audit refused");
    EXPECT_EQ(rows(), before);
}

TEST_F(FinaliseTest, ADayWhoseCashWouldPassSixtyFourBitsIsRefused) {
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    // Leaves room for 4000 more in the till, so the cash bill of 4400 goes 400 past the top. The
    // card bill of the same size passes, but not by the short cut: that allows for any payment
    // being cash, finds the bound broken and leaves the answer to the summary.
    exec(fmt::format("UPDATE sessions SET opening_cash={} WHERE id={}", top - 4000, day));
    const auto before = rows();
    auto saved = finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",2000]]})"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "amount is too large");
    EXPECT_EQ(rows(), before);
    // Paid by card the till's cash does not change.
    EXPECT_TRUE(finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",2000]],"payments":[["card",4400,""]]})")));
    EXPECT_TRUE(day_summary(shop, day));
}

// A sale made in a day whose earlier bills hold amounts past what the day's
// figures can sum gets the day summary's own answer, whatever the short
// cut past the summary would have said.
TEST_F(FinaliseTest, ADayThatCannotBeSummedAnswersAsItsSummary) {
    const auto first = must(finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]]})")));
    // Only 1000 below the top, so adding the 2200 of the next sale overflows.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() - 1000;
    // Restores every column that a case may change, the payment mode included, so each case starts
    // from the same day.
    const auto undo = fmt::format(
        "UPDATE bills SET total={0},taxable={1} WHERE id={2}; UPDATE payments SET mode='cash',amount={0} WHERE "
        "bill_id={2}",
        first.total, first.taxable, first.id);
    const struct {
        std::string change;
        const char* payment;
        // Null means that the refusal must be the text `day_summary` itself gives.
        const char* refusal;
    } cases[] = {
        {fmt::format("UPDATE bills SET total={} WHERE id={}", big, first.id), "cash", "amount is too large"},
        {fmt::format("UPDATE payments SET amount={} WHERE bill_id={}", big, first.id), "cash", "amount is too large"},
        {fmt::format("UPDATE payments SET mode='card',amount={} WHERE bill_id={}", big, first.id), "card",
         "amount is too large"},
        {fmt::format("UPDATE bills SET taxable=1.5 WHERE id={}", first.id), "cash", nullptr},
        {fmt::format("UPDATE bills SET total='x' WHERE id={}", first.id), "cash", nullptr},
        {fmt::format("UPDATE payments SET mode=x'63617368' WHERE bill_id={}", first.id), "cash", nullptr},
    };
    for (const auto& c : cases) {
        // Each change puts a value outside what the short cut accepts, by its size or by its type
        // (a fraction, a text as total, a blob as mode), so the summary has to be made.
        exec(c.change);
        const auto before = rows();
        auto saved =
            finalise_bill(shop, draft(fmt::format(R"({{"lines":[[1,null,null,"",1000]],"payments":[["{}",{},""]]}})",
                                                  c.payment, first.total)));
        ASSERT_FALSE(saved) << c.change;
        if (c.refusal) {
            EXPECT_EQ(saved.error().text(), c.refusal) << c.change;
        } else {
            // An amount that is no whole number fails the summary with the
            // database's own complaint, and the sale with it.
            auto summary = day_summary(shop, day);
            // The refused sale has been rolled back, but the changed row is still there, so the
            // summary made alone fails for the same reason.
            ASSERT_FALSE(summary) << c.change;
            EXPECT_EQ(saved.error().text(), summary.error().text()) << c.change;
        }
        EXPECT_EQ(rows(), before) << c.change;
        exec(undo);
    }
    // Shows that the day itself was sound: with the last change undone, an ordinary sale goes
    // through.
    EXPECT_TRUE(finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]]})")));
}

// A sale's work does not grow with its day: what finalising reads is the
// same, counted in SQLite's own steps, after 3 bills and after 2,000.
TEST_F(FinaliseTest, ASaleDoesNotSumItsWholeDay) {
    // A thousand soaps in stock, so that neither sale runs short.
    exec("UPDATE stock_moves SET qty=1000000 WHERE item_id=1");
    auto steps_of_a_sale = [&](std::int64_t earlier) {
        // The bills are inserted directly, under a year label of their own, 'e', so the series
        // from which the measured sale takes its number stays short. Their amounts are small whole
        // numbers, as the short cut requires.
        exec(fmt::format(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{0}) "
            "INSERT INTO bills(kind,outlet_id,counter,session_id,number,fy,seq,date,user,tax_mode,gross,discount,"
            "taxable,cgst,sgst,igst,cess,round_off,total) SELECT 'sale',1,'1',{1},'E/'||({2}+i),'e',{2}+i,'{3}','Asha',"
            "'intra_state',2100,0,2100,52,53,0,0,0,2205 FROM n",
            earlier, day, int_of("SELECT COUNT(*) FROM bills"), kDay));
        // Gives a cash payment to each bill that has none yet, so it must come after the bills are
        // inserted.
        exec(
            "INSERT INTO payments(bill_id,mode,amount) SELECT id,'cash',total FROM bills WHERE id NOT IN "
            "(SELECT bill_id FROM payments)");
        std::int64_t steps = 0;
        // With an interval of 1 SQLite calls back at every step of its virtual machine, which
        // gives a count that does not depend on the speed of the computer.
        sqlite3_progress_handler(
            shop.db.raw(), 1,
            [](void* count) {
                ++*static_cast<std::int64_t*>(count);
                // Any other answer than 0 would interrupt the statement and fail the sale.
                return 0;
            },
            &steps);
        auto saved = finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]]})"));
        // The handler holds a pointer to `steps`, so it is taken off before that variable goes out
        // of scope.
        sqlite3_progress_handler(shop.db.raw(), 0, nullptr, nullptr);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error().text());
        return steps;
    };
    const auto few = steps_of_a_sale(3);
    const auto many = steps_of_a_sale(2000);
    // The second sale finds 2,004 bills: the 3, the first measured sale and 2,000 more. Their ids
    // times 2^38 stay far below 2^63, so the short cut answers. Summing the day would instead take
    // steps for every one of those bills.
    EXPECT_LT(many, few + few / 4) << few << " steps after 3 bills, " << many << " after 2,000";
}

// A file made before the day's bound had its indexes gets them when put
// into use, and keeps them without change after.
TEST_F(FinaliseTest, AnOlderFileGetsTheIndexesOfTheDaysBound) {
    auto count = [&] {
        return int_of("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('bills_outsized','payments_outsized')");
    };
    ASSERT_EQ(count(), 2);
    exec("DROP INDEX bills_outsized; DROP INDEX payments_outsized");
    ASSERT_TRUE(start_using(shop));
    EXPECT_EQ(count(), 2);
    // SQLite raises this number at each change of the schema, so an equal value after the second
    // `start_using` shows that no index was dropped and made again.
    const auto changes = int_of("PRAGMA schema_version");
    ASSERT_TRUE(start_using(shop));
    EXPECT_EQ(int_of("PRAGMA schema_version"), changes);
    EXPECT_TRUE(finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]]})")));
}

// Twice 5000000000000000000 is above the largest 64-bit count, about 9.22 × 10^18. The sum is
// refused before the first row is inserted.
TEST_F(FinaliseTest, ACostBeyondSixtyFourBitsIsRefused) {
    // Each line's cost fits a 64-bit count; the two together do not.
    exec("UPDATE items SET cost=5000000000000000000 WHERE id=1");
    const auto before = rows();
    auto saved = finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000],[1,null,null,"",1000]]})"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "the bill total is too large");
    EXPECT_EQ(rows(), before);
}

TEST_F(FinaliseTest, WithoutAnOpenDayEveryBillIsRefusedWhenTheSettingsSaySo) {
    const auto before = rows();
    // 2200 pays the bill exactly in both cases; the card one shows that the rule holds even where
    // no cash enters the till.
    for (const char* payments : {R"([["card",2200,""]])", R"([["cash",2200,""]])"}) {
        auto saved = finalise_bill(
            shop, draft(fmt::format(R"({{"counter":"3","lines":[[1,null,null,"",1000]],"payments":{}}})", payments)));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), "open the day at this counter first (Day → Open)");
    }
    EXPECT_EQ(rows(), before);
    auto s = must(load_settings(shop));
    s.require_day_open = false;
    ASSERT_TRUE(save_settings(shop, s));
    // With the rule off, 0 stands for no day, and the check of the day's figures is skipped
    // because there are none to add to.
    EXPECT_EQ(must(finalise_bill(shop, draft(R"({"counter":"3","lines":[[1,null,null,"",1000]]})"))).session_id, 0);
}

// The role check has to come first in `finalise_bill`: right after it the user is read through
// `shop.user`, which is empty here.
TEST_F(FinaliseTest, NobodyLoggedInCannotBill) {
    logout();
    auto saved = finalise_bill(shop, draft(R"({"lines":[[1,null,null,"",1000]]})"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "please log in first");
}

// ---- two counters on one file ----

// A second counter: its own connection to the same file, with the same
// user logged in, its day open at counter 2.
class FinaliseAtTwoCounters : public FinaliseTest {
protected:
    // The base class is built first, so the second connection opens a file that already has its
    // items, customers and user. Counter 2's day is opened through the first connection and seen
    // by the second, as both use one file.
    FinaliseAtTwoCounters() : other(open_other()) { must(open_day(shop, 1, "2", kDay, 0)); }

    Shop open_other() { return test::open_second_counter(dir.file("shop.zpos"), shop.user); }

    // Finalises `first` at counter 1 and, while it is held at its commit with
    // its rows written, `second` at counter 2; answers both.
    std::pair<Result<Bill>, Result<Bill>> collide(const Draft& first, const Draft& second) {
        // The second sale cannot begin its transaction while the first holds the write lock, so
        // all it reads is what the first has committed.
        return test::collide(
            shop, other, [&](Shop& s) { return finalise_bill(s, first); },
            [&](Shop& s) { return finalise_bill(s, second); });
    }

    // As a member of the derived class it is destroyed, and its connection with it, before the
    // base class's `shop` and `dir`.
    Shop other;
};

TEST_F(FinaliseAtTwoCounters, CannotBothSellTheLastUnits) {
    auto s = must(load_settings(shop));
    // Without this both sales would pass and leave the stock below zero.
    s.allow_negative_stock = false;
    ASSERT_TRUE(save_settings(shop, s));
    auto [first, second] = collide(draft(R"({"lines":[[1,null,null,"",4000]]})"),
                                   draft(R"({"counter":"2","lines":[[1,null,null,"",4000]]})"));
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    // 5000 less the first sale's 4000 leaves 1000, one piece. The message proves that the second
    // sale read the stock after the first was committed; 4000 alone would have fitted into the
    // 5000 there before.
    EXPECT_EQ(second.error().text(), "Soap: only 1 in stock");
    EXPECT_EQ(must(stock_on_hand(shop, 1, std::nullopt, 1)), 1000);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM bills"), 1);
}

TEST_F(FinaliseAtTwoCounters, CannotBothSpendOneStoreCredit) {
    store_credit("R1/2526/00001", 2200);
    // The doubled braces come out as single ones in the JSON. The format text is a plain pointer
    // rather than a compile-time constant, so it has to go through `fmt::runtime`.
    const char* paid =
        R"({{"counter":"{}","lines":[[1,null,null,"",1000]],"payments":[["voucher",2200,"R1/2526/00001"]]}})";
    auto [first, second] =
        collide(draft(fmt::format(fmt::runtime(paid), "1")), draft(fmt::format(fmt::runtime(paid), "2")));
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "store credit R1/2526/00001 has only 0 left");
    EXPECT_EQ(int_of("SELECT used FROM store_credits"), 2200);
    // Counts sales only, because the return that issued the store credit is a bill too.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM bills WHERE kind='sale'"), 1);
}

}  // namespace
}  // namespace zpos
