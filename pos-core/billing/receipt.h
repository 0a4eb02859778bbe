// A saved bill as thermal-printer text: fixed-width lines of a monospaced
// font joined by line feeds, labels on the left and amounts on the right.
// Widths count characters (code points), not bytes: "₹" is three bytes and
// one column, and a cut never splits a character. It writes nothing; every
// line comes from the saved bill except the balance on account, which is
// the customer's as it stands when the receipt is printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shop/shop.h"

namespace zpos {

// The text cut to `width` characters with half the room left over (rounded
// down) as spaces before it and none after; "" gives width / 2 spaces.
std::string receipt_centre(std::string_view text, std::size_t width);

// The label, cut to leave room for the value and one space, then spaces up
// to `width` characters, then the value. A value of `width` characters or
// more stands alone, uncut.
std::string receipt_pair(std::string_view label, std::string_view value, std::size_t width);

// The bill as receipt text `cols` characters wide (80 at most): the shop's
// header, the title, the bill's lines, totals, taxes, payments and the
// footer. No line feed after the last line. Fails only with the loads of
// the settings, the bill ("not found: bill {}") and its outlet.
Result<std::string> receipt_text(Shop& shop, std::int64_t bill_id, std::uint64_t cols);

}  // namespace zpos
