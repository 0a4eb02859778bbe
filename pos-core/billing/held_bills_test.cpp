/*
 * Checks the life of a parked bill against a real shop database: held, listed, then recalled as a
 * draft or discarded. Drafts go in through hold_bill, or as raw text when a test needs a row
 * hold_bill would not write. Results are read back both through the API and by SQL on held_bills
 * and audit_log, so the stored form is pinned as well as the answers. Most expected labels depend
 * on how many bills the outlet already holds, so the order of the holds within a test matters.
 */
#include "billing/held_bills.h"

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shop/test_fixture.h"
#include "shop/two_counters_fixture.h"

namespace zpos {
namespace {

using test::must;

// A shop with a second outlet (2) and a cashier, Meena; the owner, Asha, is
// logged in.
class HeldBillsTest : public test::ShopTest {
protected:
    // Meena is added but not logged in: a test that needs her name on a row must call login first,
    // otherwise the user is Asha.
    HeldBillsTest() : branch(add_branch()) { add_user("Meena", Role::Cashier); }

    // A draft of `lines` one-unit lines of item 7 at the outlet and counter.
    static Draft draft(std::int64_t outlet_id, std::string counter, int lines = 1) {
        Draft d;
        d.outlet_id = outlet_id;
        d.counter = std::move(counter);
        DraftLine line;
        line.item_id = 7;
        // Quantities are in thousandths of a unit, so 1000 is one whole unit.
        line.qty = 1000;
        // With `lines` 0 this leaves the draft empty, the case hold_bill refuses.
        d.lines.assign(static_cast<std::size_t>(lines), line);
        return d;
    }

    // "label user lines" of each bill held at the outlet and counter.
    std::vector<std::string> list(std::int64_t outlet_id, std::string_view counter) {
        std::vector<std::string> out;
        for (const auto& row : must(held_bills(shop, outlet_id, counter)))
            out.push_back(fmt::format("{} {} {} {}", row.id, row.label, row.user, row.lines));
        return out;
    }

    // Writes the draft column directly, past hold_bill, so the text may be something no Draft
    // would produce. Outlet 1, counter 1, the label and the user are fixed; the caller picks the
    // id. A failed ASSERT here leaves this helper, not the calling test.
    void insert_text(std::int64_t id, std::string_view text) {
        auto st = must(shop.db.prepare(
            "INSERT INTO held_bills(id,outlet_id,counter,label,draft,user) VALUES(?1,1,'1','table 4',?2,'Asha')"));
        st.bind(1, id).bind(2, text);
        ASSERT_TRUE(Result<void>(st.run()));
    }

    // Counts over all outlets and counters, unlike list().
    std::int64_t held_rows() { return int_of("SELECT COUNT(*) FROM held_bills"); }

    std::int64_t branch;
};

TEST_F(HeldBillsTest, LabelsCountTheBillsHeldOnEveryCounterOfTheOutlet) {
    // The rows run in order and their bills stay held, so each expected number builds on the rows
    // above. At outlet 1 the fifth row finds three bills, one of them the named "Table 4", and
    // gets "Hold 4".
    const struct {
        std::int64_t outlet_id;
        const char* counter;
        const char* label;
        const char* saved_label;
        const char* saved_counter;
    } cases[] = {
        {1, "1", "", "Hold 1", "1"},
        {1, " 2 ", "   ", "Hold 2", "2"},  // the other counter's bill counts
        {2, "1", "", "Hold 1", "1"},       // the other outlet's do not
        {1, "", " Table 4 ", "Table 4", "1"},
        {1, "3", "\u3000\t", "Hold 4", "3"},  // an ideographic space is a blank too
        {2, "\u00a02\u00a0", "", "Hold 2", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} '{}' '{}'", c.outlet_id, c.counter, c.label));
        const auto id = must(hold_bill(shop, draft(c.outlet_id, c.counter), c.label));
        EXPECT_EQ(text_of(fmt::format("SELECT label||'|'||counter||'|'||outlet_id||'|'||user FROM held_bills "
                                      "WHERE id={}",
                                      id)),
                  fmt::format("{}|{}|{}|Asha", c.saved_label, c.saved_counter, c.outlet_id));
    }
    // Once a bill of the outlet is taken up, its number comes back.
    ASSERT_TRUE(recall_bill(shop, 2));
    // Outlet 1 held four bills and now holds three, so the next number is 3 + 1 = 4. The earlier
    // "Hold 4" is still parked: a label is not unique, and only the id identifies a bill.
    EXPECT_EQ(
        text_of(fmt::format("SELECT label FROM held_bills WHERE id={}", must(hold_bill(shop, draft(1, "2"), "")))),
        "Hold 4");
}

TEST_F(HeldBillsTest, TheDraftIsKeptByteForByteAndFiledUnderTheTrimmedCounter) {
    Draft d = draft(1, " 2 ");
    d.customer_name = "Zoë";
    d.note = "say \"hi\"\tnow ₹5";
    d.lines[0].qty = 1500;
    d.lines[0].price = 2100;
    d.payments.push_back(PaymentIn{.mode = "cash", .amount = 5000, .reference = ""});
    const auto id = must(hold_bill(shop, d, "Zoë's"));
    // Pins the stored text exactly: key order, null for unset ids, UTF-8 left as it is, and quotes
    // and tabs escaped. The date stays empty and the amounts are as entered, since holding does
    // not price the draft.
    EXPECT_EQ(text_of(fmt::format("SELECT draft FROM held_bills WHERE id={}", id)),
              R"({"outlet_id":1,"counter":" 2 ","date":"","customer_id":null,"customer_name":"Zoë",)"
              R"("customer_phone":"","customer_gstin":"","place_of_supply":"","lines":[{"item_id":7,)"
              R"("variant_id":null,"batch_id":null,"unit":"","qty":1500,"price":2100,"discount_bp":0,"discount":0,)"
              R"("serial":""}],"bill_discount":0,"bill_discount_bp":0,"payments":[{"mode":"cash","amount":5000,)"
              R"("reference":""}],"note":"say \"hi\"\tnow ₹5","rx_ref":""})");
    const std::vector<std::string> listed = {fmt::format("{} Zoë's Asha 1", id)};
    EXPECT_EQ(list(1, "2"), listed);
    // The counter asked for is trimmed too, so " 2\t" finds what is filed under "2".
    EXPECT_EQ(list(1, " 2\t"), listed);
    EXPECT_TRUE(list(1, "1").empty());
    EXPECT_TRUE(list(2, "2").empty());
    // Taken up again it is the draft as it was held, its own counter included.
    EXPECT_EQ(must(recall_bill(shop, id)), d);
}

TEST_F(HeldBillsTest, TheListShowsACountersBillsInTheOrderParkedWithTheirLines) {
    login("Meena");
    const auto first = must(hold_bill(shop, draft(1, "", 3), "first"));
    // Its blank label becomes "Hold 2" because "first" is already held at the outlet, though at
    // another counter.
    const auto other_counter = must(hold_bill(shop, draft(1, "2"), ""));
    const auto second = must(hold_bill(shop, draft(1, "1", 1), "second"));
    // A blank counter means counter "1", both when holding and when listing, so the two bills
    // appear together.
    EXPECT_EQ(list(1, ""), (std::vector<std::string>{fmt::format("{} first Meena 3", first),
                                                     fmt::format("{} second Meena 1", second)}));
    EXPECT_EQ(list(1, "2"), std::vector<std::string>{fmt::format("{} Hold 2 Meena 1", other_counter)});
    // The list asks for no right.
    logout();
    EXPECT_EQ(list(1, "1").size(), 2u);
}

TEST_F(HeldBillsTest, RecallingTakesTheBillOffTheListWithoutAnAuditRow) {
    login("Meena");
    // Counted before the hold, so the later comparison covers the hold as well as the recall.
    const auto audit = audit_rows();
    const auto id = must(hold_bill(shop, draft(1, "1", 2), ""));
    // Any counter of any outlet may take it up: the id alone decides.
    const auto recalled = must(recall_bill(shop, id));
    EXPECT_EQ(recalled, draft(1, "1", 2));
    EXPECT_EQ(held_rows(), 0);
    EXPECT_EQ(audit_rows(), audit);
    // The first recall deleted the row, so the same bill cannot be taken up twice.
    auto again = recall_bill(shop, id);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), "not found: held bill");
}

TEST_F(HeldBillsTest, DiscardingDeletesTheRowWithAnAuditRow) {
    login("Meena");
    const auto id = must(hold_bill(shop, draft(1, "1"), ""));
    // The second id matches no row. Discarding it still succeeds and still writes an audit row
    // naming that id.
    for (const std::int64_t discarded : {id, id + 40}) {
        SCOPED_TRACE(discarded);
        const auto audit = audit_rows();
        ASSERT_TRUE(discard_held(shop, discarded));
        EXPECT_EQ(held_rows(), 0);
        EXPECT_EQ(audit_rows(), audit + 1);
        EXPECT_EQ(text_of("SELECT user||' '||action||' '||entity||' '||entity_id||' ['||detail||']' FROM audit_log "
                          "ORDER BY id DESC LIMIT 1"),
                  fmt::format("Meena discard held_bill {} []", discarded));
    }
}

TEST_F(HeldBillsTest, ADamagedTextIsKeptListedWithNoLinesUntilDiscarded) {
    const struct {
        std::int64_t id;
        const char* text;
    } damaged[] = {
        {11, R"({"outlet_id":1,"lines":[{"item_id":7,"qty":1000}],"lines":[]})"},                  // a key twice
        {12, R"({"outlet_id":1,"counter":"1","date":"","customer_id":null,"customer_name":"Zo)"},  // cut
        {13, ""},
    };
    for (const auto& d : damaged) insert_text(d.id, d.text);
    // The array form of a draft reads too.
    insert_text(14, R"([1,"1","",null,"","","","",[[7,null,null,"",1000],[8]]])");
    // A text that cannot be parsed counts as 0 lines and does not fail the whole list. Row 14
    // counts 2, the entries for items 7 and 8, though its later fields are left out.
    EXPECT_EQ(list(1, "1"), (std::vector<std::string>{"11 table 4 Asha 0", "12 table 4 Asha 0", "13 table 4 Asha 0",
                                                      "14 table 4 Asha 2"}));
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.text);
        auto recalled = recall_bill(shop, d.id);
        ASSERT_FALSE(recalled);
        EXPECT_EQ(recalled.error().text(), "the held bill cannot be read: its saved text is damaged");
        // A failed recall must leave the row and its text untouched: the text has to be read
        // before the row is deleted, or the bill would be lost.
        EXPECT_EQ(text_of(fmt::format("SELECT draft FROM held_bills WHERE id={}", d.id)), d.text);
    }
    EXPECT_EQ(list(1, "1").size(), 4u);
    // Discarding does not need a readable text, so it is the way to clear a damaged bill.
    ASSERT_TRUE(discard_held(shop, 11));
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM held_bills WHERE id=11"), 0);
    EXPECT_EQ(must(recall_bill(shop, 14)).lines.size(), 2u);
}

TEST_F(HeldBillsTest, ADraftWithoutLinesIsNotHeld) {
    auto held = hold_bill(shop, draft(1, "1", 0), "empty");
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().text(), "nothing to hold");
    EXPECT_EQ(held_rows(), 0);
}

TEST_F(HeldBillsTest, NobodyLoggedInCanHoldRecallOrDiscard) {
    const auto id = must(hold_bill(shop, draft(1, "1"), ""));
    // Taken after the permitted hold, so any extra row would come from the three refused calls.
    const auto audit = audit_rows();
    logout();
    const auto held = hold_bill(shop, draft(1, "1"), "");
    const auto recalled = recall_bill(shop, id);
    const auto discarded = discard_held(shop, id);
    for (const PosError* e : {&held.error(), &recalled.error(), &discarded.error()})
        EXPECT_EQ(e->text(), "please log in first");
    // The one bill held before logging out is still there: the refused recall and discard removed
    // nothing, and the refused hold added nothing.
    EXPECT_EQ(held_rows(), 1);
    EXPECT_EQ(audit_rows(), audit);
}

TEST_F(HeldBillsTest, TwoCountersParkingAtOnceGetTwoLabels) {
    // A second connection to the same file, under the same user, so the two holds compete for one
    // database.
    Shop other = test::open_second_counter(dir.file("shop.zpos"), shop.user);
    auto [first, second] = test::collide(
        shop, other, [](Shop& s) { return hold_bill(s, draft(1, "1"), ""); },
        [](Shop& s) { return hold_bill(s, draft(1, "2"), ""); });
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_TRUE(second) << second.error().text();
    // Counting the held bills and inserting the new one must act as one step. If both counters
    // counted zero bills first, both would be labelled "Hold 1". The inner ORDER BY puts the rows
    // in id order for group_concat.
    EXPECT_EQ(text_of("SELECT group_concat(label||' '||counter,', ') FROM (SELECT * FROM held_bills ORDER BY id)"),
              "Hold 1 1, Hold 2 2");
}

}  // namespace
}  // namespace zpos
