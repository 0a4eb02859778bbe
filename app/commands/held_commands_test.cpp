/*
 * Sends the held-bill, receipt, UPI and reminder sub-commands through `pos` and compares each
 * whole answer as text, errors included. A test hands a list of cases to `run`, which passes each
 * to `ask` so that the time of writing is masked before the comparison. The cases of one test
 * share one shop and run in order, so ids and listings in later cases rest on what earlier ones
 * stored. `set` changes the shop's settings directly between two runs.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "billing/upi.h"
#include "dispatch_fixture.h"
#include "parties/parties.h"
#include "shop/settings.h"

namespace zpos::cmd {
namespace {

// `a` is the raw JSON text of the arguments. `answer` is an owning string because some expected
// answers are put together at run time, such as those of `answer_for`.
struct Case {
    const char* cmd;
    const char* a;
    std::string answer;
};

// Soap (21.00 + 5 %, 5 in stock) at the main outlet of a shop in state 27,
// the owner logged in; the time a row was written, `at`, reads "<at>".
class HeldCommands : public DispatchTest {
protected:
    // Prices are in hundredths, tax in basis points and quantities in thousandths, so 2100, 500
    // and 5000 are the 21.00, 5 % and 5 pieces named above. Nobody is logged in here: a test calls
    // login() itself, which lets the first one also try the commands without a login.
    HeldCommands() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,price_includes_tax,price,cost) VALUES"
            "(1,'SOAP','Soap','3401','pcs',500,0,2100,1500);"
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,kind,date) VALUES"
            "(1,1,0,0,5000,'adjust','2025-01-01')");
    }

    std::string ask(std::string_view cmd, std::string_view a) {
        // `[^"]*` stops at the next quote, so in a listing of several bills each time is masked by
        // itself and the fields after it stay. Being static, the pattern is compiled once.
        static const std::regex at(R"("at":"[^"]*")");
        return std::regex_replace(pos(cmd, a), at, R"("at":"<at>")");
    }

    // EXPECT lets the remaining cases run after a mismatch, and the command with its arguments is
    // printed to tell which case failed.
    void run(std::initializer_list<Case> cases) {
        for (const auto& c : cases) EXPECT_EQ(ask(c.cmd, c.a), c.answer) << c.cmd << " " << c.a;
    }

    // Loads the settings, changes them and saves them whole, so fields that `change` leaves alone
    // keep their values from earlier calls. It takes a plain function pointer, so the lambda
    // passed in cannot capture anything.
    void set(void (*change)(Settings&)) {
        on_shop([&](Shop& s) {
            auto settings = test::must(load_settings(s));
            change(settings);
            EXPECT_TRUE(save_settings(s, settings));
            return 0;
        });
    }
};

TEST_F(HeldCommands, HoldListRecallAndDiscard) {
    // Without a login a bill cannot be parked, yet the list of held bills still answers.
    run({{"hold_bill", R"({"draft":{"outlet_id":1,"lines":[{"item_id":1,"qty":1000}]}})", "ERR please log in first"},
         {"held_bills", R"({"outlet_id":1})", "[]"}});
    login();
    // The refused holds use up no id, so the first bill parked gets 1. It is listed under counter
    // "2" although the draft says " 2 ", and a listing without a counter shows bill 2 alone.
    // Recalling removes a bill, hence the second recall of 1 fails. The id "2" is text and does
    // not count as 2, so bill 2 is still there to be discarded, and discarding it once more
    // answers null again.
    run({
        {"hold_bill", R"({"label":"x"})", "ERR argument 'draft': invalid type: null, expected struct Draft"},
        {"hold_bill", R"({"draft":{"outlet_id":1,"lines":"x"}})",
         R"(ERR argument 'draft': invalid type: string "x", expected a sequence)"},
        {"hold_bill", R"({"draft":{"outlet_id":1,"lines":[]},"label":"x"})", "ERR nothing to hold"},
        {"hold_bill",
         R"({"draft":{"outlet_id":1,"counter":" 2 ","lines":[{"item_id":1,"qty":1000}],"sel":{"x":1}},)"
         R"("label":" Table 4 "})",
         "1"},
        // A label that is no text reads as none.
        {"hold_bill", R"({"draft":[1,"",  "",null,"","","","",[[1,null,null,"",2000]]],"label":7})", "2"},
        {"held_bills", R"({"outlet_id":1,"counter":"2"})",
         R"([{"at":"<at>","id":1,"label":"Table 4","lines":1,"user":"Asha"}])"},
        {"held_bills", R"({"outlet_id":1})", R"([{"at":"<at>","id":2,"label":"Hold 2","lines":1,"user":"Asha"}])"},
        {"held_bills", R"({"outlet_id":2,"counter":"2"})", "[]"},
        // The draft as held, its own counter untrimmed, unknown keys gone.
        {"recall_bill", R"({"id":1})",
         R"({"bill_discount":0,"bill_discount_bp":0,"counter":" 2 ","customer_gstin":"","customer_id":null,)"
         R"("customer_name":"","customer_phone":"","date":"","lines":[{"batch_id":null,"discount":0,)"
         R"("discount_bp":0,"item_id":1,"price":null,"qty":1000,"serial":"","unit":"","variant_id":null}],)"
         R"("note":"","outlet_id":1,"payments":[],"place_of_supply":"","rx_ref":""})"},
        {"recall_bill", R"({"id":1})", "ERR not found: held bill"},
        {"recall_bill", R"({"id":"2"})", "ERR not found: held bill"},
        {"discard_held", R"({"id":2})", "null"},
        {"discard_held", R"({"id":2})", "null"},
        {"held_bills", R"({"outlet_id":1})", "[]"},
    });
    // Both discards leave a row, even the second, which found no bill. Holding and recalling write
    // none under this entity.
    EXPECT_EQ(text_of("SELECT group_concat(action||' '||entity||' '||entity_id) FROM audit_log WHERE "
                      "entity='held_bill'"),
              "discard held_bill 2,discard held_bill 2");
}

TEST_F(HeldCommands, ADamagedHeldBillIsListedAndKeptUntilDiscarded) {
    login();
    // The row goes in by SQL with a draft that names `lines` twice, once with one line and once
    // with none.
    exec(
        "INSERT INTO held_bills(id,outlet_id,counter,label,draft,user) VALUES"
        "(9,1,'1','table 4','{\"lines\":[[1]],\"lines\":[]}','Asha')");
    // The list is asked again after the failed recall to show that the recall did not use up the
    // row. Discarding needs no readable draft, so the bill can still be cleared away.
    run({
        {"held_bills", R"({"outlet_id":1,"counter":"1"})",
         R"([{"at":"<at>","id":9,"label":"table 4","lines":0,"user":"Asha"}])"},
        {"recall_bill", R"({"id":9})", "ERR the held bill cannot be read: its saved text is damaged"},
        {"held_bills", R"({"outlet_id":1,"counter":"1"})",
         R"([{"at":"<at>","id":9,"label":"table 4","lines":0,"user":"Asha"}])"},
        {"discard_held", R"({"id":9})", "null"},
        {"held_bills", R"({"outlet_id":1,"counter":"1"})", "[]"},
    });
}

TEST_F(HeldCommands, ReceiptTextIsAtLeast24Columns) {
    login();
    ASSERT_EQ(pos("open_day", R"({"outlet_id":1,"counter":"1","date":"2025-05-10","opening_cash":0})"), "1");
    // A failed call answers text beginning with ERR, so the first six characters are enough to
    // show that the bill was saved.
    ASSERT_EQ(
        pos("finalise_bill", R"({"draft":{"outlet_id":1,"date":"2025-05-10","lines":[{"item_id":1,"qty":1000}]}})")
            .substr(0, 6),
        R"({"at":)");
    // 21.00 at 5 % gives 1.05 tax, split into 0.52 and 0.53 so that the halves add up to it; 22.05
    // is then rounded off by -0.05 to 22.00. Text too long for the roll is cut, as the bill
    // number, HSN and the closing line show. In these raw strings `\n` is two characters, the way
    // JSON writes a line break.
    const std::string at_24 =
        R"("      Corner Store\n  1 Market Road, Pune\n     Ph 98200 00000\n GSTIN 27AAPFU0939F1ZV\n)"
        R"(      TAX INVOICE\n------------------------\nNo S1/2526/00 2025-05-10\n------------------------\n)"
        R"(Item              Amount\n------------------------\nSoap\n  1 pcs x 21.00 HS 21.00\n)"
        R"(------------------------\nItems / Qty        1 / 1\nTaxable value      21.00\nCGST                0.52\n)"
        R"(SGST                0.53\nRound off          -0.05\nTOTAL             ₹22.00\n------------------------\n)"
        R"(cash               22.00\n------------------------\nThank you. Please visit ")";
    // Widths of 10 and -5, a missing one and the text "48" all end at the floor of 24. At 25 the
    // extra column is used at once: the bill number shows one more digit and "HS" becomes "HSN".
    run({
        {"receipt_text", R"({"id":1,"cols":24})", at_24},
        {"receipt_text", R"({"id":1,"cols":10})", at_24},
        {"receipt_text", R"({"id":1})", at_24},
        {"receipt_text", R"({"id":1,"cols":-5})", at_24},
        {"receipt_text", R"({"id":1,"cols":"48"})", at_24},
        {"receipt_text", R"({"id":1,"cols":25})",
         R"("      Corner Store\n   1 Market Road, Pune\n     Ph 98200 00000\n  GSTIN 27AAPFU0939F1ZV\n)"
         R"(       TAX INVOICE\n-------------------------\nNo S1/2526/000 2025-05-10\n)"
         R"(-------------------------\nItem               Amount\n-------------------------\nSoap\n)"
         R"(  1 pcs x 21.00 HSN 21.00\n-------------------------\nItems / Qty         1 / 1\n)"
         R"(Taxable value       21.00\nCGST                 0.52\nSGST                 0.53\n)"
         R"(Round off           -0.05\nTOTAL              ₹22.00\n-------------------------\n)"
         R"(cash                22.00\n-------------------------\nThank you. Please visit a")"},
        {"receipt_text", R"({"id":99,"cols":32})", "ERR not found: bill 99"},
    });
}

TEST_F(HeldCommands, UpiQrAnswersTheLinkAndItsPictureOnlyWhenTheShopHasAUpiId) {
    // Without a UPI id the answer is null before amount or note matter, so even wrongly typed ones
    // raise no error, and no login is needed.
    run({{"upi_qr", R"({})", "null"}, {"upi_qr", R"({"amount":"x","note":5})", "null"}});
    login();
    set([](Settings& s) { s.upi_vpa = " \t"; });
    // An id of blanks only counts as none.
    run({{"upi_qr", R"({"amount":250})", "null"}});
    set([](Settings& s) { s.upi_vpa = " cornerstore@okaxis "; });
    // The QR code is the link's; its drawing is qr_svg's own.
    auto answer_for = [](const std::string& uri) {
        // Built and dumped with the same JSON type as the real answer, so key order and escaping
        // agree.
        Json out = Json::object();
        out["svg"] = qr_svg(uri);
        out["uri"] = uri;
        return rec::dump_compact(out);
    };
    // 250 becomes 2.50, -5 becomes -0.05 and a missing amount 0.00. The padding around the UPI id
    // is dropped, while the note keeps its blanks as %20. With no payee name set, the shop's name
    // stands in.
    run({
        {"upi_qr", R"({"amount":250,"note":"Bill 7"})",
         answer_for("upi://pay?pa=cornerstore@okaxis&pn=Corner%20Store&am=2.50&cu=INR&tn=Bill%207")},
        {"upi_qr", R"({})", answer_for("upi://pay?pa=cornerstore@okaxis&pn=Corner%20Store&am=0.00&cu=INR&tn=")},
        {"upi_qr", R"({"amount":-5,"note":" x "})",
         answer_for("upi://pay?pa=cornerstore@okaxis&pn=Corner%20Store&am=-0.05&cu=INR&tn=%20x%20")},
    });
    // The cases above take their picture from `qr_svg` itself, so this line checks separately that
    // it begins as an SVG document.
    EXPECT_TRUE(ask("upi_qr", "{}").starts_with(R"({"svg":"<?xml version=\"1.0\" standalone=\"yes\"?><svg )"));
    set([](Settings& s) { s.upi_name = "Asha & Co"; });
    // The payee name now wins over the shop's, and its `&` is escaped because a bare one would end
    // the `pn` value.
    run({{"upi_qr", R"({"amount":100})",
          answer_for("upi://pay?pa=cornerstore@okaxis&pn=Asha%20%26%20Co&am=1.00&cu=INR&tn=")}});
}

TEST_F(HeldCommands, ReminderTextOfACustomer) {
    login();
    // An opening due of 150000 is the ₹1,500.00 of the texts below.
    const auto ravi = on_shop([](Shop& s) {
        Customer c;
        c.name = "Ravi";
        c.active = true;
        c.opening_due = 150000;
        return test::must(save_customer(s, c));
    });
    // The cases below write the id as 1 in their arguments, so nothing after this makes sense with
    // another.
    ASSERT_EQ(ravi, 1);
    const char* plain =
        R"("Namaste Ravi,\nThis is a friendly reminder from Corner Store that ₹1,500.00 is due on your account.\n)"
        R"(Please ignore if already paid. Thank you.\n98200 00000")";
    run({{"reminder_text", R"({"id":1})", plain}, {"reminder_text", R"({"id":99})", "ERR not found: customer 99"}});
    set([](Settings& s) { s.upi_vpa = "\u3000"; });
    // U+3000 is the ideographic space, so blanks beyond ASCII also leave the payment line out.
    run({{"reminder_text", R"({"id":1})", plain}});
    set([](Settings& s) { s.upi_vpa = "cornerstore@okaxis"; });
    // The sentence groups the amount as 1,500.00, but the link carries it plain as 1500.00, with
    // the customer's code in the note.
    run({{"reminder_text", R"({"id":1})",
          R"("Namaste Ravi,\nThis is a friendly reminder from Corner Store that ₹1,500.00 is due on your account.\n)"
          R"(Pay by UPI: upi://pay?pa=cornerstore@okaxis&pn=Corner%20Store&am=1500.00&cu=INR&tn=Dues%20C00001\n)"
          R"(Please ignore if already paid. Thank you.\n98200 00000")"}});
}

}  // namespace
}  // namespace zpos::cmd
