// A small shop with one of each thing the sub-commands work on, made by the
// shop's own operations through the `pos` dispatcher: for the argument
// matrix and the fuzz targets, which start every case or input from a copy
// of it. Free of any test framework, so the fuzz tree builds it too.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shop/shop.h"

namespace zpos::hardening {

// What the shop holds after the recipe, by id (the matrix's good arguments
// name them): outlets 1 "M" and 2 "B"; users 1 Asha (owner, PIN 1234) and 2
// Ravi (cashier); items 1 Rice (loose, kg), 2 Tee (variants 1 M and 2 L,
// unit "box" of 12) and 3 Paracetamol (batch B1, id 1); price list 1;
// customer 1 Meera (owing) and supplier 1 Mill; purchase 1; today's days 1
// and 2 open at outlet 1, counters "1" and "2"; sales 1 (to Meera) and 2
// (walk-in) at counter "1";
// return 3 against sale 1, refunded as store credit; held bill 1; a UPI id,
// so the QR code is drawn.

// The owner's PIN, for a login the case itself makes.
inline constexpr std::string_view kSampleOwner = "Asha";
inline constexpr std::string_view kSamplePin = "1234";

// Makes the sample shop in `db`, a new empty database: the shop created,
// then every step with the owner logged in. Answers the shop with the owner
// still logged in, or the step and the text it failed with.
std::expected<Shop, std::string> make_sample_shop(db::Connection db);

}  // namespace zpos::hardening
