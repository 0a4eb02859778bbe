// Country profiles, the Indian GST state list and the GSTIN test: fixed
// tables that are part of the program, never read from a file or changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"

namespace zpos {

// What a shop's country decides: the tax's name, the currency, how amounts
// are grouped, the tax-id label, whether the Indian GST rules apply, the
// default and offered rates (basis points) and the financial year's start.
struct CountryProfile {
    std::string country;  // two capital letters; "XX" for any other country
    std::string country_name;
    std::string tax_name;
    bool india_gst = false;
    bool prices_include_tax = false;  // a new item's prices include tax
    std::string currency;             // ISO 4217 code
    std::string symbol;               // put before amounts; may end with a blank or be empty
    std::uint32_t fy_start_month = 1;
    std::vector<std::int64_t> rates;  // ascending, always starting with 0
    std::int64_t default_rate = 0;
    std::string grouping;  // "indian" or "western"
    std::string tax_id_label;

    bool operator==(const CountryProfile&) const = default;
};

// One Indian GST state or territory: its two-digit code and its name.
struct GstState {
    std::string code;
    std::string name;

    bool operator==(const GstState&) const = default;
};

// The 17 profiles in table order; the last is "XX", the fallback.
std::span<const CountryProfile> country_profiles();

// The 37 GST states and territories, "01" to "38" without "25" and "28",
// then "97".
std::span<const GstState> gst_states();

// The profile whose code equals `code` ASCII-case-insensitively over the
// whole length (no trimming); the "XX" profile when none does. Never fails.
const CountryProfile& find_country(std::string_view code);

// True for a GSTIN that, once trimmed and upper-cased, is 15 ASCII digits or
// capital letters whose last is the check character of the first fourteen.
// The argument is not changed; callers that save a GSTIN normalise it.
bool gstin_valid(std::string_view text);

// The state code of a GSTIN: its first two characters.
std::string gstin_state_code(std::string_view gstin);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::CountryProfile> {
    using C = zpos::CountryProfile;
    static constexpr std::string_view name = "CountryProfile";
    static constexpr auto fields = std::make_tuple(
        field("country", &C::country), field("country_name", &C::country_name), field("tax_name", &C::tax_name),
        field("india_gst", &C::india_gst), field("prices_include_tax", &C::prices_include_tax),
        field("currency", &C::currency), field("symbol", &C::symbol), field("fy_start_month", &C::fy_start_month),
        field("rates", &C::rates), field("default_rate", &C::default_rate), field("grouping", &C::grouping),
        field("tax_id_label", &C::tax_id_label));
};

// Written as a pair: ["27", "Maharashtra"].
template <>
struct zpos::rec::Describe<zpos::GstState> {
    using G = zpos::GstState;
    static constexpr std::string_view name = "GstState";
    static constexpr bool tuple_row = true;
    static constexpr auto fields = std::make_tuple(field("code", &G::code), field("name", &G::name));
};
