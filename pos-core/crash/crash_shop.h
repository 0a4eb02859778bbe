// The shop the finalising crash test lays out and its child process sells
// from. The test writes these rows with these ids; the child names them in
// its drafts, so both sides agree without reading each other's code.
#pragma once

#include <array>
#include <cstdint>

namespace zpos::crash_shop {

// The owner the child logs in as.
inline constexpr const char* kOwner = "Asha";
inline constexpr const char* kOwnerPin = "1234";

// Two outlets, each with its day open at counter 1: two series of sales.
inline constexpr std::int64_t kMain = 1;    // prefix S1/
inline constexpr std::int64_t kBranch = 2;  // prefix S2/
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

// Customers: Ravi buys on credit (limit far above anything the test sells),
// Kiran pays with points, Meera lives in another state (IGST).
inline constexpr std::int64_t kRavi = 1;
inline constexpr std::int64_t kKiran = 2;
inline constexpr std::int64_t kMeera = 3;

// A store credit issued by a return at the main outlet, large enough for
// every sale of the test.
inline constexpr const char* kStoreCredit = "R1/2526/00001";

// Dates on both sides of a financial year's end: each outlet counts two
// series, 2526 and 2627.
inline constexpr std::array<const char*, 2> kDates = {"2026-03-31", "2026-04-01"};

// Settings: bills rounded to the rupee, a point earned per rupee and worth
// a rupee.
inline constexpr std::int64_t kRoundTo = 100;
inline constexpr std::int64_t kPointsPer100 = 100;
inline constexpr std::int64_t kPointValue = 100;

// The line the child prints once it has the file open and is about to sell.
inline constexpr const char* kReady = "ready";

}  // namespace zpos::crash_shop
