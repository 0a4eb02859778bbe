// Every saver of a shop document posts it at once when the link is live,
// and closing the day posts what the day held back.
#include <gtest/gtest.h>

#include "billing/cancel.h"
#include "billing/finalise.h"
#include "billing/returns.h"
#include "books/books.h"
#include "books/books_fixture.h"
#include "parties/accounts.h"
#include "purchase/purchases.h"
#include "shop/counter_day.h"

namespace zpos {
namespace {

using test::must;

constexpr const char* kDate = "2024-04-10";

// Each test starts with the shop's day already open on kDate and a company at `path`, but no books
// mode set. A test calls set_books itself before its first sale, since the mode decides whether
// saving a document also posts it.
class LivePostingTest : public test::BooksTest {
protected:
    LivePostingTest() {
        exec("UPDATE items SET price=11800,price_includes_tax=1 WHERE code='I1'");
        ravi = add_customer("Ravi Kumar", "C7");
        agro = add_supplier("Agro Supplies", "V1");
        path = make_company();
        day = must(open_day(shop, 1, "1", kDate, 10000));
    }
    // A walk-in cash sale with no customer, so daily detail counts it as a counter sale.
    // Quantities are in thousandths and the price is 11800 paise a unit, tax included: sale(2000)
    // is two units paid with 11800 * 2000 / 1000 = 23600.
    Draft sale(std::int64_t qty = 1000) {
        Draft d;
        d.outlet_id = 1;
        d.counter = "1";
        d.date = kDate;
        DraftLine line;
        line.item_id = item_id;
        line.qty = qty;
        d.lines.push_back(line);
        d.payments.push_back(PaymentIn{.mode = "cash", .amount = 11800 * qty / 1000, .reference = ""});
        return d;
    }
    // The voucher id recorded for the document, 0 for none.
    std::int64_t posted(std::string_view doc, std::int64_t id) {
        // A row left in progress holds -1, so the callers' check for more than 0 rejects both a
        // missing row and an unfinished posting.
        auto st = must(shop.db.prepare("SELECT voucher_id FROM postings WHERE doc=?1 AND doc_id=?2 AND target=?3"));
        st.bind(1, doc).bind(2, id).bind(3, test::kTarget);
        return must(st.maybe_int64()).value_or(0);
    }

    std::int64_t ravi = 0;
    std::int64_t agro = 0;
    std::string path;
    std::int64_t day = 0;
};

TEST_F(LivePostingTest, EverySaverPostsItsDocumentAtOnce) {
    set_books("live", path);
    const auto bill = must(finalise_bill(shop, sale(2000)));
    EXPECT_GT(posted("bill", bill.id), 0);

    ReturnInput back;
    back.original_bill_id = bill.id;
    back.date = kDate;
    back.lines.push_back(ReturnLineIn{.line_id = bill.lines.at(0).id, .qty = 1000});
    back.refund_mode = "cash";
    back.reason = "damaged";
    const auto returned = must(create_return(shop, back));
    // A return is saved as a bill of its own, so its posting is looked up under "bill" with the
    // return's id.
    EXPECT_GT(posted("bill", returned.id), 0);

    const auto other = must(finalise_bill(shop, sale()));
    ASSERT_TRUE(cancel_bill(shop, other.id, "rung up twice"));
    // The planner takes back only a bill whose postings row holds a voucher, so this also depends
    // on the sale having been posted first.
    EXPECT_GT(posted("cancel_bill", other.id), 0);

    const auto move = must(cash_move(shop, 1, "1", "pay_out", 700, "tea"));
    EXPECT_GT(posted("cash_move", move), 0);
    const auto receipt = must(receive_from_customer(shop, ravi, 5000, "upi", kDate, 1, "1", ""));
    EXPECT_GT(posted("receipt", receipt), 0);
    const auto payment = must(pay_supplier(shop, agro, 3000, "bank", kDate, 1, "1", ""));
    EXPECT_GT(posted("supplier_payment", payment), 0);
    PurchaseInput in;
    in.outlet_id = 1;
    in.supplier_id = agro;
    in.supplier_invoice = "AG-77";
    in.date = kDate;
    PurchaseLineIn line;
    line.item_id = item_id;
    line.qty = 5000;
    line.rate = 5000;
    in.lines.push_back(line);
    const auto purchase = must(save_purchase(shop, in));
    EXPECT_GT(posted("purchase", purchase), 0);

    EXPECT_EQ(last_error(), "");
    EXPECT_EQ(must(count_books_pending(shop, path)), 0);
    auto book = open_company(path);
    // Two sales, the return, the cash move, the receipt, the supplier payment and the purchase
    // make seven. The cancellation adds none: its bill is alone on its voucher, so that voucher is
    // cancelled instead of being reversed by a Credit Note.
    EXPECT_EQ(must(must(book.db.prepare("SELECT COUNT(*) FROM vouchers")).one_int64()), 7);
    EXPECT_EQ(must(must(book.db.prepare("SELECT COUNT(*) FROM vouchers WHERE cancelled=1")).one_int64()), 1);

    // The day closes five rupees short: its close is posted with it.
    auto closed = must(close_day(shop, day, must(day_summary(shop, day)).expected_cash - 500, "", ""));
    // Only the close is left to post, and it is a document only because counted and expected cash
    // differ.
    EXPECT_EQ(closed.books_note, "Posted 1 document(s) to ZAVRELO Books");
    EXPECT_GT(posted("day_close", day), 0);
}

TEST_F(LivePostingTest, TheDaysVoucherIsPostedWhenItsDayCloses) {
    set_books("manual", path, "daily");
    const auto first = must(finalise_bill(shop, sale()));
    const auto second = must(finalise_bill(shop, sale()));
    // Held bills are left out of the plan's drafts, so they do not count as pending.
    EXPECT_EQ(must(count_books_pending(shop, path)), 0);  // held while the day is open
    auto closed = must(close_day(shop, day, must(day_summary(shop, day)).expected_cash, "", ""));
    // The cash agrees, so the close adds no document and the two are the bills.
    EXPECT_EQ(closed.books_note, "Posted 2 document(s) to ZAVRELO Books");
    // Same date, outlet and tax mode put both bills in one day group, so their postings rows name
    // one voucher.
    EXPECT_EQ(posted("bill", first.id), posted("bill", second.id));
    EXPECT_GT(posted("bill", first.id), 0);
    // Manual posting leaves the live outcome alone.
    EXPECT_FALSE(last_error().has_value());
}

}  // namespace
}  // namespace zpos
