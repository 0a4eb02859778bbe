/*
 * Fills a shop file through the fixture's add calls, plans it and compares the drafts as lines of
 * text. Ids count up from 1 in each table as rows are added, so the expected lines depend on the
 * order of the add calls: moving one renumbers the documents after it. Posting rows are set by
 * hand to stand for earlier runs, and the same file is then planned for a company or, with no
 * target, for the export. The last test leaves the plan aside and checks the indexes that the
 * look-ups by date and by voucher rely on.
 */
#include "books/planner.h"

#include <gtest/gtest.h>

#include "books/books_fixture.h"
#include "books/voucher_lines.h"
#include "shop/shop_file.h"

namespace zpos {
namespace {

using test::BillSpec;
using test::kTarget;
using test::must;
using test::ok;

// Dates are compared as text, so these two lie below and above any date of a shop document, and a
// test that names no range sees the whole file.
constexpr const char* kAll[] = {"0000-00-00", "9999-12-31"};

// The shop itself comes from the base class; this adds the one customer and one supplier that the
// documents refer to.
class PlannerTest : public test::BooksTest {
protected:
    PlannerTest() {
        ravi = add_customer("Ravi Kumar", "C7");
        agro = add_supplier("Agro Supplies", "V1");
    }
    // Planning writes nothing, so a test may call this again and again on one file and get the
    // same answer. It unwraps the result, so a test that expects an error calls
    // build_book_vouchers itself.
    BookPlan plan(std::optional<std::string> target = kTarget, std::string_view from = kAll[0],
                  std::string_view to = kAll[1]) {
        return must(build_book_vouchers(shop, target, from, to));
    }
    // Each draft as "{date} {type} {narration} [{docs}]".
    std::vector<std::string> outline(const BookPlan& p) {
        std::vector<std::string> out;
        for (const auto& d : p.drafts) {
            std::string docs;
            // A day voucher holds several documents, and all are listed, so the outline shows
            // exactly which bills it covers.
            for (const auto& doc : d.docs)
                docs += fmt::format("{}{} {}", docs.empty() ? "" : ", ", doc.doc, doc.doc_id);
            // A cancelling draft has no voucher type or narration; it is shown by the Books
            // voucher it undoes, as in "cancel 7".
            const std::string what = d.action == DraftAction::Cancel ? fmt::format("cancel {}", d.cancel_id)
                                                                     : d.voucher.type_name + " " + d.voucher.narration;
            out.push_back(fmt::format("{} {} [{}]", d.date, what, docs));
        }
        return out;
    }
    std::int64_t ravi = 0;
    std::int64_t agro = 0;
};

// The documents are added in a different order from the one planned. The sale of 2 April is bill 1
// and that of 1 April bill 2, so bill 2 leads the list while bill 1 waits for its date.
TEST_F(PlannerTest, EachKindInItsOrderSortedStablyByDate) {
    // 10000 was expected in the drawer and 10500 counted, which gives the "cash excess 500" of the
    // day close.
    const auto day1 = add_session("2024-04-01", "closed", 10000, 10500, "2");
    add_cash_move(day1, "pay_in", 5000, "float", "2024-04-01");
    // Money paid along with a purchase counts as a supplier payment like any other, here
    // supplier_payment 1.
    add_supplier_payment(agro, "2024-04-01", 3000, "cash", "purchase_paid");
    add_purchase(test::PurchaseSpec{
        .supplier_id = agro, .invoice = "AG-77", .date = "2024-04-02", .lines = {{1800, 10000, 900, 900, 0, 0}}});
    // The spaces at the end of the note must not reach the narration; the next receipt has no note
    // and its narration simply stops after "customer".
    add_receipt(ravi, "2024-04-01", 4000, "upi", "part payment  ");
    add_receipt(ravi, "2024-04-01", 1000);
    const auto sale = add_cash_sale("2024-04-02");
    add_cash_sale("2024-04-01");
    add_bill(BillSpec{.kind = "return",
                      .number = "R1/1",
                      .date = "2024-04-01",
                      .original_bill_id = sale,
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"cash", 11800}}});
    // A purchase return shares the purchases' ids, so it is purchase 2, but it becomes a Debit
    // Note. Its blank invoice number leaves the narration ending in a space, hence the two spaces
    // before the bracket in the expected line.
    add_purchase(test::PurchaseSpec{.kind = "return",
                                    .supplier_id = agro,
                                    .invoice = "",
                                    .date = "2024-04-01",
                                    .lines = {{1800, 1000, 90, 90, 0, 0}}});
    add_cash_move(day1, "pay_out", 700, "tea", "2024-04-01");
    add_supplier_payment(agro, "2024-04-02", 2000, "bank", "opening");  // not a payment: not taken

    EXPECT_EQ(outline(plan()), (std::vector<std::string>{
                                   "2024-04-01 Sales POS bill S1/2 (counter 1, Asha) [bill 2]",
                                   "2024-04-01 Credit Note POS return R1/1 (counter 1, Asha) against S1/1 [bill 3]",
                                   "2024-04-01 Receipt POS receipt from customer part payment [receipt 1]",
                                   "2024-04-01 Receipt POS receipt from customer [receipt 2]",
                                   "2024-04-01 Debit Note POS purchase return 2, supplier invoice  [purchase 2]",
                                   "2024-04-01 Payment POS payment to supplier [supplier_payment 1]",
                                   "2024-04-01 Receipt POS counter pay in: float [cash_move 1]",
                                   "2024-04-01 Payment POS counter pay out: tea [cash_move 2]",
                                   "2024-04-01 Journal POS day close, counter 2: cash excess 500 [day_close 1]",
                                   "2024-04-02 Sales POS bill S1/1 (counter 1, Asha) [bill 1]",
                                   "2024-04-02 Purchase POS purchase 1, supplier invoice AG-77 [purchase 1]",
                               }));
    // Every new draft's voucher carries the draft's date and no number.
    for (const auto& d : plan().drafts) {
        EXPECT_EQ(d.voucher.date, d.date);
        EXPECT_EQ(d.voucher.number, "");
    }
    // A range takes its own dates only.
    EXPECT_EQ(outline(plan(std::nullopt, "2024-04-02", "2024-04-02")),
              (std::vector<std::string>{"2024-04-02 Sales POS bill S1/1 (counter 1, Asha) [bill 1]",
                                        "2024-04-02 Purchase POS purchase 1, supplier invoice AG-77 [purchase 1]"}));
}

// Only a closed session whose count differs from what was expected gives a draft, so three
// sessions make one.
TEST_F(PlannerTest, DayClosesNameTheirDifference) {
    add_session("2024-04-01", "closed", 10000, 9500);
    add_session("2024-04-01", "closed", 10000, 10000, "2");  // counted as expected: nothing to post
    add_session("2024-04-01", "open", 0, 0, "3");
    const auto p = plan();
    ASSERT_EQ(p.drafts.size(), 1u);
    EXPECT_EQ(p.drafts[0].voucher.narration, "POS day close, counter 1: cash short 500");
    // Debits are positive and credits negative, and a voucher sums to zero. Counting 9500 against
    // 10000 takes 500 out of Cash and charges it to the short and excess ledger.
    EXPECT_EQ(p.drafts[0].voucher.entries, (Entries{{"Cash", -500}, {"Cash Short / Excess", 500}}));
    EXPECT_EQ(p.drafts[0].voucher.party, "");
}

// Bills 1 to 3 share the day voucher. Bills 4 and 5 come to nothing: 4 is neither counted nor
// named in "S1/1 to S1/3", and 5, alone on its date, makes no voucher for 11 April. Bills 6 to 9
// each keep a voucher of their own.
TEST_F(PlannerTest, TheDaysCounterSalesShareOneVoucher) {
    // The third setting asks for the day's detail; without it each of these bills would be posted
    // alone.
    set_books("manual", "", "daily");
    add_cash_sale("2024-04-10", 10000);
    // A split payment does not keep a bill out of the day voucher as long as each part is cash,
    // UPI or card: 20000 plus 3600 tax is 23600, paid as 10000 and 13600.
    add_bill(BillSpec{.date = "2024-04-10",
                      .lines = {{1800, 20000, 1800, 1800, 0, 0}},
                      .payments = {{"cash", 10000}, {"card", 13600}}});
    add_cash_sale("2024-04-10", 5000);
    add_bill(BillSpec{.date = "2024-04-10", .lines = {{0, 0, 0, 0, 0, 0}}});  // nothing, on no voucher
    add_bill(BillSpec{.date = "2024-04-11", .lines = {{0, 0, 0, 0, 0, 0}}});
    // From here on, each bill has one thing that takes it out of the day's: a customer, even when
    // paid in cash; a customer and credit; a GSTIN without a customer; or a payment in points.
    add_bill(BillSpec{.date = "2024-04-10",
                      .customer_id = ravi,
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"cash", 11800}}});
    add_bill(BillSpec{.date = "2024-04-10",
                      .customer_id = ravi,
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"cash", 5000}, {"credit", 6800}}});
    add_bill(BillSpec{.date = "2024-04-10",
                      .customer_gstin = "27AAPFU0939F1ZV",
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"cash", 11800}}});
    add_bill(BillSpec{.date = "2024-04-10",
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"cash", 10800}, {"points", 1000}}});

    // The day voucher comes last although its bills have the lowest ids, because per-bill vouchers
    // go before day vouchers within a date. Its two sides agree: 27700 cash and 13600 card make
    // 41300, as do 35000 of sales and twice 3150 of tax.
    const auto p = plan(std::nullopt);
    EXPECT_EQ(outline(p), (std::vector<std::string>{
                              "2024-04-10 Sales POS bill S1/6 (counter 1, Asha) [bill 6]",
                              "2024-04-10 Sales POS bill S1/7 (counter 1, Asha) [bill 7]",
                              "2024-04-10 Sales POS bill S1/8 (counter 1, Asha), GSTIN 27AAPFU0939F1ZV [bill 8]",
                              "2024-04-10 Sales POS bill S1/9 (counter 1, Asha) [bill 9]",
                              "2024-04-10 Sales POS counter sales, Main shop (3 bills: S1/1 to S1/3) [bill 1, bill 2, "
                              "bill 3]",
                          }));
    // The day's payments summed by mode in the order met, its lines merged.
    EXPECT_EQ(p.drafts[4].voucher.entries, (Entries{{"Cash", 11800 + 10000 + 5900},
                                                    {"Card Collections", 13600},
                                                    {"Sales GST 18%", -35000},
                                                    {"Output CGST", -3150},
                                                    {"Output SGST", -3150}}));
    // Walk-in sales of many buyers belong to no one party.
    EXPECT_EQ(p.drafts[4].voucher.party, "");
}

// A day voucher posted while a counter is still selling would miss that date's later bills, so a
// plan for a company waits. The export records no postings and takes the day as it stands.
TEST_F(PlannerTest, ADayWithACounterOpenIsHeldBackForACompanyOnly) {
    set_books("manual", "", "daily");
    add_cash_sale("2024-04-10");
    add_cash_sale("2024-04-11");
    // The open session is at counter 2 while the sale was made at counter 1: one open counter is
    // enough to hold the date. 11 April has none open and goes ahead.
    add_session("2024-04-10", "open", 0, 0, "2", 1);
    add_bill(BillSpec{.date = "2024-04-10",
                      .customer_id = ravi,
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"cash", 11800}}});

    // The bill with a customer is not the day's and goes at once.
    EXPECT_EQ(outline(plan()), (std::vector<std::string>{
                                   "2024-04-10 Sales POS bill S1/3 (counter 1, Asha) [bill 3]",
                                   "2024-04-11 Sales POS counter sales, Main shop (1 bills: S1/2 to S1/2) [bill 2]",
                               }));
    // A day held back is merely waiting. The check list is for documents with a posting row left
    // at -1.
    EXPECT_TRUE(plan().needs_check.empty());
    EXPECT_EQ(outline(plan(std::nullopt)),
              (std::vector<std::string>{
                  "2024-04-10 Sales POS bill S1/3 (counter 1, Asha) [bill 3]",
                  "2024-04-10 Sales POS counter sales, Main shop (1 bills: S1/1 to S1/1) [bill 1]",
                  "2024-04-11 Sales POS counter sales, Main shop (1 bills: S1/2 to S1/2) [bill 2]",
              }));
}

// The five bills fall into four groups. Bill 1, of the branch, was made first on 10 April, yet the
// main shop's vouchers come before it, so the order within a date is not that in which the bills
// were met.
TEST_F(PlannerTest, DayVouchersByDateOutletAndTaxMode) {
    set_books("manual", "", "daily");
    const auto branch = add_branch();
    add_cash_sale("2024-04-10", 10000, branch);
    add_cash_sale("2024-04-10", 10000, 1);
    // A walk-in bill with a place of supply in another state.
    add_bill(BillSpec{.date = "2024-04-10",
                      .tax_mode = "inter_state",
                      .lines = {{1800, 10000, 0, 0, 1800, 0}},
                      .payments = {{"cash", 11800}}});
    add_cash_sale("2024-04-10", 20000, 1);
    add_cash_sale("2024-04-09", 10000, branch);

    // The narration gives only the first and last number of a group: "S1/2 to S1/4" spans S1/3,
    // which is inter-state and has its own voucher. The count and the document list tell what is
    // really in it.
    const auto p = plan(std::nullopt);
    EXPECT_EQ(outline(p), (std::vector<std::string>{
                              "2024-04-09 Sales POS counter sales, Branch (1 bills: S1/5 to S1/5) [bill 5]",
                              "2024-04-10 Sales POS counter sales, Main shop (2 bills: S1/2 to S1/4) [bill 2, bill 4]",
                              "2024-04-10 Sales POS counter sales, Main shop (1 bills: S1/3 to S1/3) [bill 3]",
                              "2024-04-10 Sales POS counter sales, Branch (1 bills: S1/1 to S1/1) [bill 1]",
                          }));
    // Bills 2 and 4 together: 10000 and 20000 make 30000 of sales, with 2700 of each tax, against
    // 35400 in cash.
    EXPECT_EQ(p.drafts[1].voucher.entries,
              (Entries{{"Cash", 35400}, {"Sales GST 18%", -30000}, {"Output CGST", -2700}, {"Output SGST", -2700}}));
    EXPECT_EQ(p.drafts[2].voucher.entries,
              (Entries{{"Cash", 11800}, {"Sales IGST 18%", -10000}, {"Output IGST", -1800}}));
}

TEST_F(PlannerTest, PerBillDetailGivesEveryBillItsVoucher) {
    add_cash_sale("2024-04-10");
    add_cash_sale("2024-04-10");
    add_bill(BillSpec{.date = "2024-04-10", .lines = {{0, 0, 0, 0, 0, 0}}});  // nothing to post
    EXPECT_EQ(outline(plan()), (std::vector<std::string>{"2024-04-10 Sales POS bill S1/1 (counter 1, Asha) [bill 1]",
                                                         "2024-04-10 Sales POS bill S1/2 (counter 1, Asha) [bill 2]"}));
    set_books("manual", "", "Daily");  // compared exactly
    // Two sales on one date would share a single voucher under the day's detail; two drafts show
    // that the setting was not taken as "daily".
    EXPECT_EQ(plan().drafts.size(), 2u);
}

// A posting counts for its own kind, id and company. Bill 1 and the receipt are posted to the
// usual target and bill 2 to another, so the first has bill 2 left, the other has bill 1 and the
// receipt, and the export takes all three.
TEST_F(PlannerTest, APostedDocumentIsLeftOutForItsCompanyOnly) {
    const auto a = add_cash_sale("2024-04-10");
    add_cash_sale("2024-04-11");
    const auto r = add_receipt(ravi, "2024-04-10", 1000);
    set_posting("bill", a, 5);
    set_posting("receipt", r, 6);
    set_posting("bill", 2, 9, "tqk-other");
    EXPECT_EQ(outline(plan()), (std::vector<std::string>{"2024-04-11 Sales POS bill S1/2 (counter 1, Asha) [bill 2]"}));
    EXPECT_EQ(plan("tqk-other").drafts.size(), 2u);
    EXPECT_EQ(plan(std::nullopt).drafts.size(), 3u);
}

// How a cancelled bill is undone depends on what else its voucher holds. Voucher 7 holds one bill
// and is cancelled whole; vouchers 8 and 9 hold two each, and cancelling them would also remove a
// sale that stands, so a credit note reverses just the one bill.
TEST_F(PlannerTest, CancellationsOfPostedBills) {
    set_books("manual", "", "daily");
    const auto alone = add_bill(BillSpec{.date = "2024-04-10",
                                         .customer_id = ravi,
                                         .lines = {{1800, 10000, 900, 900, 0, 0}},
                                         .payments = {{"cash", 11800}}});
    const auto shared = add_cash_sale("2024-04-10", 10000);
    const auto other = add_cash_sale("2024-04-10", 20000);
    // Inter-state, so its day voucher was its own tax mode's.
    const auto inter = add_bill(BillSpec{.date = "2024-04-10",
                                         .tax_mode = "inter_state",
                                         .lines = {{1800, 10000, 0, 0, 1800, 0}},
                                         .payments = {{"cash", 11800}}});
    const auto inter2 = add_bill(BillSpec{.date = "2024-04-10",
                                          .tax_mode = "inter_state",
                                          .lines = {{1800, 5000, 0, 0, 900, 0}},
                                          .payments = {{"cash", 5900}}});
    // These rows tell the planner which bills share a voucher, and they must be there for a
    // cancellation to be planned at all: a bill never posted has nothing to undo.
    set_posting("bill", alone, 7);
    set_posting("bill", shared, 8);
    set_posting("bill", other, 8);
    set_posting("bill", inter, 9);
    set_posting("bill", inter2, 9);
    cancel(alone, "customer changed mind");
    cancel(shared);
    cancel(inter);

    auto p = plan();
    EXPECT_EQ(outline(p), (std::vector<std::string>{
                              "2024-04-10 cancel 7 [cancel_bill 1]",
                              "2024-04-10 Credit Note POS bill S1/2 cancelled (wrong items) [cancel_bill 2]",
                              "2024-04-10 Credit Note POS bill S1/4 cancelled (wrong items) [cancel_bill 4]",
                          }));
    // A cancelling draft carries the bill's number and date but an otherwise blank voucher, with
    // no entries and no ledgers to create, since it acts on a voucher already in the books.
    EXPECT_EQ(p.drafts[0].cancel_number, "S1/1");
    EXPECT_EQ(p.drafts[0].voucher.type_name, "");
    EXPECT_EQ(p.drafts[0].voucher.date, "2024-04-10");
    EXPECT_TRUE(p.drafts[0].voucher.entries.empty());
    EXPECT_TRUE(p.drafts[0].ledgers_to_ensure.empty());
    // The reversal takes back the bill's own lines from the ledgers its day
    // voucher credited.
    EXPECT_EQ(p.drafts[1].voucher.entries,
              (Entries{{"Cash", -11800}, {"Sales GST 18%", 10000}, {"Output CGST", 900}, {"Output SGST", 900}}));
    EXPECT_EQ(p.drafts[2].voucher.entries,
              (Entries{{"Cash", -11800}, {"Sales IGST 18%", 10000}, {"Output IGST", 1800}}));

    // Nothing for the export, and nothing once handled.
    EXPECT_EQ(plan(std::nullopt).drafts.size(), 2u);  // the two bills still final, each its day's
    // The first cancellation is recorded with the voucher it cancelled, the second with the credit
    // note made for it. Only the inter-state one is then still to be planned.
    set_posting("cancel_bill", alone, 7);
    set_posting("cancel_bill", shared, 12);
    EXPECT_EQ(plan().drafts.size(), 1u);
}

// Neither the sale nor a reversal is planned, since the books never held the bill.
TEST_F(PlannerTest, ABillCancelledBeforeItWasPostedIsNeverPosted) {
    const auto a = add_cash_sale("2024-04-10");
    cancel(a);
    EXPECT_TRUE(plan().drafts.empty());
    EXPECT_TRUE(plan().needs_check.empty());
}

// A row left at -1, of any kind, keeps its document out of the plan for
// that company and names it for a check; the export plans it as usual.
TEST_F(PlannerTest, DocumentsLeftInProgressAreListedForACheck) {
    const auto bill = add_cash_sale("2024-04-10");
    const auto receipt = add_receipt(ravi, "2024-04-10", 1000);
    const auto purchase =
        add_purchase(test::PurchaseSpec{.supplier_id = agro, .lines = {{1800, 10000, 900, 900, 0, 0}}});
    const auto payment = add_supplier_payment(agro, "2024-04-10", 3000);
    // The count must differ from the expected cash, here by 100, or the day close would have
    // nothing to post and its row would test nothing.
    const auto day = add_session("2024-04-10", "closed", 0, 100);
    const auto move = add_cash_move(day, "pay_out", 100, "tea", "2024-04-10");
    const auto sold = add_cash_sale("2024-04-10");
    const auto voided = add_cash_sale("2024-04-10");
    // Two ways for a cancelled bill to be stuck: this one was posted and its cancellation left in
    // progress, while the next was itself left in progress, so no cancellation can be planned
    // until its own row is mended.
    set_posting("bill", sold, 4);
    set_posting("cancel_bill", sold, -1);
    set_posting("bill", voided, -1);
    cancel(sold);
    cancel(voided);
    for (const auto& [doc, id] : std::vector<std::pair<std::string, std::int64_t>>{{"bill", bill},
                                                                                   {"receipt", receipt},
                                                                                   {"purchase", purchase},
                                                                                   {"supplier_payment", payment},
                                                                                   {"cash_move", move},
                                                                                   {"day_close", day}})
        set_posting(doc, id, -1);

    const auto p = plan();
    EXPECT_TRUE(p.drafts.empty()) << ::testing::PrintToString(p.drafts);
    // Each entry names the row that is stuck, so the two cancelled bills show as "cancel_bill 2"
    // and "bill 3". They come after the final bill and before the other kinds.
    EXPECT_EQ(p.needs_check, (std::vector<std::string>{"bill 1", "cancel_bill 2", "bill 3", "receipt 1", "purchase 1",
                                                       "supplier_payment 1", "cash_move 1", "day_close 1"}));
    // One document of each of the six kinds; the two cancelled bills are not exported.
    EXPECT_EQ(plan(std::nullopt).drafts.size(), 6u);
    EXPECT_TRUE(plan(std::nullopt).needs_check.empty());
}

// The good sale of 9 April is not planned either when the range includes the bad bill. A range
// that ends before the bad bill's date never meets it and succeeds.
TEST_F(PlannerTest, OneBadDocumentFailsTheWholePlan) {
    add_cash_sale("2024-04-09");
    // The bill has its own number so that the error can be seen to name it.
    add_bill(BillSpec{.number = "S1/77",
                      .date = "2024-04-10",
                      .lines = {{1800, 10000, 900, 900, 0, 0}},
                      .payments = {{"credit", 11800}}});
    auto r = build_book_vouchers(shop, kTarget, kAll[0], kAll[1]);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "S1/77: credit bill without a customer");
    EXPECT_FALSE(build_book_vouchers(shop, std::nullopt, kAll[0], kAll[1]));
    EXPECT_TRUE(build_book_vouchers(shop, std::nullopt, "2024-04-09", "2024-04-09"));
}

// The first purchase is all zeros and leaves nothing to enter. The second, 100 without tax, is
// just enough for a debit and a credit.
TEST_F(PlannerTest, APurchaseOfFewerThanTwoEntriesMakesNoVoucher) {
    add_purchase(test::PurchaseSpec{.supplier_id = agro, .lines = {{1800, 0, 0, 0, 0, 0}}});
    add_purchase(test::PurchaseSpec{.supplier_id = agro, .lines = {{1800, 100, 0, 0, 0, 0}}});
    EXPECT_EQ(outline(plan()),
              (std::vector<std::string>{"2024-04-10 Purchase POS purchase 2, supplier invoice INV-1 [purchase 2]"}));
}

// A file made before the link's indexes gets them when put into use, and
// the look-ups of a period, of the cancelled bills and of a voucher's bills
// read them rather than whole tables.
TEST_F(PlannerTest, AnOlderFileGetsTheLinksIndexesWhenPutIntoUse) {
    // Each index is paired with a look-up it must serve. The queries are written out here, so a
    // look-up changed elsewhere has to be changed here too for this test to follow it.
    const struct {
        const char* index;
        const char* query;
    } cases[] = {
        {"bills_status_date",
         "SELECT id FROM bills WHERE status='cancelled' AND date BETWEEN ?1 AND ?2 ORDER BY date,id"},
        {"customer_txns_kind_date",
         "SELECT id FROM customer_txns WHERE kind='receipt' AND date BETWEEN ?1 AND ?2 ORDER BY date,id"},
        {"supplier_txns_kind_date",
         "SELECT id FROM supplier_txns WHERE kind IN ('payment','purchase_paid') AND date BETWEEN ?1 AND ?2"},
        {"cash_moves_date", "SELECT id FROM cash_moves WHERE date BETWEEN ?1 AND ?2 ORDER BY date,id"},
        {"sessions_status_date",
         "SELECT id FROM sessions WHERE status='closed' AND date BETWEEN ?1 AND ?2 ORDER BY date,id"},
        {"postings_voucher", "SELECT COUNT(*) FROM postings WHERE target=?1 AND voucher_id=?2 AND doc='bill'"},
    };
    // Dropping the indexes leaves the file as one made before they existed; start_using then has
    // to create them again.
    for (const auto& c : cases) exec(fmt::format("DROP INDEX {}", c.index));
    ASSERT_TRUE(start_using(shop));
    for (const auto& c : cases) {
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM sqlite_master WHERE name='{}'", c.index)), 1) << c.index;
        // SQLite describes the query's steps without running it, so the parameters can stay
        // unbound. The description is the fourth column, number 3 counting from zero.
        auto st = must(shop.db.prepare(fmt::format("EXPLAIN QUERY PLAN {}", c.query)));
        std::string plan;
        while (must(st.step())) plan += must(st.text(3)) + "; ";
        // SQLite writes "USING INDEX name (...)" or "USING COVERING INDEX name (...)", and this
        // text matches both. The space after the name keeps a longer index name that begins the
        // same from passing.
        EXPECT_NE(plan.find(fmt::format("INDEX {} ", c.index)), std::string::npos) << plan;
    }
}

}  // namespace
}  // namespace zpos
