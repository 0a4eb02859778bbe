/*
 * Turns one saved bill into receipt text by loading the settings, the bill and its outlet, then
 * appending lines from top to bottom to a single `Lines` buffer. The buffer holds the width fixed
 * at its start, and its methods centre, cut or pair text through the same two helpers that count
 * and cut by character. `receipt_centre` and `receipt_pair` hold the layout arithmetic and are
 * public as well. The order of the appends is the printed order, and `take` hands the text over at
 * the end.
 */
#include "billing/receipt.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/tax.h"
#include "base/text.h"
#include "billing/bill.h"
#include "shop/country.h"
#include "shop/outlets.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// A byte that continues a UTF-8 character rather than starting one.
bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters of the text: every byte that starts one counts.
std::size_t columns_of(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char b) { return !continues(b); }));
}

// The text's first `n` characters, whole.
std::string_view first_columns(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Continuation bytes are passed over, so a cut can fall just before a character's first
        // byte. With n = 1, "₹7" passes bytes 1 and 2 and is cut at byte 3, which keeps the whole
        // sign.
        if (continues(text[at])) continue;
        if (seen == n) return text.substr(0, at);
        ++seen;
    }
    return text;
}

// The pieces of a text between its line feeds, trimmed at both ends.
std::vector<std::string> trimmed_pieces(std::string_view text) {
    std::vector<std::string> out;
    for (;;) {
        const auto feed = text.find('\n');
        // After the last feed `feed` is npos and `substr` takes the rest, so an empty text gives
        // one empty piece and "a\n" gives "a" and "".
        out.push_back(trim(text.substr(0, feed)));
        if (feed == std::string_view::npos) return out;
        text.remove_prefix(feed + 1);
    }
}

// A sum of the lines' quantities in thousandths. Each is a 64-bit count,
// their sum need not be: it is added and written in 128 bits.
std::string qty_sum_text(Int128 sum) {
    // The narrowing cast is reached once the sum is known to fit in 64 bits; larger sums are
    // written out by hand below.
    if (sum >= std::numeric_limits<std::int64_t>::min() && sum <= std::numeric_limits<std::int64_t>::max())
        return qty_text(static_cast<std::int64_t>(sum));
    const bool negative = sum < 0;
    // A sum of 64-bit counts is far from the 128-bit limits, so its
    // magnitude is one too.
    const Int128 magnitude = negative ? -sum : sum;
    std::string whole;
    // Digits come out lowest first and are put in front. This branch sees sums past the 64-bit
    // range, so there is at least one whole digit.
    for (Int128 units = magnitude / 1000; units > 0; units /= 10)
        whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
    // Padding to three digits keeps the place value: a remainder of 50 is "050", then "05" once
    // its trailing zeros go.
    std::string fraction = fmt::format("{:03}", static_cast<int>(magnitude % 1000));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fmt::format("{}{}{}{}", negative ? "-" : "", whole, fraction.empty() ? "" : ".", fraction);
}

// The receipt's lines as they are added, one line feed between each two.
class Lines {
public:
    explicit Lines(std::size_t width) : width_(width) {}

    // A flag, not an empty buffer, marks the first line: an empty first line still needs a feed
    // after it. The width is not applied here, so a long line stays whole.
    void as_is(std::string_view line) {
        if (!first_) out_ += '\n';
        first_ = false;
        out_ += line;
    }
    void cut(std::string_view line) { as_is(first_columns(line, width_)); }
    void centre(std::string_view line) { as_is(receipt_centre(line, width_)); }
    void pair(std::string_view label, std::string_view value) { as_is(receipt_pair(label, value, width_)); }
    void separator() { as_is(std::string(width_, '-')); }

    // Moves the text out, so nothing may be appended or taken afterwards.
    std::string take() { return std::move(out_); }

private:
    std::size_t width_;
    bool first_ = true;
    std::string out_;
};

// The outlet's own value when it has one, else the shop's.
const std::string& either(const std::string& outlet_value, const std::string& shop_value) {
    // Returns a reference to one of its arguments, so both must outlive its use.
    return outlet_value.empty() ? shop_value : outlet_value;
}

// The kind is tested first, so a return is a credit note whatever the country or tax mode.
std::string_view title(const Bill& bill, const CountryProfile& profile) {
    if (bill.kind == "return") return "CREDIT NOTE";
    if (!profile.india_gst) return "TAX INVOICE / RECEIPT";
    return bill.tax_mode == "no_tax" ? "BILL OF SUPPLY" : "TAX INVOICE";
}

std::string payment_label(const BillPayment& p) {
    if (p.mode == "voucher") return fmt::format("Store credit {}", p.reference);
    if (p.mode == "credit") return "On account (credit)";
    if (p.mode == "points") return "Loyalty points";
    return p.mode;
}

}  // namespace

std::string receipt_centre(std::string_view text, std::size_t width) {
    const auto cut = first_columns(text, width);
    // The cut text has at most `width` characters, so the unsigned subtraction cannot wrap.
    std::string line((width - columns_of(cut)) / 2, ' ');
    line += cut;
    return line;
}

std::string receipt_pair(std::string_view label, std::string_view value, std::size_t width) {
    const std::size_t v = columns_of(value);
    // This early return keeps `width - v - 1` below from wrapping. For "Item" and "Amount" at
    // width 10, v is 6, the label is cut to 3 and one space fills the rest.
    if (v >= width) return std::string(value);
    const auto cut = first_columns(label, width - v - 1);
    std::string line(cut);
    line.append(width - columns_of(cut) - v, ' ');
    line += value;
    return line;
}

Result<std::string> receipt_text(Shop& shop, std::int64_t bill_id, std::uint64_t cols) {
    ZPOS_LET(const auto settings, load_settings(shop));
    const CountryProfile& profile = country_profile(settings);
    ZPOS_LET(const auto bill, load_bill(shop, bill_id));
    // The outlet comes from the bill, so the bill has to be loaded first.
    ZPOS_LET(const auto outlet, get_outlet(shop, bill.outlet_id));
    auto money = [&](std::int64_t amount) { return money_text(amount, profile.grouping); };

    // The limit is applied in 64 bits before the cast, so a huge `cols` cannot wrap to a small
    // width.
    Lines r(static_cast<std::size_t>(std::min<std::uint64_t>(cols, 80)));
    r.centre(settings.shop_name);
    // Address, phone and tax id each fall back to the shop's on their own. Blank address pieces
    // are dropped, while the footer keeps its blanks.
    for (const auto& piece : trimmed_pieces(either(outlet.address, settings.address)))
        if (!piece.empty()) r.centre(piece);
    if (const auto& phone = either(outlet.phone, settings.phone); !phone.empty()) r.centre(fmt::format("Ph {}", phone));
    if (const auto& tax_id = either(outlet.gstin, settings.tax_id); !tax_id.empty())
        r.centre(fmt::format("{} {}", profile.tax_id_label, tax_id));
    r.centre(title(bill, profile));
    if (bill.status == "cancelled") r.centre("*** CANCELLED ***");
    r.separator();
    r.pair(fmt::format("No {}", bill.number), bill.date);
    if (!bill.original_number.empty()) r.as_is(fmt::format("Against bill {}", bill.original_number));
    if (!bill.customer_name.empty()) r.as_is(fmt::format("To: {}", bill.customer_name));
    if (!bill.customer_gstin.empty()) r.as_is(fmt::format("GSTIN: {}", bill.customer_gstin));
    if (profile.india_gst && !bill.place_of_supply.empty() && bill.tax_mode == "inter_state")
        r.as_is(fmt::format("Place of supply: {}", bill.place_of_supply));
    r.separator();
    r.pair("Item", "Amount");
    r.separator();

    Int128 qty_sum = 0;
    for (const auto& line : bill.lines) {
        // Quantities add up across units: 2 pcs, 1.5 kg and 1 job make 4.5.
        qty_sum += line.qty;
        r.cut(line.name);
        std::string label = fmt::format("  {} {} x {}", qty_text(line.qty), line.unit, money(line.price));
        // The HSN goes at the end of the label because `receipt_pair` cuts from the end, so it is
        // lost before the quantity or price.
        if (profile.india_gst && !line.hsn.empty()) label += fmt::format(" HSN {}", line.hsn);
        r.pair(label, money(line.gross));
        if (line.discount > 0) r.pair("  Discount", fmt::format("-{}", money(line.discount)));
        if (!line.batch_no.empty()) r.as_is(fmt::format("  Batch {} Exp {}", line.batch_no, line.expiry));
        if (!line.serial.empty()) r.as_is(fmt::format("  S/N {}", line.serial));
    }

    r.separator();
    r.pair("Items / Qty", fmt::format("{} / {}", bill.lines.size(), qty_sum_text(qty_sum)));
    if (bill.discount > 0) r.pair("You saved", money(bill.discount));
    if (bill.tax_mode != "no_tax") {
        r.pair("Taxable value", money(bill.taxable));
        // Both halves of an intra-state tax show, even when one is 0.
        if (bill.cgst != 0 || bill.sgst != 0) {
            r.pair("CGST", money(bill.cgst));
            r.pair("SGST", money(bill.sgst));
        }
        // Outside India the same field prints under the country's own tax name.
        if (bill.igst != 0) r.pair(profile.india_gst ? std::string("IGST") : profile.tax_name, money(bill.igst));
        if (bill.cess != 0) r.pair("Cess", money(bill.cess));
    }
    if (bill.round_off != 0) r.pair("Round off", money(bill.round_off));
    r.pair("TOTAL", fmt::format("{}{}", trim_view(profile.symbol), money(bill.total)));

    r.separator();
    for (const auto& p : bill.payments) r.pair(payment_label(p), money(p.amount));
    // The payment line shows the amount kept and these two explain the cash: 700.00 given less
    // 7.00 change is 693.00.
    if (bill.change_due > 0) {
        r.pair("Cash given", money(bill.tendered));
        r.pair("Change", money(bill.change_due));
    }
    if (bill.store_credit_code) r.as_is(fmt::format("Store credit code: {}", *bill.store_credit_code));
    if (bill.points_earned > 0 && bill.kind == "sale") r.as_is(fmt::format("Points earned: {}", bill.points_earned));
    // Zero is left out, but a negative balance would print with its sign.
    if (bill.customer_due_after && *bill.customer_due_after != 0)
        r.pair("Balance on account", money(*bill.customer_due_after));

    if (!settings.receipt_footer.empty()) {
        r.separator();
        for (const auto& piece : trimmed_pieces(settings.receipt_footer)) r.centre(piece);
    }
    return r.take();
}

}  // namespace zpos
