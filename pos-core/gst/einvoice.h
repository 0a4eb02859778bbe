// The e-invoice of one saved bill to a GST-registered buyer, in the
// portal's schema "1.1", with the e-way bill's vehicle and distance when a
// vehicle is given; and the address pieces its parties are written with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gst/gst_json.h"
#include "shop/shop.h"

namespace zpos {

// The e-invoice of bill `bill_id`; warnings for a seller or buyer address
// without a PIN code and for lines without an HSN code. Refused, in this
// order: to all but owners and managers, for an unknown bill ("not found:
// bill {}"), a cancelled one ("this bill is cancelled"), a bill without a
// buyer GSTIN ("e-invoices are for bills to GST-registered customers
// (B2B)") and one that carries no GST ("this bill carries no GST").
Result<GstDocument> einvoice_json(Shop& shop, std::int64_t bill_id, std::string_view vehicle, std::int64_t distance);

// The first run of exactly six ASCII digits, no digit right before or after
// it; empty when there is none. A phone number holds no PIN code.
std::string find_pin_code(std::string_view text);

// What comes before the first comma or line break, trimmed, at most 100
// characters.
std::string address_line1(std::string_view address);

// The last piece between commas and line breaks that is not blank and holds
// no PIN code, trimmed, at most 50 characters; empty when there is none.
std::string address_locality(std::string_view address);

// The vehicle text without its spaces (U+0020 only).
std::string vehicle_number(std::string_view text);

}  // namespace zpos
