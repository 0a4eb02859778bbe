// The shop the crash suite lays out and its till process saves into, and
// the lines the till tells the suite. The suite writes these rows with these
// ids; the till names them in its documents, so both sides agree without
// reading each other's code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zpos::crash_shop {

// The owner the till logs in as.
inline constexpr const char* kOwner = "Asha";
inline constexpr const char* kOwnerPin = "1234";

// Two outlets, each with a day at counter 1 that the till closes and opens
// again: two series of sales and returns.
inline constexpr std::int64_t kMain = 1;    // prefixes S1/ and R1/
inline constexpr std::int64_t kBranch = 2;  // prefixes S2/ and R2/
inline constexpr std::array<std::int64_t, 2> kOutlets = {kMain, kBranch};
inline constexpr const char* kCounter = "1";

// Goods, in stock at both outlets:
//   Soap   pcs, 2100 excl. 5 %, cost 1500; also sold by the box of 12
//   Tea    kg, loose, 45000 incl. 18 % and 1 % cess, cost 30000
//   Pill   strip, batches 1 and 2, 1200, no tax, cost by batch
//   Shirt  variants 1 (own price 50000) and 2 (the item's 45000), incl. 12 %
//   Repair a service, 50000 excl. 18 %: it moves no stock
inline constexpr std::int64_t kSoap = 1;
inline constexpr std::int64_t kTea = 2;
inline constexpr std::int64_t kPill = 3;
inline constexpr std::int64_t kShirt = 4;
inline constexpr std::int64_t kRepair = 5;
inline constexpr std::array<std::int64_t, 2> kPillBatches = {1, 2};
inline constexpr std::array<std::int64_t, 2> kShirtVariants = {1, 2};

// Customers: Ravi buys on credit (limit far above anything the till sells),
// Kiran pays with points (far more than the till can spend, so a return
// never finds too few to take back), Meera lives in another state (IGST).
inline constexpr std::int64_t kRavi = 1;
inline constexpr std::int64_t kKiran = 2;
inline constexpr std::int64_t kMeera = 3;
inline constexpr std::int64_t kKiranPoints = 100'000'000;

// Suppliers: one in the shop's state, one in another (IGST).
inline constexpr std::int64_t kLocalSupplier = 1;
inline constexpr std::int64_t kFarSupplier = 2;

// A store credit issued by a return at the main outlet, large enough for
// every sale of the suite.
inline constexpr const char* kStoreCredit = "R1/2526/00001";

// Dates on both sides of a financial year's end: each outlet counts two
// series, 2526 and 2627.
inline constexpr std::array<const char*, 2> kDates = {"2026-03-31", "2026-04-01"};

// Settings: bills rounded to the rupee, a point earned per rupee and worth
// a rupee, and no bill or cash without an open day.
inline constexpr std::int64_t kRoundTo = 100;
inline constexpr std::int64_t kPointsPer100 = 100;
inline constexpr std::int64_t kPointValue = 100;

// What the till writes on its standard output, one line each: "ready" once
// it has the file open and is about to save, then "{word} {id}" right after
// each save has answered, or (for `kRecalling`) right before the call. A
// held bill's id can come back once the bill is recalled, so the lines of
// held bills end in a third word, the mark that the held draft carries as
// its note and no other bill has.
inline constexpr const char* kReady = "ready";
inline constexpr std::string_view kSale = "sale";            // a bill's id
inline constexpr std::string_view kReturn = "return";        // a return's id
inline constexpr std::string_view kCancel = "cancel";        // the cancelled bill's id
inline constexpr std::string_view kHeld = "held";            // a held bill's id and mark
inline constexpr std::string_view kRecalling = "recalling";  // the held bill about to be recalled
inline constexpr std::string_view kRecalled = "recalled";    // the held bill recalled, and its mark
inline constexpr std::string_view kReceipt = "receipt";      // the customer account row's id
inline constexpr std::string_view kPurchase = "purchase";    // a purchase's or purchase return's id
inline constexpr std::string_view kCashMove = "cash_move";   // a pay-in's or pay-out's id
inline constexpr std::string_view kClose = "close";          // the closed day's id
inline constexpr std::string_view kOpen = "open";            // the opened day's id

}  // namespace zpos::crash_shop
