/*
 * Checks the voucher line builders against worked paise figures, from the naming of ledgers up to
 * whole vouchers. The fixture stores two customers and a supplier, and hands out ledger names
 * built from a changeable copy of the shop's settings. Small helpers build bills whose totals
 * follow from their lines, so a case only has to supply payments that match. The builders return
 * the entries and fill a list of ledger drafts and a party name passed in by the caller, and the
 * tables compare these in exact order. Sales come first, then the bill's own voucher, receipts,
 * purchases, cash moves and day closes, and last the readers that load such rows by id.
 */
#include "books/voucher_lines.h"

#include <gtest/gtest.h>

#include "books/books_fixture.h"

namespace zpos {
namespace {

using test::must;
using test::ok;

// A valid GSTIN and one whose check character is wrong.
constexpr const char* kValidGstin = "27AAPFU0939F1ZV";
// Differs from the valid one in its last character alone. Ravi is stored with it, so his ledger
// must come out with an empty GSTIN while Mehta's keeps hers.
constexpr const char* kBadGstin = "27AAPFU0939F1ZX";

// The expected ledger names follow from the name and code stored here: "Ravi Kumar" with code "C7"
// becomes "Ravi Kumar [C7]". Changing a name or code means changing the expectations in the tests
// below.
class VoucherLinesTest : public test::BooksTest {
protected:
    // GoogleTest constructs the fixture anew for each test, so the three parties are added again
    // each time and a test can't depend on rows left by another.
    VoucherLinesTest() {
        ravi = add_customer("Ravi Kumar", "C7", kBadGstin);
        mehta = add_customer("Mehta Traders", "C8", kValidGstin);
        agro = add_supplier("Agro Supplies", "V1", kValidGstin);
    }
    // The names under the shop's settings with `change` made to them.
    template <typename F>
    LedgerNames names_with(F&& change) {
        // The change is made to a local copy and is not stored. Functions that take `shop` instead
        // of a LedgerNames therefore still see the stored settings, even after a test has asked
        // for names under another country.
        Settings s = must(load_settings(shop));
        change(s);
        return LedgerNames(shop, s);
    }
    // Returns a new object on each call, with no party ledgers remembered from an earlier case.
    LedgerNames names() {
        return names_with([](Settings&) {});
    }

    // Row ids, filled in by the constructor. Expected values refer to parties through them and not
    // through literal ids.
    std::int64_t ravi = 0;
    std::int64_t mehta = 0;
    std::int64_t agro = 0;
};

// Nothing is computed from the rate: the caller gives taxes that fit it. For line(1800, 10000,
// 900, 900) the rate is 18%, the tax on 10000 is 1800, and it is split into two halves of 900. The
// order is CGST, SGST, IGST, cess, so an inter-state line needs two explicit zeros before its
// IGST.
BillLine line(std::int64_t tax_bp, std::int64_t taxable, std::int64_t cgst, std::int64_t sgst, std::int64_t igst = 0,
              std::int64_t cess = 0) {
    BillLine l;
    l.tax_bp = tax_bp;
    l.taxable = taxable;
    l.cgst = cgst;
    l.sgst = sgst;
    l.igst = igst;
    l.cess = cess;
    return l;
}

// Payments are not set here; a test passes them separately or assigns them to the bill. They have
// to add up to the total computed below, or the entries won't sum to zero.
Bill bill_of(std::vector<BillLine> lines, std::string_view tax_mode = "intra_state", std::int64_t round_off = 0) {
    Bill b;
    b.id = 1;
    b.kind = "sale";
    b.number = "S1/9";
    b.counter = "1";
    b.user = "Asha";
    b.date = "2024-04-10";
    b.tax_mode = tax_mode;
    b.lines = std::move(lines);
    b.round_off = round_off;
    for (const auto& l : b.lines) {
        b.taxable += l.taxable;
        b.total += l.taxable + l.cgst + l.sgst + l.igst + l.cess;
    }
    // The round-off goes into the total but not into the taxable value. Lines of 11800 and 21000
    // with a round-off of 40 give a taxable value of 30000 and a total of 32840.
    b.total += round_off;
    return b;
}

// Mode "credit" is absent from the table because its ledger depends on the bill's customer, which
// a lookup by mode alone can't know; sales_voucher_lines deals with it.
TEST(ModeLedger, EachModeHasItsLedgerAndGroup) {
    const struct {
        const char* mode;
        const char* ledger;
        const char* group;
    } cases[] = {
        {"cash", "Cash", "Cash-in-Hand"},
        {"card", "Card Collections", "Bank Accounts"},
        {"upi", "UPI Collections", "Bank Accounts"},
        {"bank", "Bank Transfers", "Bank Accounts"},
        {"points", "Loyalty Points Redeemed", "Indirect Expenses"},
        {"voucher", "Store Credit Vouchers", "Current Liabilities"},
        {"cheque", "Sundry Receipts", "Suspense A/c"},
        {"Cash", "Sundry Receipts", "Suspense A/c"},  // compared exactly
        {"", "Sundry Receipts", "Suspense A/c"},
    };
    for (const auto& c : cases) {
        const ModeLedger m = mode_ledger(c.mode);
        EXPECT_EQ(m.ledger, c.ledger) << c.mode;
        EXPECT_EQ(m.group, c.group) << c.mode;
    }
}

// Rates are in basis points, 100 to the percent, and trailing zeros are dropped: 1800 gives 18%,
// 1250 gives 12.5%, 25 gives 0.25% and 5 gives 0.05%. The composition flag alone doesn't change a
// name; it matters only together with tax mode "no_tax". Outside Indian GST the inter-state mode
// makes no difference to the name.
TEST_F(VoucherLinesTest, RateLedgersAreNamedByRateTaxModeAndProfile) {
    const struct {
        const char* country;
        bool composition;
        std::int64_t rate_bp;
        const char* tax_mode;
        const char* name;
    } cases[] = {
        {"IN", false, 1800, "intra_state", "Sales GST 18%"},
        {"IN", false, 1800, "inter_state", "Sales IGST 18%"},
        {"IN", false, 1800, "single", "Sales GST 18%"},
        {"IN", false, 1250, "intra_state", "Sales GST 12.5%"},
        {"IN", false, 250, "intra_state", "Sales GST 2.5%"},
        {"IN", false, 25, "intra_state", "Sales GST 0.25%"},
        {"IN", false, 5, "intra_state", "Sales GST 0.05%"},
        {"IN", false, 0, "intra_state", "Sales GST 0%"},
        {"IN", false, 1800, "no_tax", "Sales"},
        {"IN", true, 1800, "no_tax", "Sales (Composition)"},
        {"IN", true, 1800, "intra_state", "Sales GST 18%"},
        {"AE", false, 500, "intra_state", "Sales VAT 5%"},
        {"AE", false, 500, "inter_state", "Sales VAT 5%"},
    };
    for (const auto& c : cases) {
        auto n = names_with([&](Settings& s) {
            s.country = c.country;
            s.composition = c.composition;
        });
        EXPECT_EQ(n.rate_ledger("Sales", c.rate_bp, c.tax_mode), c.name) << c.country << " " << c.rate_bp;
    }
    // The overload on `shop` reads the stored settings, so this also shows that the countries
    // tried in the loop were not saved.
    EXPECT_EQ(must(rate_ledger_name(shop, "Purchase", 1800, "inter_state")), "Purchase IGST 18%");
}

TEST_F(VoucherLinesTest, TaxLedgersFollowTheProfile) {
    EXPECT_EQ(must(tax_ledger_names(shop, "Output")),
              (TaxLedgers{"Output CGST", "Output SGST", "Output IGST", "Output Cess"}));
    EXPECT_EQ(must(tax_ledger_names(shop, "Input")),
              (TaxLedgers{"Input CGST", "Input SGST", "Input IGST", "Input Cess"}));
    auto vat = names_with([](Settings& s) { s.country = "AE"; });
    // Three slots hold the same name on purpose: amounts posted to them later merge into one
    // entry, while cess stays apart.
    EXPECT_EQ(vat.tax_ledgers("Output"), (TaxLedgers{"Output VAT", "Output VAT", "Output VAT", "Output Cess"}));
}

TEST_F(VoucherLinesTest, PartyLedgersCarryOnlyAValidGstin) {
    EXPECT_EQ(must(customer_ledger(shop, ravi)), (PartyLedger{"Ravi Kumar [C7]", ""}));
    EXPECT_EQ(must(customer_ledger(shop, mehta)), (PartyLedger{"Mehta Traders [C8]", kValidGstin}));
    EXPECT_EQ(must(supplier_ledger(shop, agro)), (PartyLedger{"Agro Supplies [V1]", kValidGstin}));
    EXPECT_EQ(customer_ledger(shop, 99).error().text(), "not found: customer 99");
    EXPECT_EQ(supplier_ledger(shop, 99).error().text(), "not found: supplier 99");
}

// "Purchases" goes from 500 to 300 when -200 is added and keeps its first place, while the
// lower-case name gets its own entry. The draft list grows with each non-zero call, not with each
// new name: the 0 for "Round Off" adds none, and the merged call adds a second draft for
// "Purchases", which makes three.
TEST(AddVoucherLine, MergesByExactNameAndPassesOverZero) {
    Entries entries;
    std::vector<LedgerDraft> ledgers;
    ASSERT_TRUE(add_voucher_line(entries, ledgers, "Purchases", "Purchase Accounts", 500));
    ASSERT_TRUE(add_voucher_line(entries, ledgers, "Round Off", "Indirect Expenses", 0));
    ASSERT_TRUE(add_voucher_line(entries, ledgers, "purchases", "Purchase Accounts", 7));
    ASSERT_TRUE(add_voucher_line(entries, ledgers, "Purchases", "Purchase Accounts", -200));
    EXPECT_EQ(entries, (Entries{{"Purchases", 300}, {"purchases", 7}}));
    EXPECT_EQ(ledgers.size(), 3u);
    // One paisa more than the largest 64-bit amount must give an error, because signed overflow is
    // undefined in C++ and a wrapped sum would turn a debit into a credit.
    ASSERT_TRUE(add_voucher_line(entries, ledgers, "Big", "Purchase Accounts", INT64_MAX));
    EXPECT_EQ(add_voucher_line(entries, ledgers, "Big", "Purchase Accounts", 1).error().text(), "amount is too large");
}

// Entries and ledgers are compared as ordered lists. They differ in length where amounts merge or
// drop out, since a ledger can be listed several times or without any entry.
struct SalesCase {
    const char* what;
    Bill bill;
    std::vector<PaymentLine> payments;
    Entries entries;
    std::vector<LedgerDraft> ledgers;
    std::string party;
};

// The third field is the GSTIN, which is empty for ledgers that belong to no party.
const LedgerDraft kCash{"Cash", "Cash-in-Hand", ""};
const LedgerDraft kCgst{"Output CGST", "Duties & Taxes", ""};
const LedgerDraft kSgst{"Output SGST", "Duties & Taxes", ""};
const LedgerDraft kIgst{"Output IGST", "Duties & Taxes", ""};
const LedgerDraft kSales18{"Sales GST 18%", "Sales Accounts", ""};

TEST_F(VoucherLinesTest, SalesLinesOfSalesWithWorkedFigures) {
    // The bill comes to 10000 + 900 + 900 = 11800, which the cash and credit case splits into 5000
    // and 6800.
    Bill with_ravi = bill_of({line(1800, 10000, 900, 900)});
    with_ravi.customer_id = ravi;
    Bill with_mehta = bill_of({line(1800, 10000, 900, 900)});
    with_mehta.customer_id = mehta;
    // In the first case CGST is 900 + 500 = 1400 and stays in the place where the 18% line first
    // named it, ahead of the 5% sales ledger. A customer on credit is listed among the payments,
    // but one who paid by UPI is listed last and has no entry. A card payment of 0 still lists its
    // ledger, whereas a tax of 0 lists none. In the last case 5000 and -5000 cancel, so no entries
    // remain, yet "Sales GST 18%" is listed twice.
    const SalesCase cases[] = {
        {"cash, two rates, round-off",
         bill_of({line(1800, 10000, 900, 900), line(500, 20000, 500, 500)}, "intra_state", 40),
         {{"cash", 32840}},
         {{"Cash", 32840},
          {"Sales GST 18%", -10000},
          {"Output CGST", -1400},
          {"Output SGST", -1400},
          {"Sales GST 5%", -20000},
          {"Round Off", -40}},
         {kCash,
          kSales18,
          kCgst,
          kSgst,
          {"Sales GST 5%", "Sales Accounts", ""},
          kCgst,
          kSgst,
          {"Round Off", "Indirect Expenses", ""}},
         ""},
        {"inter-state, round-off down",
         bill_of({line(1800, 10000, 0, 0, 1800), line(500, 20000, 0, 0, 1000)}, "inter_state", -20),
         {{"cash", 32780}},
         {{"Cash", 32780},
          {"Sales IGST 18%", -10000},
          {"Output IGST", -2800},
          {"Sales IGST 5%", -20000},
          {"Round Off", 20}},
         {kCash,
          {"Sales IGST 18%", "Sales Accounts", ""},
          kIgst,
          {"Sales IGST 5%", "Sales Accounts", ""},
          kIgst,
          {"Round Off", "Indirect Expenses", ""}},
         ""},
        {"cash and credit, customer with a bad GSTIN",
         with_ravi,
         {{"cash", 5000}, {"credit", 6800}},
         {{"Cash", 5000},
          {"Ravi Kumar [C7]", 6800},
          {"Sales GST 18%", -10000},
          {"Output CGST", -900},
          {"Output SGST", -900}},
         {kCash, {"Ravi Kumar [C7]", "Sundry Debtors", ""}, kSales18, kCgst, kSgst},
         "Ravi Kumar [C7]"},
        {"customer paid by UPI: the party without an entry",
         with_mehta,
         {{"upi", 11800}},
         {{"UPI Collections", 11800}, {"Sales GST 18%", -10000}, {"Output CGST", -900}, {"Output SGST", -900}},
         {{"UPI Collections", "Bank Accounts", ""},
          kSales18,
          kCgst,
          kSgst,
          {"Mehta Traders [C8]", "Sundry Debtors", kValidGstin}},
         "Mehta Traders [C8]"},
        {"a zero card payment and a cheque",
         bill_of({line(1800, 10000, 900, 900)}),
         {{"card", 0}, {"cheque", 11800}},
         {{"Sundry Receipts", 11800}, {"Sales GST 18%", -10000}, {"Output CGST", -900}, {"Output SGST", -900}},
         {{"Card Collections", "Bank Accounts", ""}, {"Sundry Receipts", "Suspense A/c", ""}, kSales18, kCgst, kSgst},
         ""},
        {"points and store credit",
         bill_of({line(0, 5000, 0, 0)}),
         {{"points", 1000}, {"voucher", 4000}},
         {{"Loyalty Points Redeemed", 1000}, {"Store Credit Vouchers", 4000}, {"Sales GST 0%", -5000}},
         {{"Loyalty Points Redeemed", "Indirect Expenses", ""},
          {"Store Credit Vouchers", "Current Liabilities", ""},
          {"Sales GST 0%", "Sales Accounts", ""}},
         ""},
        {"entries that come to zero are dropped, their ledgers kept",
         bill_of({line(1800, 5000, 0, 0), line(1800, -5000, 0, 0)}),
         {{"cash", 0}},
         {},
         {kCash, kSales18, kSales18},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Names, drafts and party start empty for each case, so nothing left by the previous one
        // can reach the comparison.
        auto n = names();
        std::vector<LedgerDraft> ledgers;
        std::string party;
        auto entries = must(sales_voucher_lines(n, c.bill, c.payments, ledgers, party));
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(ledgers, c.ledgers);
        EXPECT_EQ(party, c.party);
        // A voucher has to balance, so this also catches a table row whose own figures don't add
        // up. For the split payment: 5000 + 6800 - 10000 - 900 - 900 = 0.
        std::int64_t sum = 0;
        for (const auto& e : entries) sum += e.amount;
        EXPECT_EQ(sum, 0);
    }
}

TEST_F(VoucherLinesTest, CompositionAndVatProfilesNameTheirOwnLedgers) {
    auto composition = names_with([](Settings& s) { s.composition = true; });
    // Two rates are used because a "no_tax" ledger name carries no rate: 5000 and 3000 must end up
    // in a single entry of -8000.
    Bill no_tax = bill_of({line(1800, 5000, 0, 0), line(500, 3000, 0, 0)}, "no_tax");
    std::vector<LedgerDraft> ledgers;
    std::string party;
    EXPECT_EQ(must(sales_voucher_lines(composition, no_tax, {{"cash", 8000}}, ledgers, party)),
              (Entries{{"Cash", 8000}, {"Sales (Composition)", -8000}}));
    auto regular = names();
    EXPECT_EQ(must(sales_voucher_lines(regular, no_tax, {{"cash", 8000}}, ledgers, party)),
              (Entries{{"Cash", 8000}, {"Sales", -8000}}));

    // Under VAT the three tax slots are one ledger and merge; cess keeps its own.
    auto vat = names_with([](Settings& s) { s.country = "AE"; });
    // The taxes are spread over different slots to show the merge: 250 + 250 from the first line
    // and 100 of IGST from the second make -600 on "Output VAT". With 12000 taxable and 100 cess
    // the total is 12700, the amount paid by card.
    Bill vat_bill = bill_of({line(500, 10000, 250, 250, 0, 100), line(500, 2000, 0, 0, 100)});
    ledgers.clear();
    EXPECT_EQ(
        must(sales_voucher_lines(vat, vat_bill, {{"card", 12700}}, ledgers, party)),
        (Entries{{"Card Collections", 12700}, {"Sales VAT 5%", -12000}, {"Output VAT", -600}, {"Output Cess", -100}}));
}

TEST_F(VoucherLinesTest, CreditWithoutACustomerIsRefused) {
    auto n = names();
    std::vector<LedgerDraft> ledgers;
    std::string party;
    // The customer id is left unset, so there is no ledger to debit for the credit payment. The
    // error starts with the bill's number so that the document can be found.
    auto r = sales_voucher_lines(n, bill_of({line(1800, 10000, 900, 900)}), {{"credit", 11800}}, ledgers, party);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "S1/9: credit bill without a customer");
}

TEST_F(VoucherLinesTest, ABillsOwnVoucher) {
    Bill sale = bill_of({line(1800, 10000, 900, 900), line(500, 20000, 500, 500)}, "intra_state", 40);
    // bill_voucher takes no payment list and reads the bill's own, so it has to be filled in here
    // with the full total of 32840.
    sale.payments = {{"cash", 32840, ""}};
    auto n = names();
    auto v = must(bill_voucher(n, sale));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->action, DraftAction::New);
    EXPECT_EQ(v->docs, (std::vector<DocRef>{{"bill", 1}}));
    EXPECT_EQ(v->date, "2024-04-10");
    EXPECT_EQ(v->voucher.date, "2024-04-10");
    EXPECT_EQ(v->voucher.type_name, "Sales");
    EXPECT_EQ(v->voucher.number, "");
    EXPECT_EQ(v->voucher.narration, "POS bill S1/9 (counter 1, Asha)");
    EXPECT_EQ(v->voucher.party, "");

    // Its return takes every amount back, the cash refunded a credit.
    Bill back = sale;
    // The copied figures stay positive, as on the sale. The kind "return" is what selects the
    // credit note and the negation, and the original number supplies "against S1/9" in the
    // narration.
    back.id = 2;
    back.kind = "return";
    back.number = "R1/3";
    back.original_number = "S1/9";
    auto r = must(bill_voucher(n, back));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->voucher.type_name, "Credit Note");
    EXPECT_EQ(r->voucher.narration, "POS return R1/3 (counter 1, Asha) against S1/9");
    EXPECT_EQ(r->voucher.entries, (Entries{{"Cash", -32840},
                                           {"Sales GST 18%", 10000},
                                           {"Output CGST", 1400},
                                           {"Output SGST", 1400},
                                           {"Sales GST 5%", 20000},
                                           {"Round Off", 40}}));
    // Negating changes neither the names nor their order, so the same index is the same ledger in
    // both vouchers.
    for (std::size_t i = 0; i < r->voucher.entries.size(); ++i)
        EXPECT_EQ(r->voucher.entries[i].amount, -v->voucher.entries[i].amount);
    // The drafts carry no amounts, so a return needs the same ledgers as its sale.
    EXPECT_EQ(r->ledgers_to_ensure, v->ledgers_to_ensure);

    Bill to_mehta = bill_of({line(1800, 10000, 900, 900)});
    to_mehta.customer_id = mehta;
    // The GSTIN in the narration is the one on the bill, set separately from the one stored with
    // the customer.
    to_mehta.customer_gstin = kValidGstin;
    to_mehta.payments = {{"credit", 11800, ""}};
    auto g = must(bill_voucher(n, to_mehta));
    EXPECT_EQ(g->voucher.narration, "POS bill S1/9 (counter 1, Asha), GSTIN 27AAPFU0939F1ZV");
    EXPECT_EQ(g->voucher.party, "Mehta Traders [C8]");

    // A bill of nothing makes no voucher at all; one of a taxable value of
    // nothing but a total does.
    EXPECT_FALSE(must(bill_voucher(n, bill_of({line(0, 0, 0, 0)}))));
    // The taxable value is 0 but the round-off makes the total 1, so cash of 1 against a round-off
    // entry of -1 still balances and a voucher is due.
    Bill round_only = bill_of({line(0, 0, 0, 0)}, "intra_state", 1);
    round_only.payments = {{"cash", 1, ""}};
    EXPECT_TRUE(must(bill_voucher(n, round_only)));
}

// Stored amounts are negative, the opposite of the money moved: -5000 becomes a debit of 5000 to
// the mode's ledger and a credit of 5000 to the customer. The debit comes first among the entries,
// but the mode's ledger comes first among the drafts, which is why the two lists run in different
// orders for the supplier payment.
TEST_F(VoucherLinesTest, ReceiptsAndSupplierPayments) {
    auto n = names();
    std::vector<LedgerDraft> ledgers;
    std::string party;
    EXPECT_EQ(must(receipt_lines(n, PartyTxn{ravi, "2024-04-10", -5000, "upi", ""}, ledgers, party)),
              (Entries{{"UPI Collections", 5000}, {"Ravi Kumar [C7]", -5000}}));
    EXPECT_EQ(ledgers, (std::vector<LedgerDraft>{{"UPI Collections", "Bank Accounts", ""},
                                                 {"Ravi Kumar [C7]", "Sundry Debtors", ""}}));
    EXPECT_EQ(party, "Ravi Kumar [C7]");

    // Emptied so that the comparison below sees the supplier payment's drafts alone.
    ledgers.clear();
    EXPECT_EQ(must(supplier_payment_lines(n, PartyTxn{agro, "2024-04-10", -20000, "bank", ""}, ledgers, party)),
              (Entries{{"Agro Supplies [V1]", 20000}, {"Bank Transfers", -20000}}));
    EXPECT_EQ(ledgers, (std::vector<LedgerDraft>{{"Bank Transfers", "Bank Accounts", ""},
                                                 {"Agro Supplies [V1]", "Sundry Creditors", kValidGstin}}));
    EXPECT_EQ(party, "Agro Supplies [V1]");
}

TEST_F(VoucherLinesTest, PurchasesInRegularAndUnregisteredShops) {
    // The lines hold 17000 taxable and 2800 tax; less the round-off of 10 that gives the total of
    // 19790. With input tax claimed, the two 18% lines merge to 15000 and CGST is 900 + 450 + 50 =
    // 1400. Without it, value and tax go together as 19800 to "Purchases".
    BookPurchase bought{
        .id = 4,
        .kind = "purchase",
        .supplier_id = agro,
        .supplier_invoice = "AG-77",
        .date = "2024-04-10",
        .tax_mode = "intra_state",
        .round_off = -10,
        .total = 19790,
        .lines = {{1800, 10000, 900, 900, 0, 0}, {1800, 5000, 450, 450, 0, 0}, {500, 2000, 50, 50, 0, 0}}};
    // Amounts are positive here as well; the kind reverses the signs, so goods and tax become
    // credits and the supplier is debited with 11800.
    BookPurchase returned{.id = 5,
                          .kind = "return",
                          .supplier_id = agro,
                          .supplier_invoice = "",
                          .date = "2024-04-12",
                          .tax_mode = "inter_state",
                          .round_off = 0,
                          .total = 11800,
                          .lines = {{1800, 10000, 0, 0, 1800, 0}}};
    const struct {
        const char* what;
        bool unregistered;
        bool composition;
        const BookPurchase& purchase;
        Entries entries;
    } cases[] = {
        {"regular",
         false,
         false,
         bought,
         {{"Purchase GST 18%", 15000},
          {"Input CGST", 1400},
          {"Input SGST", 1400},
          {"Purchase GST 5%", 2000},
          {"Round Off", -10},
          {"Agro Supplies [V1]", -19790}}},
        {"unregistered",
         true,
         false,
         bought,
         {{"Purchases", 19800}, {"Round Off", -10}, {"Agro Supplies [V1]", -19790}}},
        {"composition",
         false,
         true,
         bought,
         {{"Purchases", 19800}, {"Round Off", -10}, {"Agro Supplies [V1]", -19790}}},
        {"return, inter-state",
         false,
         false,
         returned,
         {{"Purchase IGST 18%", -10000}, {"Input IGST", -1800}, {"Agro Supplies [V1]", 11800}}},
        {"return, unregistered", true, false, returned, {{"Purchases", -11800}, {"Agro Supplies [V1]", 11800}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto n = names_with([&](Settings& s) {
            s.unregistered = c.unregistered;
            s.composition = c.composition;
        });
        std::vector<LedgerDraft> ledgers;
        std::string party;
        EXPECT_EQ(must(purchase_lines(n, c.purchase, ledgers, party)), c.entries);
        // The supplier's draft comes first although the supplier's entry comes last, so the order
        // of one list says nothing about the other.
        EXPECT_EQ(ledgers.front(), (LedgerDraft{"Agro Supplies [V1]", "Sundry Creditors", kValidGstin}));
        EXPECT_EQ(party, "Agro Supplies [V1]");
    }
}

TEST(OtherLines, CashMovesAndDayCloses) {
    // Both cash moves append to this one list, and the check after them expects exactly two
    // drafts: "Cash" is used in the entries but is not listed as a ledger to ensure.
    std::vector<LedgerDraft> ledgers;
    EXPECT_EQ(must(cash_move_lines(CashMoveRow{"pay_out", 2500, "tea", "2024-04-10"}, ledgers)),
              (Entries{{"Counter Expenses", 2500}, {"Cash", -2500}}));
    EXPECT_EQ(must(cash_move_lines(CashMoveRow{"pay_in", 10000, "float", "2024-04-10"}, ledgers)),
              (Entries{{"Counter Cash Introduced", -10000}, {"Cash", 10000}}));
    EXPECT_EQ(ledgers, (std::vector<LedgerDraft>{{"Counter Expenses", "Indirect Expenses", ""},
                                                 {"Counter Cash Introduced", "Capital Account", ""}}));
    // Without this the first draft would still be the one for "Counter Expenses", and the check on
    // front() further down would fail.
    ledgers.clear();
    // Short: the till lost cash; excess: it found some.
    EXPECT_EQ(must(day_close_lines(-500, ledgers)), (Entries{{"Cash", -500}, {"Cash Short / Excess", 500}}));
    EXPECT_EQ(must(day_close_lines(1000, ledgers)), (Entries{{"Cash", 1000}, {"Cash Short / Excess", -1000}}));
    EXPECT_EQ(ledgers.front(), (LedgerDraft{"Cash Short / Excess", "Indirect Expenses", ""}));
    // The second entry needs the difference with its sign turned, and the smallest 64-bit value
    // has no positive counterpart, so the call must return an error.
    EXPECT_EQ(day_close_lines(INT64_MIN, ledgers).error().text(), "amount is too large");
}

TEST_F(VoucherLinesTest, RowReadersReadByIdAndFailOnAMissingRow) {
    // The receipt is added as a positive 5000 and read back as -5000, the sign that receipt_lines
    // expects. The spaces around the note must survive the reading.
    const auto receipt = add_receipt(ravi, "2024-04-10", 5000, "upi", " part payment ");
    EXPECT_EQ(must(load_customer_txn(shop, receipt)), (PartyTxn{ravi, "2024-04-10", -5000, "upi", " part payment "}));
    const auto payment = add_supplier_payment(agro, "2024-04-11", 20000);
    EXPECT_EQ(must(load_supplier_txn(shop, payment)), (PartyTxn{agro, "2024-04-11", -20000, "bank", ""}));
    // The cash move is recorded against a session, so the session has to exist first.
    const auto day = add_session("2024-04-10");
    const auto move = add_cash_move(day, "pay_out", 2500, "tea", "2024-04-10");
    EXPECT_EQ(must(load_cash_move(shop, move)), (CashMoveRow{"pay_out", 2500, "tea", "2024-04-10"}));
    const auto purchase = add_purchase(
        test::PurchaseSpec{.supplier_id = agro, .lines = {{1800, 10000, 900, 900, 0, 0}, {500, 2000, 50, 50, 0, 0}}});
    auto p = must(load_book_purchase(shop, purchase));
    // 12000 taxable plus 1800 and 100 tax. The 5% line was added second and must be read back
    // second, because voucher entries follow the order of the lines.
    EXPECT_EQ(p.total, 13900);
    EXPECT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[1].tax_bp, 500);

    // These three pass on the database's own error, which names no document; the purchase reader
    // below reports the kind and id instead.
    EXPECT_EQ(load_customer_txn(shop, 99).error().text(), "database error: query returned no rows");
    EXPECT_EQ(load_supplier_txn(shop, 99).error().text(), "database error: query returned no rows");
    EXPECT_EQ(load_cash_move(shop, 99).error().text(), "database error: query returned no rows");
    EXPECT_EQ(load_book_purchase(shop, 99).error().text(), "not found: purchase 99");
}

}  // namespace
}  // namespace zpos
