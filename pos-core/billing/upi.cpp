#include "billing/upi.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <qrcodegen.hpp>

#include "base/tax.h"
#include "base/text.h"
#include "parties/parties.h"
#include "shop/country.h"
#include "shop/settings.h"

namespace zpos {

namespace {

bool kept_in_link(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '@';
}

// Rupees and two digits of paise. The magnitude is taken unsigned, so the
// most negative amount has one too.
std::string rupees_text(std::int64_t amount) {
    const bool negative = amount < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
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
    out.reserve(value.size() * 3);
    for (char byte : value) {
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

std::string qr_svg(std::string_view text) {
    using qrcodegen::QrCode;
    std::optional<QrCode> qr;
    try {
        // One segment of bytes, so a NUL byte is data like any other; level
        // M held as asked, never lifted to a stronger level that fits.
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        qr.emplace(
            QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)}, QrCode::Ecc::MEDIUM, 1, 40, -1, false));
    } catch (const std::exception&) {
        // Too long for version 40 (or no memory to encode it): no picture,
        // and the till shows the link alone.
        return {};
    }
    const int n = qr->getSize();
    const int side = n + 8;  // the quiet zone of 4 modules on each side
    const int s = std::max(1, (160 + side - 1) / side);
    const int p = s * side;

    // Each piece is "M{x} {y}h{s}v{s}H{x}V{y}". A module's offset (i + 4) × s
    // is the same for column i and row i, so each is written once and a
    // piece is a few copies: the picture is drawn while the customer waits.
    std::vector<std::string> xs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) xs[static_cast<std::size_t>(i)] = fmt::format("{}", (i + 4) * s);
    const std::string sizes = fmt::format("h{0}v{0}H", s);
    std::size_t dark = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) dark += qr->getModule(x, y) ? 1 : 0;
    std::string out;
    // The frame is under 300 characters at any size (P has three digits).
    out.reserve(300 + dark * (4 + 4 * xs.back().size() + sizes.size()));
    fmt::format_to(std::back_inserter(out),
                   R"(<?xml version="1.0" standalone="yes"?><svg xmlns="http://www.w3.org/2000/svg" version="1.1" )"
                   R"(width="{0}" height="{0}" viewBox="0 0 {0} {0}" shape-rendering="crispEdges"><rect x="0" )"
                   R"(y="0" width="{0}" height="{0}" fill="#fff"/><path fill="#000" d=")",
                   p);
    for (int y = 0; y < n; ++y) {
        const std::string& top = xs[static_cast<std::size_t>(y)];
        for (int x = 0; x < n; ++x) {
            if (!qr->getModule(x, y)) continue;
            const std::string& left = xs[static_cast<std::size_t>(x)];
            out += 'M';
            out += left;
            out += ' ';
            out += top;
            out += sizes;
            out += left;
            out += 'V';
            out += top;
        }
    }
    out += R"("/></svg>)";
    return out;
}

Result<std::string> reminder_text(Shop& shop, std::int64_t customer_id) {
    ZPOS_LET(const auto settings, load_settings(shop));
    ZPOS_LET(const auto buyer, customer(shop, customer_id));
    const CountryProfile& profile = country_profile(settings);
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
