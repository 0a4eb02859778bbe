/*
 * Checks the financial year arithmetic on its own, then the whole export against a shop built by
 * the fixture. The period test relies on bill numbers running on in the order the bills are added,
 * so a bill inserted in the middle shifts the numbers expected further down. Refusals are compared
 * by their full text, and a repeated export shows what may differ between two runs.
 */
#include "books/tally_export.h"

#include <regex>

#include <gtest/gtest.h>

#include "books/books_fixture.h"

namespace zpos {
namespace {

using test::BillSpec;
using test::must;

// A start month of 0 is read as 1 and 13 as 12. The empty text falls back to January 2000, which
// lies before April, hence 1999-04-01.
TEST(BooksFirstDay, TheFinancialYearHoldingTheFirstDate) {
    const struct {
        const char* from;
        std::uint32_t start;
        const char* first;
    } cases[] = {
        {"2024-03-15", 4, "2023-04-01"},  {"2024-04-01", 4, "2024-04-01"},
        {"2024-02-10", 4, "2023-04-01"},  {"2024-12-31", 4, "2024-04-01"},
        {"2024-02-10", 1, "2024-01-01"},  {"2024-02-10", 0, "2024-01-01"},
        {"2024-12-10", 13, "2024-12-01"}, {"2024-11-10", 12, "2023-12-01"},
        {"20x4-05-01", 4, "2000-04-01"},  {"2024-x5-01", 4, "2023-04-01"},  // no month reads as January
        {"2024", 4, "2023-04-01"},        {"", 4, "1999-04-01"},
    };
    for (const auto& c : cases) EXPECT_EQ(books_first_day(c.from, c.start), c.first) << c.from << " " << c.start;
}

class TallyExportTest : public test::BooksTest {
protected:
    // The code becomes part of the ledger name, so the period test looks for "Ravi Kumar [C7]".
    TallyExportTest() { ravi = add_customer("Ravi Kumar", "C7"); }

    // The texts with the GUIDs, which carry the time and process, made alike.
    static std::string without_guids(const std::string& text) {
        // Matches the prefix's time and process number, then the eight digits that end the GUID.
        static const std::regex guid("tqk-[0-9]+-[0-9]+-[0-9]{8}");
        return std::regex_replace(text, guid, "GUID");
    }
    // What the shop file holds beyond this test's control.
    std::string shop_state() {
        // Joined into one text so that a single comparison shows a new posting, a new audit entry
        // or a changed meta value.
        return text_of(
            "SELECT (SELECT COUNT(*) FROM postings)||' '||(SELECT COUNT(*) FROM audit_log)||' '||"
            "(SELECT group_concat(key||'='||value,';') FROM meta)");
    }
    std::int64_t ravi = 0;
};

TEST_F(TallyExportTest, RefusalsInOrder) {
    add_cash_sale("2024-04-10");
    add_user("Ravi", Role::Cashier);
    login("Ravi");
    // Both dates are bad as well, so this text shows that the right is checked first.
    EXPECT_EQ(export_tally(shop, "../../etc", "x").error().text(), "Ravi cannot do this; ask the owner or a manager");
    login(test::kOwnerName);
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"../../etc", "2024-04-30", "'../../etc' is not a date (use YYYY-MM-DD)"},
        {"2024-04-01", "2024/04/30", "'2024/04/30' is not a date (use YYYY-MM-DD)"},
        {"2024-04-01", "2024-04-31", "'2024-04-31' is not a valid date"},
        {"2024-05-01", "2024-05-31", "nothing to export in that period"},
    };
    for (const auto& c : cases) EXPECT_EQ(export_tally(shop, c.from, c.to).error().text(), c.error) << c.from;

    change_settings([](Settings& s) { s.shop_name = "  "; });
    EXPECT_EQ(export_tally(shop, "2024-04-01", "2024-04-30").error().text(), "company name is required");
    // Put back, or the next refusal would again be about the name.
    change_settings([](Settings& s) { s.shop_name = "Corner Store"; });

    // A voucher the company refuses ends the export.
    add_bill(BillSpec{.date = "2024-04-11", .lines = {{1800, 10000, 900, 900, 0, 0}}, .payments = {{"cash", 100}}});
    // Credits are 10000 + 900 + 900 = 11800 against a cash debit of 100, which leaves 11700, shown
    // as 117.00.
    EXPECT_EQ(export_tally(shop, "2024-04-01", "2024-04-30").error().text(),
              "POS bill S1/2 (counter 1, Asha): debits and credits differ by 117.00 (Sales voucher)");
    logout();
    EXPECT_EQ(export_tally(shop, "2024-04-01", "2024-04-30").error().text(), "please log in first");
}

TEST_F(TallyExportTest, APeriodsVouchersAndTheirMasters) {
    set_books("manual", "", "daily");
    // Takes number S1/1; the bills of the 10th follow as S1/2 to S1/4 and that of the 11th as
    // S1/5.
    add_cash_sale("2024-04-09");  // before the period
    add_cash_sale("2024-04-10");
    add_cash_sale("2024-04-10");
    const auto voided = add_cash_sale("2024-04-10");
    cancel(voided);
    add_session("2024-04-11", "open");
    add_cash_sale("2024-04-11");  // its day is still open: exported all the same
    add_receipt(ravi, "2024-04-12", 5000, "upi", "April");
    add_bill(BillSpec{.date = "2024-04-12", .lines = {{0, 0, 0, 0, 0, 0}}});  // nothing to post

    const auto before = shop_state();
    auto out = must(export_tally(shop, "2024-04-10", "2024-04-30"));
    // One voucher for the two live bills of the 10th, one for the 11th and one for the receipt;
    // the zero bill gives none.
    EXPECT_EQ(out.vouchers, 3);
    EXPECT_EQ(shop_state(), before);

    for (const char* text : {"<NARRATION>POS counter sales, Main shop (2 bills: S1/2 to S1/3)</NARRATION>",
                             "<NARRATION>POS counter sales, Main shop (1 bills: S1/5 to S1/5)</NARRATION>",
                             "<NARRATION>POS receipt from customer April</NARRATION>",
                             "<PARTYLEDGERNAME>Ravi Kumar [C7]</PARTYLEDGERNAME>", "<DATE>20240410</DATE>"})
        EXPECT_NE(out.vouchers_xml.find(text), std::string::npos) << text;
    EXPECT_EQ(out.vouchers_xml.find("S1/4"), std::string::npos);
    EXPECT_EQ(out.vouchers_xml.find("20240409"), std::string::npos);
    for (const char* text : {"<LEDGER NAME=\"Sales GST 18%\"", "<LEDGER NAME=\"Ravi Kumar [C7]\"",
                             "<LEDGER NAME=\"UPI Collections\"", "<SVCURRENTCOMPANY>Corner Store</SVCURRENTCOMPANY>"})
        EXPECT_NE(out.masters_xml.find(text), std::string::npos) << text;

    // Again: the same texts but for the GUIDs.
    auto again = must(export_tally(shop, "2024-04-10", "2024-04-30"));
    EXPECT_EQ(without_guids(again.vouchers_xml), without_guids(out.vouchers_xml));
    // Compared as they are, since the masters do not carry the prefix that changes with each
    // export.
    EXPECT_EQ(again.masters_xml, out.masters_xml);
    // Without this, the comparison of the vouchers would also pass if the GUIDs repeated.
    EXPECT_NE(again.vouchers_xml, out.vouchers_xml);
}

}  // namespace
}  // namespace zpos
