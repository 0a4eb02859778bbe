// The shop's money arithmetic: one rounding rule, line values, the split of
// a line amount into taxable value and taxes, and amounts as text. Money is
// in paise, rates in basis points, quantities in thousandths; every product
// of two 64-bit values is formed in 128 bits, so nothing overflows halfway.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/describe.h"

namespace zpos {

__extension__ typedef __int128 Int128;

// numerator / divisor to the nearest integer, an exact half away from zero
// (5/10 gives 1, -5/10 gives -1); the result is cut to 64 bits. The divisor
// must not be 0.
std::int64_t round_div(Int128 numerator, Int128 divisor);

// The value of a quantity (thousandths) at an amount per unit, rounded.
std::int64_t line_value(std::int64_t qty, std::int64_t amount_per_unit);
// The same, or nothing when the rounded value has no 64-bit form (a figure
// cut to 64 bits would be a plainly wrong amount).
std::optional<std::int64_t> checked_line_value(std::int64_t qty, std::int64_t amount_per_unit);

// An amount at a rate in basis points, rounded.
std::int64_t apply_bp(std::int64_t amount, std::int64_t rate_bp);

// How a bill or purchase is taxed.
enum class TaxMode {
    IntraState,  // CGST and SGST
    InterState,  // IGST
    Single,      // one tax of a country without GST, carried as IGST
    NoTax,       // nothing taxed: the whole amount is taxable value
};

// The stored text of a mode: "intra_state", "inter_state", "single", "no_tax"
// (the text table at the end of this header).
std::string_view tax_mode_text(TaxMode mode);

// The mode whose stored text is exactly `text`; nothing for any other text.
std::optional<TaxMode> tax_mode_from_text(std::string_view text);

// One line's amounts in paise. total = taxable + cgst + sgst + igst + cess,
// and either igst is 0 or both cgst and sgst are.
struct LineTax {
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
    std::int64_t total = 0;

    bool operator==(const LineTax&) const = default;
};

// Splits a line amount (after its discounts) that includes its tax and cess
// or not. An inclusive amount always adds back exactly: rounding leftovers
// land in the tax. The odd paisa of an intra-state tax goes to SGST. A
// negative amount (a return) splits as the exact mirror of the positive one.
LineTax split_line_tax(std::int64_t amount, std::int64_t tax_bp, std::int64_t cess_bp, bool inclusive, TaxMode mode);

// An amount as "-12,34,567.89" ("indian") or "-1,234,567.89" (any other
// grouping), with no currency symbol.
std::string money_text(std::int64_t amount, std::string_view grouping);

}  // namespace zpos

// The text form of a tax mode, as bills and purchases store it.
template <>
struct zpos::rec::EnumTable<zpos::TaxMode> {
    static constexpr std::string_view noun = "a tax mode";
    static constexpr std::array entries = {
        EnumEntry<zpos::TaxMode>{zpos::TaxMode::IntraState, "intra_state"},
        EnumEntry<zpos::TaxMode>{zpos::TaxMode::InterState, "inter_state"},
        EnumEntry<zpos::TaxMode>{zpos::TaxMode::Single, "single"},
        EnumEntry<zpos::TaxMode>{zpos::TaxMode::NoTax, "no_tax"},
    };
};
