// Tax by rate for a period, once for sales (the tax the shop collected) and
// once for purchases (the tax it paid), as a GST return asks for them. Only
// reads; owners and managers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "shop/shop.h"

namespace zpos {

// The taxable value and the taxes of one rate, in paise, signed.
struct RateRow {
    std::int64_t rate_bp = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;

    bool operator==(const RateRow&) const = default;
};

// One row per rate, ascending by rate, on each side.
struct GstRateSummary {
    std::vector<RateRow> sales;      // final bills, returns subtracted
    std::vector<RateRow> purchases;  // purchases, purchase returns subtracted

    bool operator==(const GstRateSummary&) const = default;
};

// The bills and purchases of every outlet dated from `from` to `to` (both
// included, compared as text). A bill without tax ("no_tax": a composition
// or unregistered shop) counts all its lines at rate 0, whatever rate their
// items carry. Either side failing fails the whole answer.
Result<GstRateSummary> gst_rate_summary(Shop& shop, std::string_view from, std::string_view to);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::RateRow> {
    using R = zpos::RateRow;
    static constexpr std::string_view name = "RateRow";
    static constexpr auto fields =
        std::make_tuple(field("rate_bp", &R::rate_bp), field("taxable", &R::taxable), field("cgst", &R::cgst),
                        field("sgst", &R::sgst), field("igst", &R::igst), field("cess", &R::cess));
};

template <>
struct zpos::rec::Describe<zpos::GstRateSummary> {
    using G = zpos::GstRateSummary;
    static constexpr std::string_view name = "GstRateSummary";
    static constexpr auto fields = std::make_tuple(field("sales", &G::sales), field("purchases", &G::purchases));
};
