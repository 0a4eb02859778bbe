/*
 * Checks the parts of a UPI link one by one, then the whole reminder built from a real shop's
 * settings and customers. The encoder, payee and link tests are pure calls compared with exact
 * text. The reminder tests run on a shop fixture with three customers, one owing, one settled and
 * one in credit, and change the saved settings between cases. Expected texts are spelled out in
 * full, so a change of wording or order in the reminder has to be made here too.
 */
#include "billing/upi.h"

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "parties/parties.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using namespace std::string_literals;
using test::must;

TEST(UpiPercentEncode, KeepsTheUnreservedBytesAndEscapesEveryOther) {
    // The value is a std::string so that "a\0b"s keeps its zero byte; as a plain C string it would
    // end after the "a".
    const struct {
        std::string value;
        const char* encoded;
    } cases[] = {
        {"cornerstore@okaxis", "cornerstore@okaxis"},
        {"Ravi & Sons", "Ravi%20%26%20Sons"},
        {"-._~AZaz09", "-._~AZaz09"},
        {"a+b/c?d=e#f%g", "a%2Bb%2Fc%3Fd%3De%23f%25g"},
        {"é", "%C3%A9"},
        {"₹5", "%E2%82%B95"},
        {"\t\n\x7f", "%09%0A%7F"},
        {"a\0b"s, "a%00b"},
        {"\xff", "%FF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(upi_percent_encode(c.value), c.encoded) << c.value;
}

// The two fallbacks differ: a UPI name is trimmed before use, while the shop's name keeps its
// blanks. The last case shows that a no-break space counts as blank too.
TEST(UpiPayeeName, IsTheUpiNameTrimmedElseTheShopNameAsItIs) {
    EXPECT_EQ(upi_payee_name(" Ravi Traders ", "Corner Store"), "Ravi Traders");
    EXPECT_EQ(upi_payee_name("", " Corner Store "), " Corner Store ");
    EXPECT_EQ(upi_payee_name("\u00a0 \t", "Corner Store"), "Corner Store");
}

// Amounts are in paise. Those below a rupee check the leading zero and the padding, 5 giving
// "0.05", and the two limits check that no digit is lost at either end of the 64-bit range.
TEST(UpiLink, WritesTheAmountInRupeesAndPaise) {
    const struct {
        std::int64_t amount;
        const char* am;
    } cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {-5, "-0.05"},
        {7, "0.07"},
        {100, "1.00"},
        {250, "2.50"},
        {-250, "-2.50"},
        {123456789, "1234567.89"},
        {std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upi_link("shop@okaxis", "Shop", c.amount, ""),
                  fmt::format("upi://pay?pa=shop@okaxis&pn=Shop&am={}&cu=INR&tn=", c.am))
            << c.amount;
}

// Blanks around the UPI id and payee vanish, but those around the note come out as "%20", and its
// "/" as "%2F".
TEST(UpiLink, TrimsTheUpiIdAndPayeeButNotTheNote) {
    EXPECT_EQ(upi_link(" shop@okaxis\t", " Ravi & Sons ", 250, " Bill 7/A "),
              "upi://pay?pa=shop@okaxis&pn=Ravi%20%26%20Sons&am=2.50&cu=INR&tn=%20Bill%207%2FA%20");
    // Every parameter appears, also when empty.
    EXPECT_EQ(upi_link("", "", 0, ""), "upi://pay?pa=&pn=&am=0.00&cu=INR&tn=");
}

// Ravi (C00001) owes 1,23,456.78; Kiran owes nothing; Mohan is 500 in credit.
class ReminderTest : public test::ShopTest {
protected:
    // Ravi is saved first, and the links expected below carry his code C00001.
    ReminderTest() {
        ravi = add_customer("Ravi", 12345678);
        kiran = add_customer("Kiran", 0);
        mohan = add_customer("Mohan", -500);
    }

    // Sets no code, leaving that to save_customer. The opening due is in paise, and a negative one
    // puts the customer in credit.
    std::int64_t add_customer(std::string name, std::int64_t opening_due) {
        Customer c;
        c.name = std::move(name);
        c.active = true;
        c.opening_due = opening_due;
        return must(save_customer(shop, c));
    }

    // Changes the saved settings, which reminder_text loads afresh on each call. The parameter is
    // a plain function pointer, so the lambdas passed in cannot capture anything. A failed ASSERT
    // here leaves only this helper, not the test that called it.
    void set(void (*change)(Settings&)) {
        auto s = must(load_settings(shop));
        change(s);
        ASSERT_TRUE(save_settings(shop, s));
    }

    std::int64_t ravi = 0;
    std::int64_t kiran = 0;
    std::int64_t mohan = 0;
};

// The cases share one shop and run in order, so each starts from the settings the one before it
// saved. Moving or adding a case can therefore change what later ones should expect: the "no
// phone" case has no link only because the UPI id is still blank from the case above it.
TEST_F(ReminderTest, NamesTheDuesWithAUpiLinkWhereTheShopTakesUpi) {
    // Ends in a newline, so the "Pay by UPI" line can go between it and the closing, or be left
    // out with no gap.
    const char* greeting =
        "Namaste Ravi,\nThis is a friendly reminder from Corner Store that ₹1,23,456.78 is due on your account.\n";
    const char* closing = "Please ignore if already paid. Thank you.\n98200 00000";
    const struct {
        const char* what;
        void (*change)(Settings&);
        std::string text;
    } cases[] = {
        {"no UPI id", [](Settings&) {}, fmt::format("{}{}", greeting, closing)},
        {"a UPI id, no UPI name", [](Settings& s) { s.upi_vpa = " cornerstore@okaxis "; },
         fmt::format("{}Pay by UPI: upi://pay?pa=cornerstore@okaxis&pn=Corner%20Store&am=123456.78&cu=INR&tn=Dues%20"
                     "C00001\n{}",
                     greeting, closing)},
        {"a UPI id and name",
         [](Settings& s) {
             s.upi_vpa = "cornerstore@okaxis";
             s.upi_name = " Asha & Co ";
         },
         fmt::format("{}Pay by UPI: upi://pay?pa=cornerstore@okaxis&pn=Asha%20%26%20Co&am=123456.78&cu=INR&tn=Dues%20"
                     "C00001\n{}",
                     greeting, closing)},
        // A UPI id of blanks would send a link without a payee.
        {"a UPI id of blanks", [](Settings& s) { s.upi_vpa = " \u00a0 "; }, fmt::format("{}{}", greeting, closing)},
        {"no phone", [](Settings& s) { s.phone = ""; },
         fmt::format("{}Please ignore if already paid. Thank you.", greeting)},
        // Outside India: no UPI line, the profile's symbol as it is, with
        // its blank, and western grouping.
        {"a shop in the Emirates",
         [](Settings& s) {
             s.country = "AE";
             s.tax_id = "";
             // The case before emptied the phone, so it is put back for the last line of the
             // expected text.
             s.phone = "98200 00000";
             // With a usable UPI id set, it is the country's profile alone that keeps the link
             // out.
             s.upi_vpa = "cornerstore@okaxis";
         },
         "Namaste Ravi,\nThis is a friendly reminder from Corner Store that AED 123,456.78 is due on your account.\n"
         "Please ignore if already paid. Thank you.\n98200 00000"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure, since the loop runs them all from the same lines.
        SCOPED_TRACE(c.what);
        set(c.change);
        EXPECT_EQ(must(reminder_text(shop, ravi)), c.text);
    }
}

// Covers both sides of the limit: dues of 0 and -500 are refused, and 1 is accepted. The unknown
// id fails earlier, when the customer is looked up, and so gives a different error.
TEST_F(ReminderTest, RefusesACustomerWhoOwesNothing) {
    const struct {
        std::int64_t id;
        const char* error;
    } cases[] = {
        {kiran, "Kiran has no dues"},
        {mohan, "Mohan has no dues"},
        {999, "not found: customer 999"},
    };
    for (const auto& c : cases) {
        auto text = reminder_text(shop, c.id);
        // Has to stop the test, as the next line reads an error that exists only when the call
        // failed.
        ASSERT_FALSE(text) << c.id;
        EXPECT_EQ(text.error().text(), c.error);
    }
    // A paisa is a due.
    const auto tiny = add_customer("Tara", 1);
    // Compares only the opening, as the endings are covered by the test above.
    EXPECT_TRUE(must(reminder_text(shop, tiny))
                    .starts_with("Namaste Tara,\nThis is a friendly reminder from Corner Store "
                                 "that ₹0.01 is due on your account.\n"));
}

}  // namespace
}  // namespace zpos
