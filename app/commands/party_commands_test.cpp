/*
 * Checks the customer and supplier sub-commands by their full answer text, from saving and finding
 * through money moved to statements and dues. Cases go through `run` and `ask`, which masks
 * today's date, and they build on each other: ids, codes and balances in later cases follow from
 * the rows earlier ones stored. Two tests look beyond the answer: one compares row counts around
 * refused records, the other reads the error kept when the books link fails.
 */
#include <gtest/gtest.h>

#include "dispatch_fixture.h"
#include "parties/accounts.h"

namespace zpos::cmd {
namespace {

// The party sub-commands through `pos`, with the owner logged in. Today's
// date, where an answer holds it, is written "<today>".
class PartyCommands : public DispatchTest {
protected:
    // `today` is set before login() runs and is the date that `ask` masks and from which the age
    // of the oldest due is worked out.
    PartyCommands() : today(today_string()) { login(); }

    std::string ask(std::string_view cmd, std::string_view a) {
        std::string text = pos(cmd, a);
        // The search goes on from the place just replaced. The loop ends because the placeholder
        // holds no date that could match again.
        for (auto at = text.find(today); at != std::string::npos; at = text.find(today, at))
            text.replace(at, today.size(), "<today>");
        return text;
    }

    // Everything a party sub-command could write.
    std::string written() {
        // Five row counts joined into one string, so a single comparison covers both parties, both
        // ledgers and the audit log. A refused save that left only a log row would show as well.
        return on_shop([](Shop& s) {
            return fmt::format("{} {} {} {} {}", test::int_of(s.db, "SELECT COUNT(*) FROM customers"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM customer_txns"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM suppliers"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM supplier_txns"),
                               test::int_of(s.db, "SELECT COUNT(*) FROM audit_log"));
        });
    }

    // `answer` owns its text because the expected dues report is formatted at run time with the
    // number of days.
    struct Case {
        const char* cmd;
        const char* a;
        std::string answer;
    };
    // Cases run in the order given and a mismatch does not stop the rest, so one wrong save early
    // on can make several later cases fail too.
    void run(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(ask(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
    }

    std::string today;
};

TEST_F(PartyCommands, CustomersAndTheirAccounts) {
    // A customer who has owed since the first day of 2000, so the report's
    // days show the call's own today.
    ASSERT_EQ(pos("save_customer", R"({"customer":{"name":"Zed","code":"Z1"}})"), "1");
    // This row takes id 1 in the customer ledger. Corner Bakery's opening balance below therefore
    // gets 2 and its receipt 3, which is the id that receiving the money answers.
    exec("INSERT INTO customer_txns(customer_id,date,kind,amount) VALUES(1,'2000-01-01','sale',100)");
    // Worked out and not written as a constant, since the number grows by one each day; on
    // 2000-01-31 it would be 30.
    const auto zed_days = day_number(today) - day_number("2000-01-01");

    // A new customer's opening due of 50000 becomes a ledger row, so it reads back as `due` while
    // `opening_due` is 0; the `due`, `points` and `active` sent along are ignored. Three refused
    // receipts add nothing, so 50000 - 30000 leaves 20000. The statement runs by date: the receipt
    // of 2024 comes first at -30000, then today's opening row brings 20000. Overwriting customer 2
    // without a code assigns C00004, the number after C00003, but its ledger and due stay. Now
    // inactive, it is no longer found by the search.
    run({
        {"save_customer",
         R"({"customer":{"name":" Corner Bakery ","phone":"98200 12345","opening_due":50000,)"
         R"("active":false,"due":7,"points":9}})",
         "2"},
        {"customer", R"({"id":2})",
         R"({"active":true,"address":"","code":"C00002","credit_limit":0,"due":50000,"email":"","gstin":"","id":2,)"
         R"("name":"Corner Bakery","opening_due":0,"phone":"9820012345","points":0,"price_list_id":null,)"
         R"("state_code":""})"},
        // Integers are read leniently: anything but an integer is 0.
        {"customer", R"({"id":"2"})", "ERR not found: customer 0"},
        {"customer", R"({"id":2.0})", "ERR not found: customer 0"},
        {"customer", R"({})", "ERR not found: customer 0"},
        // The array form, the rest defaulted.
        {"save_customer", R"({"customer":[0,"","Anand Stores","","","","","",null,25000]})", "3"},
        {"find_customers", R"({"q":"","limit":0})",
         R"([{"active":true,"address":"","code":"C00003","credit_limit":25000,"due":0,"email":"","gstin":"","id":3,)"
         R"("name":"Anand Stores","opening_due":0,"phone":"","points":0,"price_list_id":null,"state_code":""}])"},
        {"find_customers", R"({"q":"","limit":-5})",
         R"([{"active":true,"address":"","code":"C00003",)"
         R"("credit_limit":25000,"due":0,"email":"","gstin":"","id":3,)"
         R"("name":"Anand Stores","opening_due":0,"phone":"","points":0,)"
         R"("price_list_id":null,"state_code":""}])"},
        {"find_customers", R"({"q":"","limit":"10"})",
         R"([{"active":true,"address":"","code":"C00003",)"
         R"("credit_limit":25000,"due":0,"email":"","gstin":"","id":3,)"
         R"("name":"Anand Stores","opening_due":0,"phone":"","points":0,)"
         R"("price_list_id":null,"state_code":""}])"},
        {"find_customers", R"({"q":" BAKERY ","limit":10})",
         R"([{"active":true,"address":"","code":"C00002","credit_limit":0,"due":50000,"email":"","gstin":"","id":2,)"
         R"("name":"Corner Bakery","opening_due":0,"phone":"9820012345","points":0,"price_list_id":null,)"
         R"("state_code":""}])"},
        {"find_customers", R"({"q":"nobody","limit":10})", "[]"},

        {"receive_from_customer",
         R"({"id":2,"amount":30000,"mode":"upi","date":"2024-01-20","outlet_id":1,)"
         R"("counter":"1","note":" part "})",
         "3"},
        {"receive_from_customer", R"({"id":2,"amount":"30000","mode":"upi","date":"2024-01-20","outlet_id":1})",
         "ERR amount must be more than zero"},
        {"receive_from_customer", R"({"id":2,"amount":100,"mode":"cash","date":"2024-01-20","outlet_id":1})",
         "ERR open the day at this counter first (Day → Open)"},
        {"receive_from_customer", R"({"id":2,"amount":100,"mode":"upi","date":5,"outlet_id":1})",
         "ERR '' is not a date (use YYYY-MM-DD)"},
        {"customer_statement", R"({"id":2})",
         R"([{"amount":-30000,"balance":-30000,"date":"2024-01-20","id":3,"kind":"receipt","mode":"upi",)"
         R"("note":"part","ref_id":0},)"
         R"({"amount":50000,"balance":20000,"date":"<today>","id":2,"kind":"opening","mode":"",)"
         R"("note":"Opening balance","ref_id":0}])"},
        {"customer_statement", R"({"id":99})", "[]"},
        {"customer_statement", R"({"id":"2"})", "[]"},
        // The receipt was taken before the opening balance by date, so it
        // pays it off in part and the rest is open since today.
        {"dues_report", R"({})",
         fmt::format(R"([{{"code":"Z1","credit_limit":0,"customer_id":1,"days":{},"due":100,"name":"Zed",)"
                     R"("oldest_unpaid":"2000-01-01","phone":""}},)"
                     R"({{"code":"C00002","credit_limit":0,"customer_id":2,"days":0,"due":20000,)"
                     R"("name":"Corner Bakery","oldest_unpaid":"<today>","phone":"9820012345"}}])",
                     zed_days)},
        // A customer saved with only an id and a name is overwritten whole:
        // a new code, the rest emptied, inactive.
        {"save_customer", R"({"customer":{"id":2,"name":"Bakery"}})", "2"},
        {"customer", R"({"id":2})",
         R"({"active":false,"address":"","code":"C00004","credit_limit":0,"due":20000,"email":"","gstin":"",)"
         R"("id":2,"name":"Bakery","opening_due":0,"phone":"","points":0,"price_list_id":null,"state_code":""})"},
        {"find_customers", R"({"q":"bakery","limit":10})", "[]"},
        {"save_customer", R"({"customer":{"id":9,"name":"Ghost"}})", "ERR not found: customer 9"},
        {"save_customer", R"({"customer":{"name":"Listed","price_list_id":4}})", "ERR not found: price list 4"},
    });
}

// Follows two suppliers through saving, searching, paying and their statements, and shows where
// suppliers differ from customers: a phone number keeps its inner blank, and inactive ones stay in
// the list.
TEST_F(PartyCommands, SuppliersAndTheirAccounts) {
    // Mill's opening 70000 takes ledger id 1, so the payment answers 2. By date the payment comes
    // first, giving -20000, and the opening row then brings 50000. For Alpha Foods the tax number
    // is stored in capitals and its first two digits set the state to 27 in place of the "09"
    // sent; saving it again without the number empties both. A search for 5, which is no text,
    // reads as an empty one and lists everybody by name.
    run({
        {"save_supplier", R"({"supplier":{"name":"Mill","phone":" 020 5555 ","opening_due":70000,"active":false}})",
         "1"},
        {"suppliers", R"({"q":""})",
         R"([{"active":true,"address":"","code":"V0001","due":70000,"gstin":"","id":1,"name":"Mill",)"
         R"("opening_due":0,"phone":"020 5555","state_code":""}])"},
        {"save_supplier", R"({"supplier":[0,"","Alpha Foods","","27aapfu0939f1zv","09"]})", "2"},
        {"suppliers", R"({"q":"aapfu"})",
         R"([{"active":true,"address":"","code":"V0002","due":0,"gstin":"27AAPFU0939F1ZV","id":2,)"
         R"("name":"Alpha Foods","opening_due":0,"phone":"","state_code":"27"}])"},
        // An inactive supplier is listed all the same.
        {"save_supplier", R"({"supplier":{"id":2,"code":"V0002","name":"Alpha Foods"}})", "2"},
        {"suppliers", R"({"q":5})",
         R"([{"active":false,"address":"","code":"V0002","due":0,"gstin":"","id":2,"name":"Alpha Foods",)"
         R"("opening_due":0,"phone":"","state_code":""},)"
         R"({"active":true,"address":"","code":"V0001","due":70000,"gstin":"","id":1,"name":"Mill",)"
         R"("opening_due":0,"phone":"020 5555","state_code":""}])"},
        {"save_supplier", R"({"supplier":{"id":9,"name":"Ghost"}})", "ERR not found: supplier 9"},
        {"pay_supplier",
         R"({"id":1,"amount":20000,"mode":"bank","date":"2024-01-21","outlet_id":1,"counter":"",)"
         R"("note":"NEFT"})",
         "2"},
        {"pay_supplier", R"({"id":1,"amount":20000,"mode":"cheque","date":"2024-01-21"})",
         "ERR 'cheque' is not a payment mode"},
        {"pay_supplier", R"({"id":"1","amount":20000,"mode":"bank","date":"2024-01-21"})", "ERR not found: supplier 0"},
        {"supplier_statement", R"({"id":1})",
         R"([{"amount":-20000,"balance":-20000,"date":"2024-01-21","id":2,"kind":"payment","mode":"bank",)"
         R"("note":"NEFT","ref_id":0},)"
         R"({"amount":70000,"balance":50000,"date":"<today>","id":1,"kind":"opening","mode":"",)"
         R"("note":"Opening balance","ref_id":0}])"},
        // Each statement reads its own ledger.
        {"customer_statement", R"({"id":1})", "[]"},
        {"supplier_statement", R"({"id":2})", "[]"},
    });
}

// A record is read strictly, unlike the single arguments: an id of "1" inside a customer is an
// error, where a plain `id` argument of "2" simply reads as 0.
TEST_F(PartyCommands, ARecordThatDoesNotReadChangesNothing) {
    ASSERT_EQ(pos("save_customer", R"({"customer":{"name":"Corner Bakery"}})"), "1");
    ASSERT_EQ(pos("save_supplier", R"({"supplier":{"name":"Mill"}})"), "1");
    // Taken after the two saves above, because they add rows themselves.
    const auto before = written();
    // 9223372036854775808 is one more than a signed 64-bit integer can hold. 1e3 is refused
    // although its value is whole, because it is written as a floating point number. The array
    // forms are one element too long: 15 for the 14 fields of a customer and 11 for the 10 of a
    // supplier. A missing argument reads as null, so it gives the same error as a null one.
    run({
        {"save_customer", R"({})", "ERR argument 'customer': invalid type: null, expected struct Customer"},
        {"save_customer", R"({"customer":null})",
         "ERR argument 'customer': invalid type: null, expected struct Customer"},
        {"save_customer", R"({"customer":"Corner Bakery"})",
         R"(ERR argument 'customer': invalid type: string "Corner Bakery", expected struct Customer)"},
        {"save_customer", R"({"customer":{"id":"1","name":"X"}})",
         R"(ERR argument 'customer': invalid type: string "1", expected i64)"},
        {"save_customer", R"({"customer":{"name":"X","price_list_id":1.5}})",
         "ERR argument 'customer': invalid type: floating point `1.5`, expected i64"},
        {"save_customer", R"({"customer":{"name":"X","credit_limit":9223372036854775808}})",
         "ERR argument 'customer': invalid value: integer `9223372036854775808`, expected i64"},
        // Of two wrong values the first key in byte order is named.
        {"save_customer", R"({"customer":{"name":5,"active":1}})",
         "ERR argument 'customer': invalid type: integer `1`, expected a boolean"},
        // Fields a save ignores are read as strictly as the rest.
        {"save_customer", R"({"customer":{"name":"X","due":"lots"}})",
         R"(ERR argument 'customer': invalid type: string "lots", expected i64)"},
        {"save_customer", R"({"customer":[0,"","X","","","","","",null,0,0,true,0,0,0]})",
         "ERR argument 'customer': invalid length 15, expected fewer elements in array"},
        {"save_supplier", R"([])", "ERR argument 'supplier': invalid type: null, expected struct Supplier"},
        {"save_supplier", R"({"supplier":{"name":"X","active":"yes"}})",
         R"(ERR argument 'supplier': invalid type: string "yes", expected a boolean)"},
        {"save_supplier", R"({"supplier":{"name":"X","opening_due":1e3}})",
         "ERR argument 'supplier': invalid type: floating point `1000.0`, expected i64"},
        {"save_supplier", R"({"supplier":[0,"","X","","","","",true,0,0,1]})",
         "ERR argument 'supplier': invalid length 11, expected fewer elements in array"},
    });
    // Equal counts show that none of the refused saves added a row, not even to the audit log.
    EXPECT_EQ(written(), before);
}

// Money is stored and its id answered even when passing it on to the books fails; the failure is
// kept in `meta` and does not turn the answer into an error.
TEST_F(PartyCommands, WithTheLinkLiveMoneyAnswersItsIdAndTheOutcomeIsKept) {
    // The books link is switched on with a path at which no company file is found.
    // `require_day_open` is off so that the cash cases pass without a day having been opened at
    // the counter.
    ASSERT_EQ(pos("save_settings", R"({"settings":{"shop_name":"Corner Store","books_mode":"live",)"
                                   R"("books_path":"/books/corner.tqk","require_day_open":false}})"),
              "null");
    ASSERT_EQ(pos("save_customer", R"({"customer":{"name":"Corner Bakery"}})"), "1");
    ASSERT_EQ(pos("save_supplier", R"({"supplier":{"name":"Mill"}})"), "1");
    // Customers and suppliers number their ledger rows separately, so the first payment to the
    // supplier is 1 again and the second receipt is 2. Neither party was saved with an opening
    // due, so no opening row has taken an id.
    const struct {
        const char* cmd;
        const char* answer;
    } cases[] = {{"receive_from_customer", "1"}, {"pay_supplier", "1"}, {"receive_from_customer", "2"}};
    for (const auto& c : cases) {
        // Clears the text left by the round before, so what is read below must have been written
        // by this very call.
        exec("DELETE FROM meta WHERE key='books_last_error'");
        EXPECT_EQ(pos(c.cmd, R"({"id":1,"amount":500,"mode":"cash","date":"2024-01-20","outlet_id":1})"), c.answer)
            << c.cmd;
        // The error is read straight after the call, so it has to be stored by the time the answer
        // is given.
        EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='books_last_error'"),
                  "could not open the ZAVRELO Books company file: not found: company file")
            << c.cmd;
    }
}

}  // namespace
}  // namespace zpos::cmd
