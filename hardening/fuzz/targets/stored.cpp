// The stored readers, over what a shop file can carry: the first byte picks
// the settings row or a held bill, the rest is its text, put into the
// sample shop as it is. Each reader reads all or nothing, and what reads
// comes out the same when written and read again; the operations that read
// the text then run on it: pricing a bill, the receipt and the dues
// reminder under the settings; the held-bill list and pricing under the
// draft. (Saving a bill from any draft is the router target's.) Nothing
// here writes but the text put in, inside a transaction rolled back.
#include <string>
#include <string_view>

#include "base/json_in.h"
#include "billing/draft.h"
#include "billing/held_bills.h"
#include "billing/quote.h"
#include "billing/receipt.h"
#include "billing/upi.h"
#include "fuzz_support.h"
#include "shop/settings.h"

namespace {

using zpos::fuzz::check;

// A sale to the sample's customer of every kind of line, paid partly in
// points, for pricing and saving under the settings read.
const zpos::Draft& sample_draft() {
    static const zpos::Draft draft = [] {
        auto read = zpos::parse_draft_json(
            R"({"outlet_id":1,"counter":"1","customer_id":1,"lines":[{"item_id":1,"qty":2000},)"
            R"({"item_id":2,"variant_id":1,"qty":1000},{"item_id":3,"batch_id":1,"qty":1000}],)"
            R"("bill_discount_bp":250,"payments":[{"mode":"cash","amount":50000},{"mode":"points","amount":100}]})");
        check(read.has_value(), "the sample draft does not read");
        return *read;
    }();
    return draft;
}

void put_text(zpos::Shop& shop, std::string_view sql, std::string_view text) {
    auto st = shop.db.prepare(sql);
    check(st.has_value(), "cannot prepare", sql);
    st->bind(1, text);
    check(st->run().has_value(), "cannot store the text", sql);
}

void stored_settings(zpos::Shop& shop, const std::string& text) {
    const auto parsed = zpos::parse_settings_json(text);
    if (parsed) {
        const std::string written = zpos::settings_to_json(*parsed);
        check(zpos::parse_settings_json(written) == parsed, "settings read back as other settings", written);
    }
    put_text(shop, "UPDATE meta SET value=?1 WHERE key='settings'", text);
    const auto loaded = zpos::load_settings(shop);
    check(loaded.has_value(), "the settings row does not load", loaded ? "" : loaded.error().text());
    check(*loaded == parsed.value_or(zpos::default_settings()), "the settings loaded are not the ones read");

    (void)zpos::quote(shop, sample_draft());
    (void)zpos::receipt_text(shop, 1, 24 + text.size() % 57);
    (void)zpos::reminder_text(shop, 1);
}

void stored_draft(zpos::Shop& shop, const std::string& text) {
    const auto parsed = zpos::parse_draft_json(text);
    if (parsed) {
        const std::string written = zpos::draft_to_json(*parsed);
        const auto again = zpos::parse_draft_json(written);
        check(again.has_value() && *again == *parsed, "a draft reads back as another draft", written);
    }
    put_text(shop, "UPDATE held_bills SET draft=?1 WHERE id=1", text);
    const auto list = zpos::held_bills(shop, 1, "1");
    check(list.has_value(), "a held bill's text fails the list", list ? "" : list.error().text());
    if (parsed) (void)zpos::quote(shop, *parsed);
}

}  // namespace

ZPOS_FUZZ_TARGET("stored") {
    if (input.empty()) return;
    static zpos::fuzz::SampleShop sample;
    zpos::Shop& shop = sample.working();
    const std::string text = zpos::fuzz::marked_json_text(input.substr(1));
    check(shop.db.exec("BEGIN").has_value(), "cannot begin");
    if (static_cast<unsigned char>(input[0]) % 2 == 0) stored_settings(shop, text);
    else stored_draft(shop, text);
    check(shop.db.exec("ROLLBACK").has_value(), "cannot roll back");
}
