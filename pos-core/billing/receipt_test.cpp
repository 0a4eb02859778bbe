/*
 * Checks the receipt text character by character, first the two layout helpers with tables of
 * small cases, then whole receipts from bills in a test shop. The fixture stocks items, saves two
 * customers and opens a day, after which a test finalises a sale from a JSON draft or writes bill
 * rows straight into the database. Expected receipts are spelled out line by line and compared as
 * one string, so a changed space, order or line feed fails. Some rows name bill 1 or customer 1 by
 * number, which makes the order of creation matter.
 */
#include "billing/receipt.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "billing/finalise.h"
#include "items/stock.h"
#include "parties/parties.h"
#include "shop/counter_day.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// The receipt's lines joined as it joins them: no line feed after the last.
std::string joined(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto line : lines) {
        out += line;
        out += '\n';
    }
    // The loop ends each line with a feed, so one is taken off the end. The check is needed
    // because `pop_back` on an empty string is undefined, which is what an empty list would give.
    if (!out.empty()) out.pop_back();
    return out;
}

// Covers the three ways a pair can go: room to spare, a label that must be cut, and a value that
// fills the line. In the first case 5 + 9 characters at width 24 leave 10 spaces, and counting the
// bytes of "₹" would leave 8. Width 0 takes the path of a value too wide for the line, so it
// returns the value before any width is subtracted.
TEST(ReceiptPair, PutsTheValueAtTheRightEdgeAndCutsTheLabelToFit) {
    const struct {
        const char* label;
        const char* value;
        std::size_t width;
        const char* line;
    } cases[] = {
        {"TOTAL", "₹1,234.00", 24, "TOTAL          ₹1,234.00"},  // ₹ is one column
        {"Crème brûlée", "10.00", 20, "Crème brûlée   10.00"},
        // Cut so that exactly one space is left before the value, never
        // inside a character.
        {"  1.5 kg x 40.00 HSN 1006", "60.00", 24, "  1.5 kg x 40.00 H 60.00"},
        {"चावल प्रीमियम", "5.00", 12, "चावल प् 5.00"},  // a vowel sign is a character of its own
        {"Item", "Amount", 11, "Item Amount"},
        {"Item", "Amount", 10, "Ite Amount"},
        {"", "9.99", 8, "    9.99"},
        // A value as wide as the line, or wider, stands alone, uncut.
        {"Label", "12345678", 8, "12345678"},
        {"Label", "1,23,45,67,890.00", 8, "1,23,45,67,890.00"},
        {"Label", "7", 0, "7"},
    };
    // EXPECT, not ASSERT, lets the remaining cases run after a failure, and the message names the
    // case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(receipt_pair(c.label, c.value, c.width), c.line) << c.label << " | " << c.value << " @" << c.width;
}

// An odd space left over is rounded down: width 25 gives (25 - 11) / 2 = 7. The Hindi case is cut
// after its sixth character, a vowel sign that counts as one column, and leaves no room for
// padding. Empty text still gives half the width in spaces, 12 for both 24 and 25.
TEST(ReceiptCentre, CutsToTheWidthAndPadsOnlyBefore) {
    const struct {
        const char* text;
        std::size_t width;
        const char* line;
    } cases[] = {
        {"TAX INVOICE", 24, "      TAX INVOICE"},  // (24 - 11) / 2 = 6
        {"TAX INVOICE", 25, "       TAX INVOICE"},
        {"Ph ₹₹", 10, "  Ph ₹₹"},
        {"बासमती चावल", 6, "बासमती"},
        {"", 24, "            "},
        {"", 25, "            "},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(receipt_centre(c.text, c.width), c.line) << c.text << " @" << c.width;
}

// A registered shop in Maharashtra with its day open at counter 1 of the
// main outlet:
//   1 Crème Soap ₹10 off            pcs, 21.00 + 5 %, 3401
//   2 बासमती चावल प्रीमियम गोल्ड 5kg  kg sold loose, 40.00 + 5 %, 1006, batch B-12
//   3 Repair                         a service, 500.00 + 18 %, 9987
// Customers: Ravi (state 27, owes 70.00), Kiran (a Karnataka GSTIN).
class ReceiptTest : public test::ShopTest {
protected:
    // GoogleTest builds a new fixture object for each test, so this setup runs before every test
    // body. Fatal assertions cannot be used directly in a constructor, hence EXPECT here and the
    // separate `exec` helper.
    ReceiptTest() {
        // Prices are in hundredths and tax in basis points: 2100 is 21.00 and 500 is 5 %. The item
        // and batch ids are fixed because the drafts and stock moves name them.
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,price_includes_tax,price,cost,track_batches,"
            "is_service) VALUES(1,'SOAP','Crème Soap ₹10 off','3401','pcs',0,500,0,2100,1500,0,0),"
            "(2,'RICE','बासमती चावल प्रीमियम गोल्ड 5kg','1006','kg',1,500,0,4000,3000,1,0),"
            "(3,'FIX','Repair','9987','job',0,1800,0,50000,0,0,1);"
            "INSERT INTO batches(id,item_id,batch_no,expiry,cost) VALUES(1,2,'B-12','2026-01-31',3000)");
        // Stock is in thousandths, so this puts 10 pcs of soap and, below, 50 kg of rice in batch
        // 1 on hand, more than any sale here takes. The repair is a service and gets no stock.
        EXPECT_TRUE(
            write_stock_move(shop, 1, 1, std::nullopt, std::nullopt, 10000, 1500, "adjust", 0, "2025-01-01", ""));
        EXPECT_TRUE(write_stock_move(shop, 1, 2, std::nullopt, 1, 50000, 3000, "adjust", 0, "2025-01-01", ""));
        Customer r;
        r.name = "Ravi";
        r.state_code = "27";
        r.active = true;
        // 70.00 owed before any sale. A fully paid bill leaves it unchanged, so it shows up as the
        // balance on account.
        r.opening_due = 7000;
        // `soap_return()` writes customer_id 1 for this customer, which relies on him being the
        // first one saved.
        ravi = must(save_customer(shop, r));
        Customer k;
        k.name = "Kiran Stores";
        k.gstin = "29ABCDE1234F1ZW";
        k.state_code = "29";
        k.active = true;
        kiran = must(save_customer(shop, k));
        // Opens the date that `sale()` puts on its bills, so the two must be changed together.
        must(open_day(shop, 1, "1", "2025-05-10", 0));
    }

    // ASSERT_TRUE returns from the function it is in, which must return void. A failed statement
    // therefore ends this helper and is reported, but the caller carries on.
    void exec(std::string_view sql) { ASSERT_TRUE(Result<void>(shop.db.exec(sql))) << sql; }

    // Outlet and date are set here so the drafts can leave them out. The fixed date also keeps the
    // bill number's year and the printed date the same on whatever day the tests run.
    std::int64_t sale(std::string_view json) {
        auto d = must(parse_draft_json(json));
        d.outlet_id = 1;
        d.date = "2025-05-10";
        return must(finalise_bill(shop, d)).id;
    }

    std::string receipt(std::int64_t id, std::uint64_t cols) { return must(receipt_text(shop, id, cols)); }

    // Ravi's sale: soap at 10 % off, rice weighed from its batch, a repair
    // with its serial; paid 700.00 cash, 693 points earned.
    std::int64_t ravis_sale() {
        // The points rate has to be saved before the sale is finalised, because the receipt prints
        // the points stored on the bill. At 100 points per 100, a total of 693.00 earns 693.
        // Loading the settings first keeps the shop's other values as they were.
        auto s = must(load_settings(shop));
        s.points_per_100 = 100;
        EXPECT_TRUE(save_settings(shop, s));
        // Quantities are thousandths and discounts basis points: 2000 is 2 pcs and 1000 is 10 %,
        // so 42.00 of soap loses 4.20. The doubled braces are how `fmt::format` writes a literal
        // brace.
        return sale(
            fmt::format(R"({{"customer_id":{},"lines":[{{"item_id":1,"qty":2000,"discount_bp":1000}},)"
                        R"({{"item_id":2,"batch_id":1,"qty":1500}},{{"item_id":3,"qty":1000,"serial":"SN-7"}}],)"
                        R"("payments":[{{"mode":"cash","amount":70000}}]}})",
                        ravi));
    }

    // A return of one soap of Ravi's sale 1 refunded as store credit, as a
    // return writes it: bill 50, number R1/2526/00001, 3 points taken back.
    void soap_return() {
        exec(
            "INSERT INTO bills(id,kind,outlet_id,counter,number,fy,seq,date,user,customer_id,customer_name,tax_mode,"
            "original_bill_id,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total,points_earned,note) VALUES"
            "(50,'return',1,'1','R1/2526/00001','2526',1,'2025-05-12','Asha',1,'Ravi','intra_state',1,2100,210,1890,"
            "47,48,0,0,0,1985,3,'torn');"
            "INSERT INTO bill_lines(bill_id,line_no,item_id,variant_id,batch_id,name,hsn,unit,qty,factor,base_qty,"
            "price,mrp,gross,discount,taxable,tax_bp,cess_bp,cgst,sgst,igst,cess,total,cost,serial,original_line_id) "
            "VALUES(50,1,1,0,0,'Crème Soap ₹10 off','3401','pcs',1000,1000,1000,2100,0,2100,210,1890,500,0,47,48,0,0,"
            "1985,1500,'',1);"
            "INSERT INTO payments(bill_id,mode,amount,reference) VALUES(50,'voucher',1985,'');"
            "INSERT INTO store_credits(code,bill_id,amount,used) VALUES('R1/2526/00001',50,1985,0)");
    }

    std::int64_t ravi = 0;
    std::int64_t kiran = 0;
};

// The same bill at three widths shows what gives way as the paper narrows. The money does not
// change: 42.00 - 4.20 + 60.00 + 500.00 is 597.80 taxable, tax of 1.89 + 3.00 + 90.00 is 94.89,
// and the sum of 692.69 is rounded up by 0.31 to 693.00. The odd paisa of tax falls on the SGST
// half, 47.45 against 47.44.
TEST_F(ReceiptTest, ASaleAt24And32And48Columns) {
    const auto id = ravis_sale();
    // At 24 columns the date leaves 24 - 10 - 1 = 13 characters for the bill number's label, and
    // the footer loses its last word. Serial, batch and points lines go in whole at each width.
    const struct {
        std::uint64_t cols;
        std::string text;
    } cases[] = {
        {24, joined({
                 "      Corner Store",
                 "  1 Market Road, Pune",
                 "     Ph 98200 00000",
                 " GSTIN 27AAPFU0939F1ZV",
                 "      TAX INVOICE",
                 "------------------------",
                 "No S1/2526/00 2025-05-10",  // the label gives way to the date
                 "To: Ravi",
                 "------------------------",
                 "Item              Amount",
                 "------------------------",
                 "Crème Soap ₹10 off",
                 "  2 pcs x 21.00 HS 42.00",
                 "  Discount         -4.20",
                 "बासमती चावल प्रीमियम गोल",  // 24 characters of 30
                 "  1.5 kg x 40.00 H 60.00",
                 "  Batch B-12 Exp 2026-01-31",  // as it is, wider than the line
                 "Repair",
                 "  1 job x 500.00  500.00",  // cut after its blank
                 "  S/N SN-7",
                 "------------------------",
                 "Items / Qty      3 / 4.5",
                 "You saved           4.20",
                 "Taxable value     597.80",
                 "CGST               47.44",
                 "SGST               47.45",
                 "Round off           0.31",
                 "TOTAL            ₹693.00",
                 "------------------------",
                 "cash              693.00",
                 "Cash given        700.00",
                 "Change              7.00",
                 "Points earned: 693",
                 "Balance on account 70.00",
                 "------------------------",
                 "Thank you. Please visit ",
             })},
        {32, joined({
                 "          Corner Store",
                 "      1 Market Road, Pune",
                 "         Ph 98200 00000",
                 "     GSTIN 27AAPFU0939F1ZV",
                 "          TAX INVOICE",
                 "--------------------------------",
                 "No S1/2526/00001      2025-05-10",
                 "To: Ravi",
                 "--------------------------------",
                 "Item                      Amount",
                 "--------------------------------",
                 "Crème Soap ₹10 off",
                 "  2 pcs x 21.00 HSN 3401   42.00",
                 "  Discount                 -4.20",
                 "बासमती चावल प्रीमियम गोल्ड 5kg",
                 "  1.5 kg x 40.00 HSN 1006  60.00",
                 "  Batch B-12 Exp 2026-01-31",
                 "Repair",
                 "  1 job x 500.00 HSN 9987 500.00",
                 "  S/N SN-7",
                 "--------------------------------",
                 "Items / Qty              3 / 4.5",
                 "You saved                   4.20",
                 "Taxable value             597.80",
                 "CGST                       47.44",
                 "SGST                       47.45",
                 "Round off                   0.31",
                 "TOTAL                    ₹693.00",
                 "--------------------------------",
                 "cash                      693.00",
                 "Cash given                700.00",
                 "Change                      7.00",
                 "Points earned: 693",
                 "Balance on account         70.00",
                 "--------------------------------",
                 " Thank you. Please visit again.",
             })},
        {48, joined({
                 "                  Corner Store",
                 "              1 Market Road, Pune",
                 "                 Ph 98200 00000",
                 "             GSTIN 27AAPFU0939F1ZV",
                 "                  TAX INVOICE",
                 "------------------------------------------------",
                 "No S1/2526/00001                      2025-05-10",
                 "To: Ravi",
                 "------------------------------------------------",
                 "Item                                      Amount",
                 "------------------------------------------------",
                 "Crème Soap ₹10 off",
                 "  2 pcs x 21.00 HSN 3401                   42.00",
                 "  Discount                                 -4.20",
                 "बासमती चावल प्रीमियम गोल्ड 5kg",
                 "  1.5 kg x 40.00 HSN 1006                  60.00",
                 "  Batch B-12 Exp 2026-01-31",
                 "Repair",
                 "  1 job x 500.00 HSN 9987                 500.00",
                 "  S/N SN-7",
                 "------------------------------------------------",
                 "Items / Qty                              3 / 4.5",
                 "You saved                                   4.20",
                 "Taxable value                             597.80",
                 "CGST                                       47.44",
                 "SGST                                       47.45",
                 "Round off                                   0.31",
                 "TOTAL                                    ₹693.00",
                 "------------------------------------------------",
                 "cash                                      693.00",
                 "Cash given                                700.00",
                 "Change                                      7.00",
                 "Points earned: 693",
                 "Balance on account                         70.00",
                 "------------------------------------------------",
                 "         Thank you. Please visit again.",
             })},
    };
    for (const auto& c : cases) EXPECT_EQ(receipt(id, c.cols), c.text) << c.cols;
    // No line is wider than 80 characters however many columns are asked for.
    EXPECT_EQ(receipt(id, 200), receipt(id, 80));
    // The comparison above would also pass if both calls stopped at some narrower width, so this
    // looks for a separator of exactly 80 dashes between two feeds.
    EXPECT_NE(receipt(id, 80).find('\n' + std::string(80, '-') + '\n'), std::string::npos);
}

// The customer's state, 29, differs from the shop's, 27, so the tax is one IGST line in place of
// the two halves, and the place of supply and the customer's GSTIN appear.
TEST_F(ReceiptTest, AnInterStateSaleOnAccount) {
    // 500.00 plus 18 % is 590.00, split into 300.00 by upi and 290.00 on account. The customer
    // owed nothing before, so the balance is that same 290.00.
    const auto id = sale(fmt::format(R"({{"customer_id":{},"lines":[{{"item_id":3,"qty":1000}}],"payments":[)"
                                     R"({{"mode":"upi","amount":30000,"reference":"UPI-1"}},)"
                                     R"({{"mode":"credit","amount":29000}}]}})",
                                     kiran));
    // The total is already a whole amount, so no round-off line is expected. The upi payment's
    // reference does not print either, as the label takes in a reference just for vouchers.
    EXPECT_EQ(receipt(id, 32), joined({
                                   "          Corner Store",
                                   "      1 Market Road, Pune",
                                   "         Ph 98200 00000",
                                   "     GSTIN 27AAPFU0939F1ZV",
                                   "          TAX INVOICE",
                                   "--------------------------------",
                                   "No S1/2526/00001      2025-05-10",
                                   "To: Kiran Stores",
                                   "GSTIN: 29ABCDE1234F1ZW",
                                   "Place of supply: 29",
                                   "--------------------------------",
                                   "Item                      Amount",
                                   "--------------------------------",
                                   "Repair",
                                   "  1 job x 500.00 HSN 9987 500.00",
                                   "--------------------------------",
                                   "Items / Qty                1 / 1",
                                   "Taxable value             500.00",
                                   "IGST                       90.00",
                                   "TOTAL                    ₹590.00",
                                   "--------------------------------",
                                   "upi                       300.00",
                                   "On account (credit)       290.00",
                                   "Balance on account        290.00",
                                   "--------------------------------",
                                   " Thank you. Please visit again.",
                               }));
}

// The return's row carries 3 points, so their absence from the text shows that the bill's kind is
// what holds the points line back.
TEST_F(ReceiptTest, AReturnShowsItsStoreCreditAndNeverPointsAndOnceCancelledSaysSo) {
    ravis_sale();
    // Comes after the sale because its rows refer to bill 1, whose number prints as the "Against
    // bill" line.
    soap_return();
    // The voucher was saved with an empty reference, so its label ends in a blank that merges into
    // the padding before 19.85.
    const std::string final_return = joined({
        "          Corner Store",
        "      1 Market Road, Pune",
        "         Ph 98200 00000",
        "     GSTIN 27AAPFU0939F1ZV",
        "          CREDIT NOTE",
        "--------------------------------",
        "No R1/2526/00001      2025-05-12",
        "Against bill S1/2526/00001",
        "To: Ravi",
        "--------------------------------",
        "Item                      Amount",
        "--------------------------------",
        "Crème Soap ₹10 off",
        "  1 pcs x 21.00 HSN 3401   21.00",
        "  Discount                 -2.10",
        "--------------------------------",
        "Items / Qty                1 / 1",
        "You saved                   2.10",
        "Taxable value              18.90",
        "CGST                        0.47",
        "SGST                        0.48",
        "TOTAL                     ₹19.85",
        "--------------------------------",
        "Store credit               19.85",
        "Store credit code: R1/2526/00001",
        "Balance on account         70.00",
        "--------------------------------",
        " Thank you. Please visit again.",
    });
    EXPECT_EQ(receipt(50, 32), final_return);
    // Cancelling a return deletes its store credit.
    exec("UPDATE bills SET status='cancelled',cancel_reason='wrong' WHERE id=50; DELETE FROM store_credits");
    // The cancelled receipt is derived from the final one, so the test also proves that nothing
    // else changes: the voucher payment line stays, since it comes from the payments and not from
    // the store credit.
    std::string cancelled = final_return;
    // 33 is the 32 characters of the code's line and its line feed, so no empty line is left
    // behind.
    cancelled.replace(cancelled.find("Store credit code: R1/2526/00001\n"), 33, "");
    // The first "\n---" is the feed before the top separator, which puts the notice right under
    // the title. Its 17 characters at width 32 get (32 - 17) / 2 = 7 spaces.
    cancelled.insert(cancelled.find("\n---"), "\n       *** CANCELLED ***");
    EXPECT_EQ(receipt(50, 32), cancelled);
}

TEST_F(ReceiptTest, ABillOfSupplyHasNoTaxBlockAndTheOutletsOwnAddressWins) {
    auto s = must(load_settings(shop));
    // Has to be saved before the sale, because the title and the missing tax block follow the tax
    // mode stored on the bill.
    s.composition = true;
    // The trailing feed is deliberate input: it makes a second, empty footer piece, which prints
    // as 12 spaces at 24 columns.
    s.receipt_footer = "Thank you\n";
    ASSERT_TRUE(save_settings(shop, s));
    // The outlet's address, blank lines left out; it has no phone, so the
    // shop's shows.
    exec("UPDATE outlets SET address=' Shop 4, Station Road\n \t\nPune 411001\n' WHERE id=1");
    // A draft with no customer and no payments: the receipt has no "To" line and shows the whole
    // total as cash.
    const auto id = sale(R"({"lines":[{"item_id":2,"batch_id":1,"qty":1234}]})");
    // 1.234 kg at 40.00 is 49.36, rounded down by 0.36 to 49.00. The item label has 24 - 5 - 1 =
    // 18 characters, exactly enough for the quantity and price, so the HSN is cut off completely.
    EXPECT_EQ(receipt(id, 24), joined({
                                   "      Corner Store",
                                   "  Shop 4, Station Road",
                                   "      Pune 411001",
                                   "     Ph 98200 00000",
                                   " GSTIN 27AAPFU0939F1ZV",
                                   "     BILL OF SUPPLY",
                                   "------------------------",
                                   "No S1/2526/00 2025-05-10",
                                   "------------------------",
                                   "Item              Amount",
                                   "------------------------",
                                   "बासमती चावल प्रीमियम गोल",
                                   "  1.234 kg x 40.00 49.36",
                                   "  Batch B-12 Exp 2026-01-31",
                                   "------------------------",
                                   "Items / Qty    1 / 1.234",
                                   "Round off          -0.36",
                                   "TOTAL             ₹49.00",
                                   "------------------------",
                                   "cash               49.00",
                                   "------------------------",
                                   "       Thank you",
                                   "            ",  // the footer's last line feed
                               }));
}

TEST_F(ReceiptTest, AShopOutsideIndiaNamesItsOwnTaxAndShowsNoHsn) {
    auto s = must(load_settings(shop));
    // Changed before the sale so that the bill is both numbered and taxed under the new country:
    // its number carries 2025 where the Indian bills have 2526.
    s.country = "AE";
    s.receipt_footer = "";
    ASSERT_TRUE(save_settings(shop, s));
    // The reverse of the previous test: here the outlet has its own tax id and phone while the
    // address falls back to the shop's, so each field is chosen separately.
    exec("UPDATE outlets SET gstin='100234567800003', phone='04 123 4567' WHERE id=1");
    const auto id = sale(R"({"lines":[{"item_id":1,"qty":2000}]})");
    // Read the strings left to right, row by row. 2 pcs at 21.00 are 42.00, the 5 % tax is 2.10,
    // and 44.10 is rounded down by 0.10 to 44.00.
    EXPECT_EQ(receipt(id, 24), joined({
                                   "      Corner Store",       "  1 Market Road, Pune",    "     Ph 04 123 4567",
                                   "  TRN 100234567800003",    " TAX INVOICE / RECEIPT",   "------------------------",
                                   "No S1/2025/00 2025-05-10", "------------------------", "Item              Amount",
                                   "------------------------", "Crème Soap ₹10 off",       "  2 pcs x 21.00    42.00",
                                   "------------------------", "Items / Qty        1 / 2", "Taxable value      42.00",
                                   "VAT                 2.10", "Round off          -0.10",
                                   "TOTAL           AED44.00",  // the symbol's blank trimmed
                                   "------------------------",
                                   "cash               44.00",  // no footer: the payments end it
                               }));
}

// The rows are changed behind the bill's back, so its figures no longer agree with each other.
// Passing shows that the receipt prints the stored taxes without working them out again.
TEST_F(ReceiptTest, PrintsTheSavedFiguresAsTheyStand) {
    const auto id = ravis_sale();
    // A one-paisa tax still shows both halves; quantities beyond a 64-bit
    // count between them add up exactly.
    exec("UPDATE bills SET cgst=0,sgst=1 WHERE id=1; UPDATE bill_lines SET qty=5000000000000000000 WHERE bill_id=1");
    const std::string text = receipt(id, 48);
    // The runs of spaces fill each line to 48 characters: 11 + 16 + 21 for the quantities and 4 +
    // 40 + 4 for each tax.
    const std::string lines[] = {
        "Items / Qty" + std::string(16, ' ') + "3 / 15000000000000000",
        "CGST" + std::string(40, ' ') + "0.00",
        "SGST" + std::string(40, ' ') + "0.01",
    };
    // The feeds on both sides make the search match a whole line, so extra text before or after it
    // would fail.
    for (const auto& line : lines)
        EXPECT_NE(text.find('\n' + line + '\n'), std::string::npos) << line << " in\n" << text;
}

TEST_F(ReceiptTest, AnUnknownBillHasNoReceipt) {
    auto text = receipt_text(shop, 99, 32);
    // ASSERT stops the test here if a receipt came back, since the next line reads the error,
    // which exists just for a failed result.
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "not found: bill 99");
}

}  // namespace
}  // namespace zpos
