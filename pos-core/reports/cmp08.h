// The quarterly statement of a composition dealer: the turnover of a
// period and the flat tax on it, split into its central and state halves.
// Only reads; owners and managers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// The statement's figures; money in paise.
struct Cmp08Summary {
    std::string from;            // as asked
    std::string to;              // as asked
    std::int64_t turnover = 0;   // final sales minus final returns, by bill total
    std::int64_t rate_bp = 0;    // the settings' composition rate
    std::int64_t cgst = 0;       // half the tax, truncated toward zero
    std::int64_t sgst = 0;       // the rest, so the odd paisa is state tax
    std::int64_t total_tax = 0;  // turnover at the rate, rounded half away from zero

    bool operator==(const Cmp08Summary&) const = default;
};

// The figures of every outlet's bills dated from `from` to `to` (both
// included, compared as text), at the settings' composition rate whether
// or not the shop is a composition dealer now: a shop that left the scheme
// still files for the quarters it was in. A tax past 64 bits is a database
// error.
Result<Cmp08Summary> cmp08_summary(Shop& shop, std::string_view from, std::string_view to);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::Cmp08Summary> {
    using C = zpos::Cmp08Summary;
    static constexpr std::string_view name = "Cmp08Summary";
    static constexpr auto fields = std::make_tuple(
        field("from", &C::from), field("to", &C::to), field("turnover", &C::turnover), field("rate_bp", &C::rate_bp),
        field("cgst", &C::cgst), field("sgst", &C::sgst), field("total_tax", &C::total_tax));
};
