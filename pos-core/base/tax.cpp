#include "base/tax.h"

#include <algorithm>

namespace zpos {

namespace {

__extension__ typedef unsigned __int128 UInt128;

UInt128 magnitude(Int128 v) { return v < 0 ? UInt128(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v); }

}  // namespace

std::int64_t round_div(Int128 numerator, Int128 divisor) {
    // Rounding the magnitudes and putting the sign back keeps the rule
    // symmetric, so a return rounds as the mirror of its sale.
    const UInt128 n = magnitude(numerator);
    const UInt128 d = magnitude(divisor);
    const UInt128 q = (n + d / 2) / d;
    const bool negative = (numerator < 0) != (divisor < 0);
    return static_cast<std::int64_t>(negative ? UInt128(0) - q : q);
}

std::int64_t line_value(std::int64_t qty, std::int64_t amount_per_unit) {
    return round_div(static_cast<Int128>(qty) * amount_per_unit, 1000);
}

std::optional<std::int64_t> checked_line_value(std::int64_t qty, std::int64_t amount_per_unit) {
    const Int128 product = static_cast<Int128>(qty) * amount_per_unit;
    // round_div's quotient in 128 bits, before it is cut to 64.
    const UInt128 n = magnitude(product);
    const UInt128 q = (n + 500) / 1000;
    const bool negative = product < 0;
    if (negative ? q > UInt128(1) << 63 : q > static_cast<UInt128>(INT64_MAX)) return std::nullopt;
    return round_div(product, 1000);
}

std::int64_t apply_bp(std::int64_t amount, std::int64_t rate_bp) {
    return round_div(static_cast<Int128>(amount) * rate_bp, 10000);
}

std::string_view tax_mode_text(TaxMode mode) { return rec::enum_text(mode); }

std::optional<TaxMode> tax_mode_from_text(std::string_view text) { return rec::enum_from_text<TaxMode>(text); }

LineTax split_line_tax(std::int64_t amount, std::int64_t tax_bp, std::int64_t cess_bp, bool inclusive, TaxMode mode) {
    LineTax out;
    if ((tax_bp == 0 && cess_bp == 0) || mode == TaxMode::NoTax) {
        out.taxable = amount;
        out.total = amount;
        return out;
    }

    Int128 tax = 0;
    if (inclusive) {
        const Int128 divisor = Int128(10000) + tax_bp + cess_bp;
        out.taxable = divisor == 0 ? 0 : round_div(static_cast<Int128>(amount) * 10000, divisor);
        // The cess may not take more than the amount leaves above the
        // taxable value. The cap is on size: for a negative amount (a
        // return) the signed minimum would pick the larger refund and
        // leave the tax short, so the bound is mirrored.
        const Int128 room = static_cast<Int128>(amount) - out.taxable;
        const Int128 cess = apply_bp(out.taxable, cess_bp);
        out.cess = static_cast<std::int64_t>(amount >= 0 ? std::min(cess, room) : std::max(cess, room));
        tax = room - out.cess;
    } else {
        out.taxable = amount;
        tax = apply_bp(amount, tax_bp);
        out.cess = apply_bp(amount, cess_bp);
    }

    if (mode == TaxMode::IntraState) {
        // Halving truncates toward zero, so the odd paisa lands in SGST
        // (for a negative tax SGST is the larger in size).
        out.cgst = static_cast<std::int64_t>(tax / 2);
        out.sgst = static_cast<std::int64_t>(tax - tax / 2);
    } else {
        out.igst = static_cast<std::int64_t>(tax);
    }
    out.total = static_cast<std::int64_t>(static_cast<Int128>(out.taxable) + out.cgst + out.sgst + out.igst + out.cess);
    return out;
}

std::string money_text(std::int64_t amount, std::string_view grouping) {
    // Unsigned, so the most negative amount has a magnitude too.
    const std::uint64_t mag =
        amount < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    const std::string units = std::to_string(mag / 100);

    // Walk the digits from the right, putting a comma before each group.
    const bool indian = grouping == "indian";
    std::string grouped;
    std::size_t in_group = 0;
    std::size_t group_size = 3;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        if (in_group == group_size) {
            grouped.push_back(',');
            in_group = 0;
            if (indian) group_size = 2;
        }
        grouped.push_back(*it);
        ++in_group;
    }
    std::reverse(grouped.begin(), grouped.end());

    const unsigned cents = static_cast<unsigned>(mag % 100);
    std::string out = amount < 0 ? "-" : "";
    out += grouped;
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
    return out;
}

}  // namespace zpos
