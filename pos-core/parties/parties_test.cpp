/*
 * Drives the customer and supplier saves, lookups and searches against a shop's database, then
 * compares the answers, the refusal texts and the rows left behind. The fixture supplies the shop,
 * the logins and the SQL helpers; its `add` functions unwrap saves that must succeed, while
 * refusal tests call the save functions directly and compare `written()` before and after. Many
 * expectations name ids and generated codes literally, and those follow from how many parties a
 * test has saved so far, so adding or moving a save inside a test shifts the numbers after it.
 * Some rows and schema changes are made by raw SQL, to reach states that a party save does not
 * produce.
 */
#include "parties/parties.h"

#include <gtest/gtest.h>

#include "base/dates.h"
#include "shop/country.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// A GSTIN of the given state that passes the check: the check character is
// the one of the 36 that makes the whole valid.
std::string valid_gstin(std::string_view first_fourteen) {
    // Tries each candidate in turn and lets `gstin_valid` decide, so the tests hold no second copy
    // of the check character's arithmetic.
    for (char ch : std::string_view("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        std::string candidate = std::string(first_fourteen) + ch;
        if (gstin_valid(candidate)) return candidate;
    }
    // Reached when the fourteen characters are themselves malformed, since then no ending can
    // pass; throwing stops the test at its bad input instead of feeding it an empty GSTIN.
    throw std::runtime_error("no check character fits");
}

// A record with only the named fields set, the rest at their defaults.
template <typename R, typename F>
R with(F fill) {
    // The record starts value by value from the defaults in parties.h, so a field added there
    // takes part in the comparisons with its default and needs no change here. F is a template
    // parameter, so lambdas that capture an id work as well as plain function pointers.
    R r;
    fill(r);
    return r;
}

// The shop's customers and suppliers, with counts of everything a refused
// save must leave alone.
class PartiesTest : public test::ShopTest {
protected:
    using test::ShopTest::ShopTest;

    // Leaves id 0, so saving the result creates a customer. `active` stays false here, yet the row
    // is stored active, because the INSERT writes 1 whatever was sent.
    static Customer named(std::string_view name) {
        Customer c;
        c.name = name;
        return c;
    }
    static Supplier supplier_named(std::string_view name) {
        Supplier s;
        s.name = name;
        return s;
    }
    // Both overloads answer the id of the saved row, and both check the rights of whoever is
    // logged in, so they need a user who may make that save.
    std::int64_t add(const Customer& c) { return must(save_customer(shop, c)); }
    std::int64_t add(const Supplier& s) { return must(save_supplier(shop, s)); }

    // Every row a party save writes.
    std::string written() {
        // Counts rows and does not look at their contents. It shows that a refused save added
        // nothing, but an UPDATE that changed an existing row would leave this text the same;
        // tests of refused alterations also read the row back.
        return fmt::format("{} customers, {} customer rows, {} suppliers, {} supplier rows, {} audit rows",
                           int_of("SELECT COUNT(*) FROM customers"), int_of("SELECT COUNT(*) FROM customer_txns"),
                           int_of("SELECT COUNT(*) FROM suppliers"), int_of("SELECT COUNT(*) FROM supplier_txns"),
                           audit_rows());
    }
    // ABORT undoes the failing INSERT but leaves the surrounding transaction open, so it is up to
    // the save to roll back what it wrote earlier. Table and message go into the SQL text as they
    // are, so the message must not contain a single quote. The trigger stays until it is dropped
    // by its name, `refuse_` and the table.
    void refuse_inserts_into(std::string_view table, std::string_view why) {
        ASSERT_TRUE(
            shop.db.exec(fmt::format("CREATE TRIGGER refuse_{0} BEFORE INSERT ON {0} "
                                     "BEGIN SELECT RAISE(ABORT,'{1}'); END",
                                     table, why)));
    }
};

// The same fixture over a shop outside India, where `gst_details` skips the GSTIN check and leaves
// the state code as sent, apart from trimming.
class ForeignPartiesTest : public PartiesTest {
protected:
    // PartiesTest inherits the constructors of ShopTest, which is what lets this class hand over
    // its own NewShop.
    ForeignPartiesTest()
        : PartiesTest(NewShop{.shop_name = "Gulf Traders",
                              .country = "AE",
                              .state_code = "",
                              .tax_id = "100234567800003",
                              .address = "",
                              .phone = "",
                              .owner_name = test::kOwnerName,
                              .owner_pin = test::kOwnerPin,
                              .outlet_name = "Main shop"}) {}
};

// A generated code is built from the highest id in the table plus one, not from the id of the row
// being saved. The two agree for a new row here, but not when an existing row is saved with an
// empty code.
TEST_F(PartiesTest, CodesAreGeneratedWhenLeftEmptyOnCreateAndAlterationAlike) {
    EXPECT_EQ(add(named("First")), 1);
    EXPECT_EQ(must(customer(shop, 1)).code, "C00001");
    Customer typed = named("Second");
    typed.code = "  VIP-1 ";
    EXPECT_EQ(add(typed), 2);
    EXPECT_EQ(must(customer(shop, 2)).code, "VIP-1");
    EXPECT_EQ(add(named("Third")), 3);
    EXPECT_EQ(must(customer(shop, 3)).code, "C00003");

    // Saving an existing customer with an empty code gives it a new one,
    // named after the next id, not its own.
    Customer again = must(customer(shop, 2));
    // A single space counts as empty, because the code is trimmed before it is tested. Three
    // customers exist by now, so the next id is 4 and customer 2 becomes C00004.
    again.code = " ";
    EXPECT_EQ(add(again), 2);
    EXPECT_EQ(must(customer(shop, 2)).code, "C00004");

    // Suppliers count from their own table, so the first one gets number 1 although three
    // customers exist.
    EXPECT_EQ(add(supplier_named("Mill")), 1);
    EXPECT_EQ(must(supplier_by_id(shop, 1)).code, "V0001");
    Supplier mill = must(supplier_by_id(shop, 1));
    mill.code = "";
    // The supplier's own row is part of the maximum: with id 1 as the highest, the new code takes
    // number 2.
    EXPECT_EQ(add(mill), 1);
    EXPECT_EQ(must(supplier_by_id(shop, 1)).code, "V0002");

    // The number is padded to at least five (four) digits, never cut.
    ASSERT_TRUE(
        shop.db.exec("INSERT INTO customers(id,code,name) VALUES(99999,'X','Big');"
                     "INSERT INTO suppliers(id,code,name) VALUES(9999,'Y','Big')"));
    // The highest id is 99999, so the next is 100000: six digits, which the width of five in the
    // format lets through whole. For suppliers 9999 leads to 10000 in the same way, past a width
    // of four.
    EXPECT_EQ(must(customer(shop, add(named("Wide")))).code, "C100000");
    EXPECT_EQ(must(supplier_by_id(shop, add(supplier_named("Wide")))).code, "V10000");
    // The customer saved just above holds id 100000, and asking for the next id does not reserve
    // it.
    EXPECT_EQ(must(next_customer_id(shop)), 100001);
}

// The generator does not look for a free code; the unique column refuses the clash, and
// `map_constraint_error` turns the database's error into the message expected here.
TEST_F(PartiesTest, AGeneratedCodeThatMeetsATypedOneIsRefused) {
    add(named("One"));
    Customer typed = named("Two");
    // This customer gets id 2, so the next generated code will be number 3, which is the code it
    // has just taken by hand.
    typed.code = "C00003";
    add(typed);
    const auto before = written();
    auto r = save_customer(shop, named("Three"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "a customer with that code already exists");
    EXPECT_EQ(written(), before);

    Supplier s = supplier_named("Mill");
    // The supplier gets id 1 while its typed code uses number 2, the number the next supplier's
    // generated code will ask for.
    s.code = "V0002";
    add(s);
    auto dup = save_supplier(shop, supplier_named("Other"));
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().text(), "a supplier with that code already exists");
}

TEST_F(PartiesTest, APhoneKeepsOnlyItsAsciiDigitsAndPlusSigns) {
    // The filter works byte by byte. Each byte of a non-ASCII character in UTF-8 is 0x80 or above,
    // so none of them can pass for a digit or a plus sign.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"+91 98200-12345", "+919820012345"},
        {" 98 200 12345 ", "9820012345"},
        {"(022) 2345 6789 ext. 12", "0222345678912"},
        {"call me", ""},
        {"\xD9\xA3\xD9\xA4", ""},  // Arabic-Indic digits are no ASCII digits
        {"\xEF\xBC\x99"
         "1",
         "1"},  // nor is a full-width nine
        {"++1", "++1"},
    };
    // All of these customers stay active in one shop, so the kept numbers must differ from each
    // other unless they are empty. The first two cases can stand side by side because a number
    // with its country code and the same number without it are different text.
    for (const auto& c : cases) {
        Customer in = named("Caller");
        in.phone = c.typed;
        EXPECT_EQ(must(customer(shop, add(in))).phone, c.kept) << c.typed;
    }
}

// The clash is judged on the stripped number, so a space in one entry and a hyphen in the other do
// not hide it. The refusal quotes the stripped number and the holder's trimmed name.
TEST_F(PartiesTest, APhoneHeldByAnotherActiveCustomerIsRefused) {
    Customer bakery = named("  Corner Bakery ");
    bakery.phone = "98200 12345";
    const auto bakery_id = add(bakery);
    EXPECT_EQ(must(customer(shop, bakery_id)).name, "Corner Bakery");

    Customer other = named("Other");
    other.phone = "98200-12345";
    const auto before = written();
    auto r = save_customer(shop, other);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "phone 9820012345 is already used by Corner Bakery");
    EXPECT_EQ(written(), before);

    // The customer itself keeps its number; an inactive holder lets it go.
    Customer same = must(customer(shop, bakery_id));
    same.active = true;
    // The query for a holder leaves out the id being saved; without that, no customer with a phone
    // could be altered while active.
    EXPECT_EQ(add(same), bakery_id);
    same.active = false;
    EXPECT_EQ(add(same), bakery_id);
    // `other` still has id 0 and the same phone as before. It is accepted now because the holder
    // query reads active rows alone, and the larger id shows that a new row was made.
    EXPECT_GT(add(other), bakery_id);

    // A phone of letters leaves nothing, and nothing is never a clash.
    Customer a = named("A"), b = named("B");
    a.phone = "none";
    b.phone = "n/a";
    add(a);
    // With no digits left the holder query is skipped altogether. If it ran, the empty phone of
    // the first customer would refuse the second.
    EXPECT_TRUE(save_customer(shop, b));
}

// Customers and suppliers share `gst_details`, so each case is put through both saves and must
// give the same result.
TEST_F(PartiesTest, AGstinIsCheckedInAnIndianShopAndDecidesTheState) {
    // The state sent with this GSTIN is 27 but its first two characters are 29, and 29 is what
    // must be stored. The third case has no GSTIN, so there the sent state survives, trimmed.
    const std::string karnataka = valid_gstin("29AAPFU0939F1Z");
    const struct {
        std::string gstin;
        std::string state_code;
        std::string saved_gstin;
        std::string saved_state;
        const char* error;  // nullptr: saved
    } cases[] = {
        {" 27aapfu0939f1zv ", "29", "27AAPFU0939F1ZV", "27", nullptr},
        {karnataka, " 27 ", karnataka, "29", nullptr},
        {"", " 29 ", "", "29", nullptr},
        {"27aapfu0939f1zx", "27", "", "", "'27AAPFU0939F1ZX' is not a valid GSTIN"},
        {"27AAPFU0939F1Z", "27", "", "", "'27AAPFU0939F1Z' is not a valid GSTIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gstin);
        Customer in = named("Trader");
        in.gstin = c.gstin;
        in.state_code = c.state_code;
        Supplier sin = supplier_named("Trader");
        sin.gstin = c.gstin;
        sin.state_code = c.state_code;
        // Both saves run before the error is looked at, so a case that refuses one kind of party
        // and accepts the other fails the test.
        auto as_customer = save_customer(shop, in);
        auto as_supplier = save_supplier(shop, sin);
        if (c.error) {
            ASSERT_FALSE(as_customer);
            ASSERT_FALSE(as_supplier);
            EXPECT_EQ(as_customer.error().text(), c.error);
            EXPECT_EQ(as_supplier.error().text(), c.error);
            // A refused save has no id to load, so the comparisons below apply to accepted cases
            // alone.
            continue;
        }
        auto saved = must(customer(shop, must(std::move(as_customer))));
        EXPECT_EQ(saved.gstin, c.saved_gstin);
        EXPECT_EQ(saved.state_code, c.saved_state);
        auto saved_supplier = must(supplier_by_id(shop, must(std::move(as_supplier))));
        EXPECT_EQ(saved_supplier.gstin, c.saved_gstin);
        EXPECT_EQ(saved_supplier.state_code, c.saved_state);
    }
}

// The tax number is still trimmed and upper-cased, but it decides nothing: the state sent beside
// it is kept even when the number has the shape of a GSTIN.
TEST_F(ForeignPartiesTest, ATaxNumberOutsideIndiaIsKeptUpperCasedWithoutACheck) {
    Customer in = named("Trader");
    in.gstin = " trn-100234 ";
    in.state_code = " 29 ";
    auto saved = must(customer(shop, add(in)));
    EXPECT_EQ(saved.gstin, "TRN-100234");
    EXPECT_EQ(saved.state_code, "29");
    Supplier sin = supplier_named("Trader");
    sin.gstin = "27aapfu0939f1zx";  // would fail the check in India
    sin.state_code = "07";
    auto supplier = must(supplier_by_id(shop, add(sin)));
    // This is the text that the Indian shop refuses in the test above. The state stays 07 rather
    // than becoming 27, the number's first two characters.
    EXPECT_EQ(supplier.gstin, "27AAPFU0939F1ZX");
    EXPECT_EQ(supplier.state_code, "07");
}

// The order of the checks decides which message the person at the counter sees. Moving a check in
// `save_customer` changes the answer of at least one case here.
TEST_F(PartiesTest, ACustomerSaveRefusesInItsOrderAndWritesNothing) {
    Customer holder = named("Holder");
    holder.phone = "111";
    add(holder);
    // Gives the case that alters customer 2 an existing row whose content can be compared after
    // the refusal.
    add(named("Altered"));  // id 2
    add_user("Ravi", Role::Cashier);

    // Each case breaks its own rule and every later one, so only the first
    // rule in order can answer.
    Customer all_wrong = named(" ");
    all_wrong.gstin = "BAD";
    // Strips down to 111, the number of the first customer.
    all_wrong.phone = "1-1-1";
    all_wrong.credit_limit = -1;
    all_wrong.price_list_id = 7;
    // Breaks no rule by itself. If a refused creation got as far as its account, this amount would
    // add a row that `written()` counts.
    all_wrong.opening_due = 50000;
    const struct {
        const char* what;
        bool logged_in;
        void (*fix)(Customer&);  // what is put right before the save
        const char* error;
    } cases[] = {
        {"nobody logged in", false, [](Customer&) {}, "please log in first"},
        {"name", true, [](Customer&) {}, "customer name is required"},
        {"gstin", true, [](Customer& c) { c.name = "Ok"; }, "'BAD' is not a valid GSTIN"},
        {"phone", true,
         [](Customer& c) {
             c.name = "Ok";
             c.gstin = "";
         },
         "phone 111 is already used by Holder"},
        {"credit limit", true,
         [](Customer& c) {
             c.name = "Ok";
             c.gstin = "";
             c.phone = "222";
         },
         "credit limit cannot be negative"},
        {"price list", true,
         [](Customer& c) {
             c.name = "Ok";
             c.gstin = "";
             c.phone = "222";
             c.credit_limit = 0;
         },
         "not found: price list 7"},
        {"no such customer", true,
         [](Customer& c) {
             c.name = "Ok";
             c.gstin = "";
             c.phone = "222";
             c.credit_limit = 0;
             c.price_list_id.reset();
             // The UPDATE succeeds without matching a row, so the refusal comes from the count of
             // changed rows after it. By then an empty code has already been replaced by a
             // generated one, which clashes with nobody.
             c.id = 999;
         },
         "not found: customer 999"},
        {"code", true,
         [](Customer& c) {
             c.name = "Ok";
             c.gstin = "";
             c.phone = "222";
             c.credit_limit = 0;
             c.price_list_id.reset();
             c.code = "C00001";
         },
         "a customer with that code already exists"},
        {"code on alteration", true,
         [](Customer& c) {
             c.name = "Ok";
             c.gstin = "";
             c.phone = "222";
             c.credit_limit = 0;
             c.price_list_id.reset();
             c.code = "C00001";
             // Here the UPDATE itself meets the unique code of customer 1. Without an id, as in
             // the case before, it is the INSERT; both pass through the same mapping and give the
             // same message.
             c.id = 2;
         },
         "a customer with that code already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for every case, so what one case puts right is wrong again in the next.
        Customer in = all_wrong;
        c.fix(in);
        if (c.logged_in) login("Ravi");  // a cashier may serve customers
        else logout();
        const auto before = written();
        auto r = save_customer(shop, in);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(written(), before);
        // The row count cannot show a changed name, so the row is read back. Loading a customer
        // checks no role, which is why this also works after the logout.
        EXPECT_EQ(must(customer(shop, 2)).name, "Altered");
    }
}

// The same cashier who may save customers is refused here, because this save asks for the
// purchases right. The first two cases send an empty name as well, which shows that the right is
// checked before the record.
TEST_F(PartiesTest, ASupplierSaveRefusesInItsOrderAndWritesNothing) {
    Supplier mill = supplier_named("Mill");
    mill.code = "MILL";
    add(mill);
    add_user("Ravi", Role::Cashier);
    const struct {
        const char* what;
        const char* user;  // nullptr: nobody
        void (*fill)(Supplier&);
        const char* error;
    } cases[] = {
        {"nobody", nullptr, [](Supplier& s) { s.name = " "; }, "please log in first"},
        {"cashier", "Ravi", [](Supplier& s) { s.name = " "; }, "Ravi cannot do this; ask the owner or a manager"},
        {"name", test::kOwnerName,
         [](Supplier& s) {
             s.name = " ";
             s.gstin = "BAD";
         },
         "supplier name is required"},
        {"gstin", test::kOwnerName,
         [](Supplier& s) {
             // The taken code would be refused too, but not until the write, so the GSTIN answers
             // first.
             s.code = "MILL";
             s.name = "Ok";
             s.gstin = "BAD";
         },
         "'BAD' is not a valid GSTIN"},
        {"code", test::kOwnerName,
         [](Supplier& s) {
             // The spaces are trimmed away before the write, so this meets the code MILL that is
             // already stored.
             s.code = " MILL ";
             s.name = "Ok";
             s.opening_due = 100;
         },
         "a supplier with that code already exists"},
        {"no such supplier", test::kOwnerName,
         [](Supplier& s) {
             // As with customers, an id without a row is noticed when the UPDATE has changed
             // nothing. Returning before the commit drops the transaction.
             s.id = 999;
             s.name = "Ok";
             s.opening_due = 100;
         },
         "not found: supplier 999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.user) login(c.user);
        else logout();
        const auto before = written();
        auto r = save_supplier(shop, with<Supplier>(c.fill));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(written(), before);
    }
    // An empty search matches every supplier, active or not, so this counts the whole table.
    EXPECT_EQ(must(suppliers(shop, "")).size(), 1u);
}

// A negative amount is an advance on the party's side and is booked like a debt, with its sign.
// Zero books no row at all, and the balance of an account without rows is 0.
TEST_F(PartiesTest, AnOpeningBalanceOfEitherSignStartsTheAccount) {
    const struct {
        std::int64_t opening_due;
        std::int64_t rows;
    } cases[] = {{50000, 1}, {0, 0}, {-20000, 1}};
    const std::string today = must(shop_today(shop.db));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening_due);
        Customer in = named("Corner Bakery");
        in.opening_due = c.opening_due;
        auto loaded = must(customer(shop, add(in)));
        EXPECT_EQ(loaded.due, c.opening_due);
        // The opening balance is not among the columns read back, so the loaded record keeps the
        // default. Its effect is seen in `due`.
        EXPECT_EQ(loaded.opening_due, 0);
        Supplier sin = supplier_named("Mill");
        sin.opening_due = c.opening_due;
        auto supplier = must(supplier_by_id(shop, add(sin)));
        EXPECT_EQ(supplier.due, c.opening_due);
        EXPECT_EQ(supplier.opening_due, 0);
        // The highest id belongs to the party saved just above, so the rows of earlier cases are
        // not counted.
        for (const char* sql : {"SELECT COUNT(*) FROM customer_txns WHERE customer_id=(SELECT MAX(id) FROM customers)",
                                "SELECT COUNT(*) FROM supplier_txns WHERE supplier_id=(SELECT MAX(id) FROM suppliers)"})
            EXPECT_EQ(int_of(sql), c.rows) << sql;
    }
    for (const char* table : {"customer_txns", "supplier_txns"}) {
        // In SQLite, joining text with NULL gives NULL and group_concat leaves NULLs out. The
        // expected text therefore also shows that mode, ref_id and session_id, which the insert
        // does not name, are filled by defaults and are not NULL. Two rows appear for three cases,
        // because the zero balance wrote none.
        EXPECT_EQ(text_of(fmt::format("SELECT group_concat(date||'|'||kind||'|'||amount||'|'||mode||'|'||ref_id||'|'||"
                                      "session_id||'|'||note, ';') FROM {}",
                                      table)),
                  fmt::format("{0}|opening|50000||0|0|Opening balance;{0}|opening|-20000||0|0|Opening balance", today))
            << table;
    }
    // Altering a customer books nothing, whatever opening balance is sent.
    Customer again = must(customer(shop, 1));
    // Only a creation calls `write_opening_row`, so the balance must stay 50000 and become neither
    // 7 nor 50007.
    again.opening_due = 7;
    add(again);
    EXPECT_EQ(must(customer(shop, 1)).due, 50000);
}

// Makes a later write of the save fail after the party's row has gone in, which shows that the row
// is taken back with it.
TEST_F(PartiesTest, APartyWithoutItsOpeningRowOrAuditRowIsNotSaved) {
    const struct {
        const char* table;  // where the insert is refused
        const char* error;
    } cases[] = {
        {"customer_txns", "database error: ledger refused"},
        {"supplier_txns", "database error: ledger refused"},
        {"audit_log", "database error: ledger refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        refuse_inserts_into(c.table, "ledger refused");
        const auto before = written();
        Customer in = named("Corner Bakery");
        in.opening_due = 50000;
        Supplier sin = supplier_named("Mill");
        sin.opening_due = 70000;
        auto as_customer = save_customer(shop, in);
        auto as_supplier = save_supplier(shop, sin);
        // An account table belongs to one kind of party, so its trigger stops that save and lets
        // the other through. Both kinds write to the audit log, so the third case stops both.
        const bool customer_refused = std::string_view(c.table) != "supplier_txns";
        const bool supplier_refused = std::string_view(c.table) != "customer_txns";
        EXPECT_EQ(!as_customer, customer_refused);
        EXPECT_EQ(!as_supplier, supplier_refused);
        if (customer_refused) {
            // The database's own message comes through, because `map_constraint_error` is applied
            // to the write of the party's row and not to the rows that follow it.
            EXPECT_EQ(as_customer.error().text(), c.error);
        }
        if (supplier_refused) {
            EXPECT_EQ(as_supplier.error().text(), c.error);
        }
        // In the two account cases one of the saves goes through and adds its rows, so unchanged
        // counts can be asked for in the audit case alone.
        if (customer_refused && supplier_refused) {
            EXPECT_EQ(written(), before);
        }
        // A transaction left open by a failed save would take in whatever is written next.
        EXPECT_FALSE(shop.db.in_transaction());
        // Without this the trigger would still refuse inserts in the cases after it.
        ASSERT_TRUE(shop.db.exec(fmt::format("DROP TRIGGER refuse_{}", c.table)));
    }
    // Only the saves that were whole are there, each with its opening row.
    EXPECT_EQ(text_of("SELECT group_concat(c.id||':'||t.amount) FROM customers c JOIN customer_txns t "
                      "ON t.customer_id=c.id"),
              "1:50000");
    EXPECT_EQ(text_of("SELECT group_concat(s.id||':'||t.amount) FROM suppliers s JOIN supplier_txns t "
                      "ON t.supplier_id=s.id"),
              "1:70000");
    // The joins above would not show a party that has no account row, so the tables are counted as
    // well.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM customers"), 1);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM suppliers"), 1);
}

// A save replaces the whole record: fields the caller leaves out are written with their defaults,
// not kept. A caller that wants to change one field has to load the record, change it and send all
// of it back.
TEST_F(PartiesTest, SavingOverwritesTheRecordButNeverItsPoints) {
    ASSERT_TRUE(shop.db.exec("INSERT INTO price_lists(name) VALUES('Wholesale')"));
    Customer in;
    in.code = "B1";
    in.name = "Corner Bakery";
    in.phone = "98200 12345";
    in.email = " orders@bakery.in ";
    in.address = " 4 Mill Lane ";
    in.price_list_id = 1;
    in.credit_limit = 100000;
    in.points = 500;  // billing's alone
    in.active = false;
    in.due = 999;  // summed, never saved
    const auto id = add(in);
    // Starts from what was sent and lists the differences a save makes. The comparison covers the
    // whole struct, so a field that is sent but not stored fails here.
    Customer expected = in;
    expected.id = id;
    expected.phone = "9820012345";
    expected.email = "orders@bakery.in";
    expected.address = "4 Mill Lane";
    expected.points = 0;
    expected.active = true;
    expected.due = 0;
    EXPECT_EQ(must(customer(shop, id)), expected);

    // Everything not sent is overwritten with its default, but the points
    // billing gave stay.
    ASSERT_TRUE(shop.db.exec("UPDATE customers SET points=40"));
    // Sends just an id and a name, so phone, email, address, price list and credit limit are
    // cleared and the customer becomes inactive.
    EXPECT_EQ(add(with<Customer>([&](Customer& c) {
                  c.id = id;
                  c.name = "Bakery";
              })),
              id);
    EXPECT_EQ(must(customer(shop, id)), with<Customer>([&](Customer& c) {
                  c.id = id;
                  // The empty code was replaced by the next id, 2, although this customer keeps id
                  // 1.
                  c.code = "C00002";
                  c.name = "Bakery";
                  c.points = 40;
              }));
    // The detail holds the code and name as stored, after trimming and code generation, so the
    // second entry shows the new code.
    EXPECT_EQ(text_of("SELECT group_concat(action||' '||entity||' '||entity_id||' '||detail, '; ') FROM audit_log "
                      "WHERE entity='customer'"),
              fmt::format("create customer {0} B1 Corner Bakery; alter customer {0} C00002 Bakery", id));

    Supplier sin;
    sin.code = "M1";
    sin.name = " Mill ";
    sin.phone = " 020-1234 ";
    sin.address = " Pune ";
    sin.due = 5;
    const auto sid = add(sin);
    // A supplier's phone is trimmed and no more, so its hyphen stays where a customer's would be
    // removed. The balance of 5 that was sent is gone, because the account has no rows.
    EXPECT_EQ(must(supplier_by_id(shop, sid)), with<Supplier>([&](Supplier& s) {
                  s.id = sid;
                  s.code = "M1";
                  s.name = "Mill";
                  s.phone = "020-1234";
                  s.address = "Pune";
                  s.active = true;
              }));
    // The code is sent again this time and so survives, while the phone and address are cleared
    // and the supplier becomes inactive.
    EXPECT_EQ(add(with<Supplier>([&](Supplier& s) {
                  s.id = sid;
                  s.code = "M1";
                  s.name = "Mill";
              })),
              sid);
    EXPECT_EQ(must(supplier_by_id(shop, sid)), with<Supplier>([&](Supplier& s) {
                  s.id = sid;
                  s.code = "M1";
                  s.name = "Mill";
              }));
    EXPECT_EQ(text_of("SELECT group_concat(action||' '||entity||' '||entity_id||' '||detail, '; ') FROM audit_log "
                      "WHERE entity='supplier'"),
              fmt::format("create supplier {0} M1 Mill; alter supplier {0} M1 Mill", sid));
}

// Searches go through name, phone, code and GSTIN with one pattern, and the answer comes in name
// order, whatever field matched.
TEST_F(PartiesTest, FindCustomersMatchesActiveCustomersByNameInOrderUpToTheLimit) {
    auto add_customer = [&](std::string_view code, std::string_view name, std::string_view phone = "",
                            std::string_view gstin = "") {
        Customer c;
        c.code = code;
        c.name = name;
        c.phone = phone;
        c.gstin = gstin;
        return add(c);
    };
    add_customer("K1", "Corner Bakery", "9820012345");
    add_customer("K2", "Anand Stores", "", "27AAPFU0939F1ZV");
    add_customer("ZBAKERY", "Zenith");
    add_customer("K4", "Bakery Two");
    const auto retired = add_customer("K5", "Old Bakery");
    // Loaded first and saved back whole, so that the customer keeps its name and code and differs
    // in `active` alone. A new customer could not be sent as inactive.
    Customer old = must(customer(shop, retired));
    old.active = false;
    add(old);
    add_customer("K6", "50% Off");

    auto names = [&](std::string_view text, std::int64_t limit) {
        std::string out;
        for (const auto& c : must(find_customers(shop, text, limit))) out += (out.empty() ? "" : ", ") + c.name;
        return out;
    };
    // The empty text becomes the pattern "%%" and matches everybody; a typed "%" does the same and
    // does not look for the percent sign in "50% Off". The text "200123" sits in the middle of
    // 9820012345. The one with an apostrophe finds nobody but causes no error, because the pattern
    // is bound. "old" fits just the inactive customer.
    const struct {
        const char* text;
        std::int64_t limit;
        const char* names;
    } cases[] = {
        {"", 40, "50% Off, Anand Stores, Bakery Two, Corner Bakery, Zenith"},
        {"", 2, "50% Off, Anand Stores"},
        {"", 1, "50% Off"},
        {" bakery ", 40, "Bakery Two, Corner Bakery, Zenith"},  // Zenith by its code
        {"BAKERY", 40, "Bakery Two, Corner Bakery, Zenith"},
        {"200123", 40, "Corner Bakery"},
        {"aapfu", 40, "Anand Stores"},
        {"n_t", 40, "Zenith"},  // "_" is any one character
        {"nt", 40, ""},
        {"%", 40, "50% Off, Anand Stores, Bakery Two, Corner Bakery, Zenith"},
        {"o'brien", 40, ""},
        {"old", 40, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.text, c.limit), c.names) << c.text << " " << c.limit;

    auto found = must(find_customers(shop, "corner", 5));
    ASSERT_EQ(found.size(), 1u);
    // Both ways of loading share `select_customers`, so the whole records must agree, balance
    // included.
    EXPECT_EQ(found[0], must(customer(shop, 1)));
}

// Unlike the customer search, this list has no limit and keeps inactive parties in it.
TEST_F(PartiesTest, SuppliersListsInactiveOnesAndOneIsFoundByItsId) {
    Supplier zeta;
    zeta.name = "Zeta Mills";
    zeta.phone = "020 5555";
    add(zeta);
    Supplier alpha_in;
    alpha_in.name = "Alpha Foods";
    alpha_in.gstin = "27AAPFU0939F1ZV";
    const auto old = add(alpha_in);
    // Reloaded so that the next save carries the generated code V0002 with it; an empty code would
    // have been replaced by a newly generated one.
    alpha_in = must(supplier_by_id(shop, old));
    alpha_in.active = false;
    add(alpha_in);
    auto names = [&](std::string_view text) {
        std::string out;
        for (const auto& s : must(suppliers(shop, text))) out += (out.empty() ? "" : ", ") + s.name;
        return out;
    };
    // Alpha Foods was saved second and is inactive, yet comes first, by its name.
    EXPECT_EQ(names(""), "Alpha Foods, Zeta Mills");
    EXPECT_EQ(names("MILL"), "Zeta Mills");
    EXPECT_EQ(names("v0002"), "Alpha Foods");
    EXPECT_EQ(names(" aapfu "), "Alpha Foods");
    EXPECT_EQ(names("5555"), "Zeta Mills");
    EXPECT_EQ(names("nothing"), "");

    // Rows written straight into the account must reach the balance too: 90000 - 30000 = 60000 for
    // supplier 2. The -5 belongs to supplier 1 and would show up if the accounts were mixed.
    ASSERT_TRUE(
        shop.db.exec("INSERT INTO supplier_txns(supplier_id,date,kind,amount) VALUES"
                     "(2,'2024-01-01','purchase',90000),(2,'2024-01-02','payment',-30000),"
                     "(1,'2024-01-02','payment',-5)"));
    auto alpha = must(supplier_by_id(shop, old));
    EXPECT_FALSE(alpha.active);
    EXPECT_EQ(alpha.due, 60000);
    EXPECT_EQ(must(suppliers(shop, "alpha")), std::vector<Supplier>{alpha});
    auto missing = supplier_by_id(shop, 7);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: supplier 7");
}

TEST_F(PartiesTest, ACustomerIsLoadedWithItsBalanceActiveOrNot) {
    const auto id = add(named("Corner Bakery"));
    Customer retired = must(customer(shop, id));
    retired.active = false;
    add(retired);
    ASSERT_TRUE(
        shop.db.exec("INSERT INTO customer_txns(customer_id,date,kind,amount) VALUES"
                     "(1,'2024-01-05','sale',10000),(1,'2024-01-06','receipt',-2500)"));
    auto c = must(customer(shop, id));
    // The sale of 10000 less the receipt of 2500. Being inactive hides a customer from the search,
    // not from loading by id, so its account stays readable.
    EXPECT_EQ(c.due, 7500);
    EXPECT_FALSE(c.active);
    auto missing = customer(shop, 7);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: customer 7");
}

// A file made before the party indexes were widened is brought up to date
// when it is put into use, once.
TEST_F(PartiesTest, AnOlderFileGetsItsPartyIndexesWhenPutIntoUse) {
    // Puts back the older state: no index on customer names, and account indexes that have their
    // present names but lack the amount.
    ASSERT_TRUE(
        shop.db.exec("DROP INDEX customers_name; DROP INDEX customer_txns_customer;"
                     "DROP INDEX supplier_txns_supplier;"
                     "CREATE INDEX customer_txns_customer ON customer_txns(customer_id);"
                     "CREATE INDEX supplier_txns_supplier ON supplier_txns(supplier_id);"));
    // Lists an index's columns in their order, sorted by seqno first because group_concat follows
    // the rows it is given. An index that does not exist yields no rows, hence NULL, which is
    // shown as "-".
    auto columns = [&](std::string_view index) {
        return text_of(
            fmt::format("SELECT COALESCE(group_concat(name),'-') FROM "
                        "(SELECT name FROM pragma_index_info('{}') ORDER BY seqno)",
                        index));
    };
    EXPECT_EQ(columns("customers_name"), "-");
    EXPECT_EQ(columns("customer_txns_customer"), "customer_id");
    ASSERT_TRUE(start_using(shop));
    EXPECT_EQ(columns("customers_name"), "name");
    // The narrow index already had this name, so looking for the name would not show that it is
    // out of date; its columns have to be compared.
    EXPECT_EQ(columns("customer_txns_customer"), "customer_id,amount");
    EXPECT_EQ(columns("supplier_txns_supplier"), "supplier_id,amount");

    // Once up to date, putting the file into use again writes nothing.
    const auto changes = int_of("PRAGMA schema_version");
    ASSERT_TRUE(start_using(shop));
    // SQLite raises schema_version whenever the schema changes, so an equal number means that no
    // index was dropped or built again.
    EXPECT_EQ(int_of("PRAGMA schema_version"), changes);

    // A balance is summed from the index alone, and a search walks the names
    // in order without sorting them.
    auto explained = [&](std::string_view sql) {
        // EXPLAIN QUERY PLAN describes the query without running it; the readable text is its
        // fourth column, number 3 counting from 0. The queries are written out here rather than
        // taken from parties.cpp, so a change to the sums or the search there has to be repeated
        // here.
        auto st = must(shop.db.prepare(fmt::format("EXPLAIN QUERY PLAN {}", sql)));
        std::string out;
        while (must(st.step())) out += must(st.text(3)) + "; ";
        return out;
    };
    // The word COVERING is what counts: it appears when the index holds every column the query
    // needs, which is why the amount is part of it.
    EXPECT_NE(explained("SELECT COALESCE(SUM(amount),0) FROM customer_txns t WHERE t.customer_id=1")
                  .find("USING COVERING INDEX customer_txns_customer"),
              std::string::npos);
    EXPECT_NE(explained("SELECT COALESCE(SUM(amount),0) FROM supplier_txns t WHERE t.supplier_id=1")
                  .find("USING COVERING INDEX supplier_txns_supplier"),
              std::string::npos);
    // A pattern that begins with "%" cannot narrow the index. The index serves the order instead,
    // so the walk can stop at the limit.
    const auto search = explained(
        "SELECT id FROM customers c WHERE c.active=1 AND c.name LIKE '%a%' "
        "ORDER BY c.name LIMIT 50");
    EXPECT_NE(search.find("customers_name"), std::string::npos) << search;
    // SQLite names a temporary B-tree in the plan when it has to sort; then every match would be
    // read before the first could be returned.
    EXPECT_EQ(search.find("TEMP B-TREE"), std::string::npos) << search;
}

}  // namespace
}  // namespace zpos
