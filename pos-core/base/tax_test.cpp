/*
 * Holds the shop's money arithmetic to figures worked by hand, from the rounding rule up to whole
 * tax splits and printed amounts. Rounding comes first because line values, rates and splits all
 * go through round_div, so a failure there explains many later ones. Most tests walk a table of
 * cases and print the inputs of a failing row. Splits are also run with the amount negated, since
 * a return has to undo its sale to the paisa, and a sweep over small amounts checks the rules that
 * hold whatever the figures.
 */
#include "base/tax.h"

#include <cstdint>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

namespace zpos {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in LineTax's own namespace
// and not in the unnamed one below. Without it a failed comparison would print the struct as raw
// bytes.
void PrintTo(const LineTax& t, std::ostream* os) {
    *os << "{taxable " << t.taxable << ", cgst " << t.cgst << ", sgst " << t.sgst << ", igst " << t.igst << ", cess "
        << t.cess << ", total " << t.total << "}";
}

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

constexpr TaxMode kIntra = TaxMode::IntraState;
constexpr TaxMode kInter = TaxMode::InterState;
constexpr TaxMode kSingle = TaxMode::Single;
constexpr TaxMode kNone = TaxMode::NoTax;
constexpr bool kIncl = true;
constexpr bool kExcl = false;

// Not for figures at kMin, whose negation has no 64-bit form; the tests at the extremes spell out
// their negative results instead.
LineTax negated(const LineTax& t) { return {-t.taxable, -t.cgst, -t.sgst, -t.igst, -t.cess, -t.total}; }

TEST(Rounding, NearestWithHalvesAwayFromZero) {
    const struct {
        std::int64_t n, d, q;
    } cases[] = {
        {5, 10, 1},   {-5, 10, -1},    {4, 10, 0},      {-4, 10, 0},      {15, 10, 2}, {-15, 10, -2},
        {5, -10, -1}, {-5, -10, 1},    {7, 3, 2},       {-7, 3, -2},      {8, 3, 3},   {-8, 3, -3},
        {1, 2, 1},    {-1, 2, -1},     {-3, 2, -2},     {1, 3, 0},        {-1, 3, 0},  {0, 7, 0},
        {0, -7, 0},   {kMax, 1, kMax}, {kMin, 1, kMin}, {kMin, -1, kMin},  // the true quotient does not fit and is cut to 64 bits
    };
    // Half the divisor is added before dividing: 15/10 becomes (15+5)/10 = 2, while 4/10 becomes
    // 9/10 = 0. An odd divisor has no exact half, so its truncated half still rounds right: 7/3 is
    // (7+1)/3 = 2 and 8/3 is (8+1)/3 = 3.
    for (const auto& c : cases) EXPECT_EQ(round_div(c.n, c.d), c.q) << c.n << " / " << c.d;
}

TEST(Rounding, ProductsDoNotOverflow) {
    // The cast belongs on an operand, before the multiplication; casting the finished product
    // would come after a 64-bit overflow.
    EXPECT_EQ(round_div(static_cast<Int128>(kMax) * 10000, 10000), kMax);
    EXPECT_EQ(round_div(static_cast<Int128>(kMin) * 10000, 10000), kMin);
    EXPECT_EQ(round_div(static_cast<Int128>(kMax) * kMax, kMax), kMax);
    EXPECT_EQ(round_div(static_cast<Int128>(kMin) * kMin, kMin), kMin);

    const struct {
        std::int64_t qty, amount, value;
    } lines[] = {
        {1500, 333, 500},   {-1500, 333, -500}, {1500, -333, -500}, {2500, 199, 498}, {-2500, 199, -498},
        {1, 500, 1},        {-1, 500, -1},      {1, 499, 0},        {-1, 499, 0},     {0, kMax, 0},
        {1000, kMax, kMax}, {kMin, 1000, kMin}, {kMax, 1000, kMax},
    };
    // 2500 thousandths at 199 is 497500, and (497500+500)/1000 gives 498. One thousandth at 499
    // stays below the half and gives 0.
    for (const auto& c : lines) EXPECT_EQ(line_value(c.qty, c.amount), c.value) << c.qty << " x " << c.amount;
    // The checked form has to agree wherever the value fits. kMin at 1000 is the tight case: its
    // magnitude, 2^63, is allowed for a negative product only.
    for (const auto& c : lines) EXPECT_EQ(checked_line_value(c.qty, c.amount), c.value) << c.qty << " x " << c.amount;
    // Past 64 bits there is no value, rather than one cut to its low bits.
    const struct {
        std::int64_t qty, amount;
    } beyond[] = {
        {kMax, kMax}, {kMin, kMax}, {kMax, 1001}, {kMin, 1001}, {1001, kMin}, {kMin, kMin},
    };
    // At 1001 per unit the result passes the range by only a thousandth of itself, and two kMin
    // factors make a positive product, so both the limit and the sign choice are tried.
    for (const auto& c : beyond)
        EXPECT_EQ(checked_line_value(c.qty, c.amount), std::nullopt) << c.qty << " x " << c.amount;

    const struct {
        std::int64_t amount, bp, value;
    } rates[] = {
        {10, 500, 1},        {-10, 500, -1},      {9, 500, 0},         {-9, 500, 0},
        {25, 1800, 5},       {-25, 1800, -5},     {12345, 1800, 2222}, {-12345, 1800, -2222},
        {kMax, 10000, kMax}, {kMin, 10000, kMin}, {100, -1800, -18},
    };
    // 9 at 500 is 4500, which with 5000 added is still under 10000 and gives 0; 10 at 500 reaches
    // exactly 10000 and gives 1.
    for (const auto& c : rates) EXPECT_EQ(apply_bp(c.amount, c.bp), c.value) << c.amount << " at " << c.bp;
}

TEST(TaxModes, TextForms) {
    const struct {
        TaxMode mode;
        const char* text;
    } cases[] = {{kIntra, "intra_state"}, {kInter, "inter_state"}, {kSingle, "single"}, {kNone, "no_tax"}};
    // Both directions are checked because saved bills hold these strings: a changed spelling would
    // leave rows already written without a matching mode.
    for (const auto& c : cases) {
        EXPECT_EQ(tax_mode_text(c.mode), c.text);
        EXPECT_EQ(tax_mode_from_text(c.text), c.mode) << c.text;
    }
    // Near misses get no mode: the lookup neither folds case, trims blanks nor swaps a hyphen for
    // an underscore.
    for (const char* other : {"", "Intra_State", "intra-state", " single", "none"})
        EXPECT_EQ(tax_mode_from_text(other), std::nullopt) << other;
}

struct SplitCase {
    std::int64_t amount, tax_bp, cess_bp;
    bool inclusive;
    TaxMode mode;
    // Filled by position as taxable, cgst, sgst, igst, cess, total, so reordering LineTax's fields
    // would shift every figure in the table without a compile error.
    LineTax expected;
};

// Figures worked by hand; each case is also checked for its negative mirror.
const SplitCase kSplitCases[] = {
    // 18 % included: 11800 = 10000 + 1800.
    {11800, 1800, 0, kIncl, kIntra, {10000, 900, 900, 0, 0, 11800}},
    {11800, 1800, 0, kIncl, kInter, {10000, 0, 0, 1800, 0, 11800}},
    {11800, 1800, 0, kIncl, kSingle, {10000, 0, 0, 1800, 0, 11800}},
    {11800, 1800, 0, kIncl, kNone, {11800, 0, 0, 0, 0, 11800}},
    // 18 % on top.
    {10000, 1800, 0, kExcl, kIntra, {10000, 900, 900, 0, 0, 11800}},
    {10000, 1800, 0, kExcl, kInter, {10000, 0, 0, 1800, 0, 11800}},
    {10000, 1800, 0, kExcl, kSingle, {10000, 0, 0, 1800, 0, 11800}},
    {10000, 1800, 0, kExcl, kNone, {10000, 0, 0, 0, 0, 10000}},
    // 1000 / 1.18 = 847.46 → 847; the tax 153 is odd, so SGST takes 77.
    {1000, 1800, 0, kIncl, kIntra, {847, 76, 77, 0, 0, 1000}},
    // 5 % of 100 is 5: CGST 2, SGST 3.
    {100, 500, 0, kExcl, kIntra, {100, 2, 3, 0, 0, 105}},
    // 5 % of 10 is 0.5, which rounds to 1.
    {10, 500, 0, kExcl, kInter, {10, 0, 0, 1, 0, 11}},
    // 18 % and 10 % cess included: 12800 / 1.28 = 10000.
    {12800, 1800, 1000, kIncl, kInter, {10000, 0, 0, 1800, 1000, 12800}},
    {12800, 1800, 1000, kIncl, kIntra, {10000, 900, 900, 0, 1000, 12800}},
    {12800, 1800, 1000, kIncl, kSingle, {10000, 0, 0, 1800, 1000, 12800}},
    {12800, 1800, 1000, kIncl, kNone, {12800, 0, 0, 0, 0, 12800}},
    // Cess capped: taxable 2.5 → 3, cess 3 would leave -1, so cess is 2.
    {5, 0, 10000, kIncl, kInter, {3, 0, 0, 0, 2, 5}},
    // A leftover paisa goes to the tax even at a zero tax rate.
    {1, 0, 50000, kIncl, kIntra, {0, 0, 1, 0, 0, 1}},
    // Cess only, included: 11200 / 1.12 = 10000.
    {11200, 0, 1200, kIncl, kInter, {10000, 0, 0, 0, 1200, 11200}},
    // 28 % and 12 % cess on top, each rounded on its own: 93.24 → 93, 39.96 → 40.
    {333, 2800, 1200, kExcl, kIntra, {333, 46, 47, 0, 40, 466}},
    {10000, 2800, 1200, kExcl, kInter, {10000, 0, 0, 2800, 1200, 14000}},
    {10000, 2800, 1200, kExcl, kNone, {10000, 0, 0, 0, 0, 10000}},
    // Zero rates: nothing is added whatever the flag says.
    {10000, 0, 0, kExcl, kIntra, {10000, 0, 0, 0, 0, 10000}},
    {10000, 0, 0, kIncl, kInter, {10000, 0, 0, 0, 0, 10000}},
    // Rates that cancel out leave no divisor: everything is tax.
    {100, -10000, 0, kIncl, kInter, {0, 0, 0, 100, 0, 100}},
};

TEST(SplitLineTax, HandCheckedFiguresAndTheirMirror) {
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.tax_bp << "+" << c.cess_bp << " "
                                        << (c.inclusive ? "inclusive " : "exclusive ") << tax_mode_text(c.mode));
        EXPECT_EQ(split_line_tax(c.amount, c.tax_bp, c.cess_bp, c.inclusive, c.mode), c.expected);
        // Only the amount changes sign; the rates stay as they are, just as a return is taxed at
        // the rates of its sale.
        EXPECT_EQ(split_line_tax(-c.amount, c.tax_bp, c.cess_bp, c.inclusive, c.mode), negated(c.expected));
    }
}

TEST(SplitLineTax, NegativeInclusiveCessMirrorsThePositive) {
    // A return of a cess-bearing line must refund exactly what the sale
    // charged, tax and cess alike.
    EXPECT_EQ(split_line_tax(-12800, 1800, 1000, kIncl, kInter), (LineTax{-10000, 0, 0, -1800, -1000, -12800}));
    EXPECT_EQ(split_line_tax(-12800, 1800, 1000, kIncl, kIntra), (LineTax{-10000, -900, -900, 0, -1000, -12800}));
    // Here the cap bites: -2.5 rounds to -3, the room is -2, and the cess of -3 is held to -2, so
    // no tax is left over.
    EXPECT_EQ(split_line_tax(-5, 0, 10000, kIncl, kInter), (LineTax{-3, 0, 0, 0, -2, -5}));
}

TEST(SplitLineTax, EveryAmountMirrorsAndAddsUp) {
    const std::int64_t tax_rates[] = {0, 25, 300, 500, 1200, 1800, 2800, 4000};
    // The top rate is five times the taxable value, so rounding on small amounts often pushes the
    // cess against its cap.
    const std::int64_t cess_rates[] = {0, 100, 1200, 2200, 6000, 10000, 50000};
    for (TaxMode mode : {kIntra, kInter, kSingle, kNone}) {
        for (bool inclusive : {kIncl, kExcl}) {
            for (std::int64_t t : tax_rates) {
                for (std::int64_t c : cess_rates) {
                    for (std::int64_t a = 0; a <= 400; ++a) {
                        const LineTax pos = split_line_tax(a, t, c, inclusive, mode);
                        const LineTax neg = split_line_tax(-a, t, c, inclusive, mode);
                        // ASSERT stops the sweep at its first failure; EXPECT could report many
                        // thousands of them.
                        ASSERT_EQ(neg, negated(pos))
                            << a << " " << t << " " << c << " " << inclusive << " " << tax_mode_text(mode);
                        ASSERT_EQ(pos.total, pos.taxable + pos.cgst + pos.sgst + pos.igst + pos.cess);
                        ASSERT_TRUE(pos.igst == 0 || (pos.cgst == 0 && pos.sgst == 0));
                        if (mode == kIntra) {
                            // A tax of 3 splits into 1 and 2. The gap is never negative here
                            // because the capped cess keeps the tax at 0 or more.
                            ASSERT_TRUE(pos.sgst - pos.cgst == 0 || pos.sgst - pos.cgst == 1);
                        }
                        if (inclusive) {
                            ASSERT_EQ(pos.total, a);
                            // The untaxed cases pass as well: their taxable value is the whole
                            // amount, so room and cess are both 0.
                            ASSERT_LE(pos.cess, a - pos.taxable);
                            ASSERT_GE(pos.cess, 0);
                        }
                    }
                }
            }
        }
    }
}

TEST(SplitLineTax, ExtremeAmountsDoNotOverflow) {
    // kMax × 10000 / 11800 needs more than 64 bits on the way.
    EXPECT_EQ(split_line_tax(kMax, 1800, 0, kIncl, kIntra),
              (LineTax{7816416980385403226, 703477528234686290, 703477528234686291, 0, 0, kMax}));
    // kMin is one paisa larger in size than kMax, and that paisa lands in the taxable value while
    // both halves of the tax stay the same.
    EXPECT_EQ(split_line_tax(kMin, 1800, 0, kIncl, kIntra),
              (LineTax{-7816416980385403227, -703477528234686290, -703477528234686291, 0, 0, kMin}));
    EXPECT_EQ(split_line_tax(kMin, 1800, 1000, kIncl, kInter).total, kMin);
    EXPECT_EQ(split_line_tax(kMax, 0, 0, kExcl, kIntra), (LineTax{kMax, 0, 0, 0, 0, kMax}));
}

TEST(MoneyText, BothGroupings) {
    const struct {
        std::int64_t paise;
        const char* indian;
        const char* western;
    } cases[] = {
        {0, "0.00", "0.00"},
        {5, "0.05", "0.05"},
        {-5, "-0.05", "-0.05"},
        {99, "0.99", "0.99"},
        {100, "1.00", "1.00"},
        {-100, "-1.00", "-1.00"},
        {12345, "123.45", "123.45"},
        {100000, "1,000.00", "1,000.00"},
        {123456, "1,234.56", "1,234.56"},
        {10000000, "1,00,000.00", "100,000.00"},
        {12345678, "1,23,456.78", "123,456.78"},
        {987654321, "98,76,543.21", "9,876,543.21"},
        {-987654321, "-98,76,543.21", "-9,876,543.21"},
        {kMax, "92,23,37,20,36,85,47,758.07", "92,233,720,368,547,758.07"},
        {kMin, "-92,23,37,20,36,85,47,758.08", "-92,233,720,368,547,758.08"},
    };
    // In 12345678 the units are 123456: three digits from the right make 456, then the Indian form
    // drops to pairs, giving 1,23,456. The groupings first differ at six digits of units. For -5
    // the units are 0, so the sign has to come from the amount.
    for (const auto& c : cases) {
        EXPECT_EQ(money_text(c.paise, "indian"), c.indian) << c.paise;
        EXPECT_EQ(money_text(c.paise, "western"), c.western) << c.paise;
    }
    // Only the exact text "indian" groups in pairs.
    EXPECT_EQ(money_text(987654321, "Indian"), "9,876,543.21");
    EXPECT_EQ(money_text(987654321, ""), "9,876,543.21");
}

}  // namespace
}  // namespace zpos
