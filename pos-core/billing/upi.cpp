/*
 * Turns a customer's dues into text that can be sent, with a link a UPI app can pay from.
 * reminder_text reads the settings and the customer, stops when nothing is owed, and builds the
 * message in order: greeting, optional link, closing, optional phone. upi_link puts the link
 * together from encoded values and an amount in paise written as rupees. The helpers keep no
 * state, so only reminder_text needs an open shop.
 */
#include "billing/upi.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "base/tax.h"
#include "base/text.h"
#include "parties/parties.h"
#include "shop/country.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// Compares against ASCII ranges, so the answer does not change with the locale and bytes of 0x80
// and above are escaped.
bool kept_in_link(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '@';
}

// Rupees and two digits of paise. The magnitude is taken unsigned, so the
// most negative amount has one too.
std::string rupees_text(std::int64_t amount) {
    const bool negative = amount < 0;
    // Subtracting from an unsigned zero wraps round to the magnitude, where negating the most
    // negative signed amount would overflow.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    // The sign is written apart because whole rupees can be zero: -5 gives "-", 0 and 05, so
    // "-0.05".
    return fmt::format("{}{}.{:02}", negative ? "-" : "", magnitude / 100, magnitude % 100);
}

}  // namespace

std::string upi_payee_name(std::string_view upi_name, std::string_view shop_name) {
    std::string name = trim(upi_name);
    return name.empty() ? std::string(shop_name) : name;
}

std::string upi_percent_encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // An escaped byte takes three characters, so this is the longest the result can get.
    out.reserve(value.size() * 3);
    for (char byte : value) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could give a negative
        // index into kHex.
        const auto c = static_cast<unsigned char>(byte);
        if (kept_in_link(c)) {
            out += byte;
        } else if (c == ' ') {
            out += "%20";
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string upi_link(std::string_view vpa, std::string_view payee, std::int64_t amount, std::string_view note) {
    return fmt::format("upi://pay?pa={}&pn={}&am={}&cu=INR&tn={}", upi_percent_encode(trim_view(vpa)),
                       upi_percent_encode(trim_view(payee)), rupees_text(amount), upi_percent_encode(note));
}

Result<std::string> reminder_text(Shop& shop, std::int64_t customer_id) {
    ZPOS_LET(const auto settings, load_settings(shop));
    ZPOS_LET(const auto buyer, customer(shop, customer_id));
    const CountryProfile& profile = country_profile(settings);
    // Zero and credit balances both end here, so the link below never asks for less than 0.01.
    if (buyer.due < 1) return fail("{} has no dues", buyer.name);

    std::string text =
        fmt::format("Namaste {},\nThis is a friendly reminder from {} that {}{} is due on your account.", buyer.name,
                    settings.shop_name, profile.symbol, money_text(buyer.due, profile.grouping));
    // A UPI id of blanks is no UPI id: a link without a payee would only
    // fail in the customer's app.
    if (!trim_view(settings.upi_vpa).empty() && profile.india_gst) {
        text += "\nPay by UPI: ";
        text += upi_link(settings.upi_vpa, upi_payee_name(settings.upi_name, settings.shop_name), buyer.due,
                         fmt::format("Dues {}", buyer.code));
    }
    text += "\nPlease ignore if already paid. Thank you.";
    if (!settings.phone.empty()) {
        text += '\n';
        text += settings.phone;
    }
    return text;
}

}  // namespace zpos
