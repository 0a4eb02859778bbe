// The shop's settings: one record kept as compact JSON under the `meta` key
// `settings`, read afresh by every operation that needs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/describe.h"
#include "shop/country.h"
#include "shop/shop.h"

namespace zpos {

struct Settings {
    std::string shop_name;
    std::string legal_name;
    std::string address;
    std::string phone;
    std::string email;
    std::string tax_id;
    std::string state_code;
    std::string country = "IN";
    bool composition = false;
    std::int64_t composition_rate_bp = 100;
    bool unregistered = false;
    std::int64_t round_to = 100;
    bool allow_negative_stock = true;
    bool block_expired = true;
    bool require_day_open = true;
    bool cashier_can_return = false;
    std::string upi_vpa;
    std::string upi_name;
    std::int64_t points_per_100 = 0;
    std::int64_t point_value = 100;
    std::string receipt_footer = "Thank you. Please visit again.";
    std::string print_width = "80";
    std::string scale_prefix = "21";
    std::uint64_t scale_code_digits = 5;
    std::uint64_t scale_weight_digits = 5;
    std::int64_t expiry_alert_days = 60;
    std::string books_mode = "off";
    std::string books_path;
    std::string books_detail = "per_bill";

    bool operator==(const Settings&) const = default;
};

// The defaults every missing or unreadable settings row falls back to.
Settings default_settings();

// The compact stored text: keys in field order, no white space.
std::string settings_to_json(const Settings& settings);

// The tolerant reader of the stored text; nothing when any part of it is
// unreadable (never a partly read record).
std::optional<Settings> parse_settings_json(std::string_view text);

// Creates or replaces the `settings` row whole.
Result<void> save_settings_json(Shop& shop, const Settings& settings);

// The stored settings, or the defaults when the row is missing or its text
// unreadable; a database failure is an error.
Result<Settings> load_settings(Shop& shop);

// Checks, normalises (tax id trimmed and upper-cased, state code trimmed,
// round_to at least 1) and saves the settings with their audit row, in one
// transaction. Owners only.
Result<void> save_settings(Shop& shop, const Settings& settings);

// The country profile of settings already read ("XX" for a country outside
// the table).
const CountryProfile& country_profile(const Settings& settings);

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::Settings> {
    using S = zpos::Settings;
    static constexpr std::string_view name = "Settings";
    static constexpr auto fields = std::make_tuple(
        field("shop_name", &S::shop_name), field("legal_name", &S::legal_name), field("address", &S::address),
        field("phone", &S::phone), field("email", &S::email), field("tax_id", &S::tax_id),
        field("state_code", &S::state_code), field("country", &S::country), field("composition", &S::composition),
        field("composition_rate_bp", &S::composition_rate_bp), field("unregistered", &S::unregistered),
        field("round_to", &S::round_to), field("allow_negative_stock", &S::allow_negative_stock),
        field("block_expired", &S::block_expired), field("require_day_open", &S::require_day_open),
        field("cashier_can_return", &S::cashier_can_return), field("upi_vpa", &S::upi_vpa),
        field("upi_name", &S::upi_name), field("points_per_100", &S::points_per_100),
        field("point_value", &S::point_value), field("receipt_footer", &S::receipt_footer),
        field("print_width", &S::print_width), field("scale_prefix", &S::scale_prefix),
        field("scale_code_digits", &S::scale_code_digits), field("scale_weight_digits", &S::scale_weight_digits),
        field("expiry_alert_days", &S::expiry_alert_days), field("books_mode", &S::books_mode),
        field("books_path", &S::books_path), field("books_detail", &S::books_detail));
};
