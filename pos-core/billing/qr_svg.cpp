// The QR code of the UPI payment link, drawn from the module matrix of the
// encoder. It stands alone so a build without the encoder can swap in a
// writer that draws nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <qrcodegen.hpp>

#include "billing/upi.h"

namespace zpos {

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

}  // namespace zpos
