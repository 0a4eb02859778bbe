// The receipt text and the UPI link writers over arbitrary bill texts: the
// input sets the receipt's width, picks a bill of the sample shop, gives
// five amounts and then, between 0x1F bytes, the texts of the shop, its
// outlet, the bill, its line, batch and payment, and the UPI payee, all
// written into the sample shop as a file could carry them. Valid UTF-8 in
// gives valid UTF-8 out (a cut never splits a character), and each value
// of the link decodes back to what was put in.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "billing/receipt.h"
#include "billing/upi.h"
#include "fuzz_support.h"
#include "shop/settings.h"

namespace {

using zpos::fuzz::check;

enum Text {
    kShopName,
    kAddress,
    kPhone,
    kTaxId,
    kFooter,
    kOutletAddress,
    kOutletGstin,
    kNumber,
    kCustomerName,
    kCustomerGstin,
    kLineName,
    kLineUnit,
    kLineHsn,
    kSerial,
    kBatchNo,
    kExpiry,
    kPaymentMode,
    kReference,
    kStoreCredit,
    kUpiVpa,
    kUpiName,
    kUpiNote,
    kTexts
};

struct Update {
    const char* sql;
    Text text;
};

// Each text goes where the receipt reads it from.
constexpr Update kUpdates[] = {
    {"UPDATE outlets SET address=?1 WHERE id=1", kOutletAddress},
    {"UPDATE outlets SET gstin=?1 WHERE id=1", kOutletGstin},
    {"UPDATE bills SET number=?1 WHERE id=?2", kNumber},
    {"UPDATE bills SET customer_name=?1 WHERE id=?2", kCustomerName},
    {"UPDATE bills SET customer_gstin=?1 WHERE id=?2", kCustomerGstin},
    {"UPDATE bill_lines SET name=?1 WHERE bill_id=?2 AND line_no=1", kLineName},
    {"UPDATE bill_lines SET unit=?1 WHERE bill_id=?2 AND line_no=1", kLineUnit},
    {"UPDATE bill_lines SET hsn=?1 WHERE bill_id=?2 AND line_no=1", kLineHsn},
    {"UPDATE bill_lines SET serial=?1 WHERE bill_id=?2", kSerial},
    {"UPDATE batches SET batch_no=?1 WHERE id=1", kBatchNo},
    {"UPDATE batches SET expiry=?1 WHERE id=1", kExpiry},
    {"UPDATE payments SET mode=?1 WHERE bill_id=?2 AND id=(SELECT MIN(id) FROM payments WHERE bill_id=?2)",
     kPaymentMode},
    {"UPDATE payments SET reference=?1 WHERE bill_id=?2", kReference},
    {"UPDATE store_credits SET code=?1", kStoreCredit},
    {"UPDATE customers SET name=?1 WHERE id=1", kCustomerName},
};

// The amounts the receipt prints, any 64-bit value.
constexpr const char* kAmounts[] = {
    "UPDATE bill_lines SET qty=?1 WHERE bill_id=?2 AND line_no=1",
    "UPDATE bill_lines SET price=?1, gross=?1 WHERE bill_id=?2",
    "UPDATE bills SET total=?1, discount=?1 WHERE id=?2",
    "UPDATE payments SET amount=?1 WHERE bill_id=?2",
    "UPDATE customer_txns SET amount=?1 WHERE id=(SELECT MIN(id) FROM customer_txns)",
};

void run(zpos::Shop& shop, const char* sql, std::int64_t bill_id, auto value) {
    auto st = shop.db.prepare(sql);
    check(st.has_value(), "cannot prepare", sql);
    st->bind(1, value);
    if (st->parameter_count() > 1) st->bind(2, bill_id);
    // A text the schema refuses (a code taken twice) is simply not put in.
    (void)st->run();
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        check(i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0,
              "a % in the link without two upper-case hex digits", text);
        out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
        i += 2;
    }
    return out;
}

// The value of `key` in the link's query, still encoded.
std::string_view link_value(std::string_view link, std::string_view key) {
    const std::string marker = "&" + std::string(key) + "=";
    auto at = link.find(key == "pa" ? std::string("?pa=") : marker);
    check(at != std::string_view::npos, "the link lacks a value", link);
    link.remove_prefix(at + marker.size());
    return link.substr(0, link.find('&'));
}

void check_link(std::string_view vpa, std::string_view payee, std::int64_t amount, std::string_view note) {
    const std::string link = zpos::upi_link(vpa, payee, amount, note);
    check(link.starts_with("upi://pay?pa="), "the link's scheme", link);
    for (char c : link.substr(std::strlen("upi://pay?")))
        check((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  std::strchr("-._~@%&=", c) != nullptr,
              "the link holds a character a UPI app may read another way", link);
    check(percent_decoded(link_value(link, "pa")) == zpos::trim_view(vpa), "the payee address decodes", link);
    check(percent_decoded(link_value(link, "pn")) == zpos::trim_view(payee), "the payee name decodes", link);
    check(percent_decoded(link_value(link, "tn")) == note, "the note decodes", link);
}

}  // namespace

ZPOS_FUZZ_TARGET("receipt") {
    // Nothing here writes but the texts put in, so they are put in inside a
    // transaction that is rolled back, which is quicker than a fresh copy.
    static zpos::fuzz::SampleShop sample;
    zpos::Shop& shop = sample.working();
    check(shop.db.exec("BEGIN").has_value(), "cannot begin");

    constexpr std::size_t kHead = 2 + 8 * std::size(kAmounts);
    std::string head(input.substr(0, kHead));
    head.resize(kHead, '\0');
    input.remove_prefix(std::min(input.size(), kHead));
    const std::uint64_t cols = static_cast<unsigned char>(head[0]);
    const std::int64_t bill_id = 1 + static_cast<unsigned char>(head[1]) % 3;
    std::int64_t amounts[std::size(kAmounts)];
    std::memcpy(amounts, head.data() + 2, sizeof amounts);

    auto texts = zpos::fuzz::pieces(input, kTexts);
    for (auto& t : texts) t = zpos::fuzz::marked(std::move(t));
    bool all_utf8 = true;
    for (const auto& t : texts) all_utf8 = all_utf8 && zpos::valid_utf8(t);

    auto settings = zpos::load_settings(shop);
    check(settings.has_value(), "the sample's settings do not load");
    settings->shop_name = texts[kShopName];
    settings->address = texts[kAddress];
    settings->phone = texts[kPhone];
    settings->tax_id = texts[kTaxId];
    settings->receipt_footer = texts[kFooter];
    settings->upi_vpa = texts[kUpiVpa];
    settings->upi_name = texts[kUpiName];
    check(zpos::save_settings_json(shop, *settings).has_value(), "cannot store the settings");
    for (const auto& u : kUpdates) run(shop, u.sql, bill_id, std::string_view(texts[u.text]));
    for (std::size_t i = 0; i < std::size(kAmounts); ++i) run(shop, kAmounts[i], bill_id, amounts[i]);

    // The one refusal these amounts can bring: the customer's balance, a
    // sum of the account's rows, past 64 bits.
    const auto receipt = zpos::receipt_text(shop, bill_id, cols);
    check(receipt.has_value() || receipt.error().text() == "database error: integer overflow",
          "the receipt of a sample bill fails", receipt ? "" : receipt.error().text());
    if (receipt && all_utf8)
        check(zpos::valid_utf8(*receipt), "valid texts made a receipt that is not UTF-8", *receipt);

    const auto reminder = zpos::reminder_text(shop, 1);
    if (reminder && all_utf8) check(zpos::valid_utf8(*reminder), "valid texts made a reminder that is not UTF-8");

    check_link(texts[kUpiVpa], zpos::upi_payee_name(texts[kUpiName], texts[kShopName]), amounts[0], texts[kUpiNote]);
    (void)zpos::qr_svg(zpos::upi_link(texts[kUpiVpa], texts[kUpiName], amounts[1], texts[kUpiNote]));
    check(shop.db.exec("ROLLBACK").has_value(), "cannot roll back");
}
