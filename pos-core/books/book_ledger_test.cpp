/*
 * Runs ensure_book_ledger against companies built in memory and checks the result through SQL on
 * the ledgers and edit_log tables. One test passes a mixed list and counts what was added; the
 * other walks a table of refusals, each against a company of its own. Name lookup, group rules and
 * GSTIN checks run in the real core, so the expected texts pin its wording too.
 */
#include "books/book_ledger.h"

#include <gtest/gtest.h>

#include "books/books_fixture.h"
#include "tq/company_fixture.h"

namespace zpos {
namespace {

using tq::test::int_of;
using tq::test::memory_company;
using tq::test::text_of;

TEST(EnsureBookLedger, MakesOnlyWhatIsMissingOnce) {
    auto book = memory_company();
    const std::int64_t ledgers = int_of(book, "SELECT COUNT(*) FROM ledgers");
    // Three of the six are new. Cash is in a fresh company already, and " cash " finds it once
    // trimmed and compared without case; the second Ravi line is dropped as already seen.
    ASSERT_TRUE(ensure_book_ledger(book, {{"Cash", "Cash-in-Hand", ""},
                                          {"Ravi Kumar [C7]", "Sundry Debtors", "27aapfu0939f1zv"},
                                          {" cash ", "Cash-in-Hand", ""},
                                          {"Ravi Kumar [C7]", "Sundry Debtors", "27aapfu0939f1zv"},
                                          {"Sales GST 18%", "sales accounts", ""},
                                          {"Mehta [C8]", "Sundry debtors", ""}}));
    EXPECT_EQ(int_of(book, "SELECT COUNT(*) FROM ledgers"), ledgers + 3);
    EXPECT_EQ(text_of(book, "SELECT gstin||' '||bill_wise FROM ledgers WHERE name='Ravi Kumar [C7]'"),
              "27AAPFU0939F1ZV 1");
    // Bill by bill only under the group named exactly.
    EXPECT_EQ(int_of(book, "SELECT bill_wise FROM ledgers WHERE name='Mehta [C8]'"), 0);
    EXPECT_EQ(text_of(book, "SELECT after FROM edit_log WHERE entity='ledger' AND after LIKE 'Sales%'"),
              "Sales GST 18% | Sales Accounts | opening 0.00");
    const std::int64_t log = int_of(book, "SELECT COUNT(*) FROM edit_log");
    // The draft differs from the stored ledger in its empty GSTIN, yet nothing is rewritten: the
    // edit log gains no row.
    ASSERT_TRUE(ensure_book_ledger(book, {{"Ravi Kumar [C7]", "Sundry Debtors", ""}}));
    EXPECT_EQ(int_of(book, "SELECT COUNT(*) FROM edit_log"), log);
}

TEST(EnsureBookLedger, TheFirstLedgerThatCannotBeMadeEndsTheCall) {
    const struct {
        LedgerDraft ledger;
        const char* error;
    } cases[] = {
        {{"Duties & Taxes", "Current Liabilities", ""},
         "could not create ledger 'Duties & Taxes' in Books: 'Duties & Taxes' already exists"},
        {{"Year End", "Profit & Loss A/c", ""},
         "could not create ledger 'Year End' in Books: ledgers cannot be created under Profit & Loss A/c"},
        {{"Ravi [C7]", "Sundry Debtors", " 27AAPFU0939F1ZX "},
         "could not create ledger 'Ravi [C7]' in Books: '27AAPFU0939F1ZX' is not a valid GSTIN"},
        {{" Odd ", "No Such Group", ""}, "could not create ledger ' Odd ' in Books: not found: group 'No Such Group'"},
        {{"  ", "Sales Accounts", ""}, "could not create ledger '  ' in Books: ledger name is required"},
    };
    for (const auto& c : cases) {
        // A new company for each case, so "Made First" is absent at the start and the count of 1
        // below comes from this call.
        auto book = memory_company();
        auto r = ensure_book_ledger(
            book, {{"Made First", "Indirect Expenses", ""}, c.ledger, {"Never", "Indirect Expenses", ""}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.error);
        // What came before stays; what comes after is not looked at.
        EXPECT_EQ(int_of(book, "SELECT COUNT(*) FROM ledgers WHERE name IN ('Made First','Never')"), 1);
    }
}

}  // namespace
}  // namespace zpos
