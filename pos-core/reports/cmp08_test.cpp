#include "reports/cmp08.h"

#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reports/report_fixture.h"
#include "shop/settings.h"

namespace zpos {
namespace {

using test::must;

std::string text(const Cmp08Summary& c) {
    return fmt::format("{} {} | {} at {}: {} + {} = {}", c.from, c.to, c.turnover, c.rate_bp, c.cgst, c.sgst,
                       c.total_tax);
}

using Cmp08Test = test::ReportTest;

TEST_F(Cmp08Test, TheTurnoverOfEveryOutletAtTheSavedRate) {
    // 14778400 of sales less 23600 of returns; the cancelled sale and the
    // bills of April and June left out. The shop is no composition dealer:
    // the saved rate applies all the same.
    EXPECT_EQ(text(must(cmp08_summary(shop, test::kFrom, test::kTo))),
              "2025-05-01 2025-05-31 | 14754800 at 100: 73774 + 73774 = 147548");
    auto s = must(load_settings(shop));
    s.composition_rate_bp = 50;
    must_do(save_settings(shop, s));
    EXPECT_EQ(text(must(cmp08_summary(shop, "2025-05-20", "2025-05-21"))),
              "2025-05-20 2025-05-21 | -23600 at 50: -59 + -59 = -118");
    EXPECT_EQ(text(must(cmp08_summary(shop, "2025-05-15", "2025-05-15"))),
              "2025-05-15 2025-05-15 | 0 at 50: 0 + 0 = 0");
    EXPECT_EQ(text(must(cmp08_summary(shop, "not a date", ""))), "not a date  | 0 at 50: 0 + 0 = 0");
}

class Cmp08Rounding : public test::ReportShop {
protected:
    // A final bill of that kind and total on 2 May, written as a row.
    void bill_of(std::string_view kind, std::int64_t total) {
        exec(fmt::format(
            "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,"
            "sgst,igst,cess,round_off,total) VALUES('{0}',1,'1','X{1}','2526',{1},'2025-05-02','Asha','no_tax',{2},0,"
            "{2},0,0,0,0,0,{2})",
            kind, ++seq_, total));
    }
    void clear() { exec("DELETE FROM bills"); }
    void rate(std::int64_t rate_bp) {
        auto s = must(load_settings(shop));
        s.composition_rate_bp = rate_bp;
        must_do(save_settings(shop, s));
    }

private:
    std::int64_t seq_ = 0;
};

TEST_F(Cmp08Rounding, TheTaxRoundsHalfAwayFromZeroAndTheOddPaisaIsStateTax) {
    // Each turnover as sales, then the same as returns: the tax mirrors.
    const struct {
        std::int64_t turnover, rate_bp, cgst, sgst;
    } cases[] = {
        {945, 100, 4, 5},  // 9.45 rounds to 9
        {50, 100, 0, 1},   // 0.5 rounds away from zero to 1
        {149, 100, 0, 1},  // 1.49 rounds to 1
        {150, 100, 1, 1},  // 1.5 rounds to 2
        {300, 100, 1, 2},
        {0, 100, 0, 0},
        {12345, 0, 0, 0},
        // The product needs 128 bits: 92233720368547758.07 rounds down.
        {INT64_MAX, 100, 46116860184273879, 46116860184273879},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turnover << " at " << c.rate_bp);
        rate(c.rate_bp);
        clear();
        bill_of("sale", c.turnover);
        auto sale = must(cmp08_summary(shop, test::kFrom, test::kTo));
        EXPECT_EQ(fmt::format("{} {} {} {}", sale.turnover, sale.cgst, sale.sgst, sale.total_tax),
                  fmt::format("{} {} {} {}", c.turnover, c.cgst, c.sgst, c.cgst + c.sgst));
        clear();
        bill_of("return", c.turnover);
        auto back = must(cmp08_summary(shop, test::kFrom, test::kTo));
        EXPECT_EQ(fmt::format("{} {} {} {}", back.turnover, back.cgst, back.sgst, back.total_tax),
                  fmt::format("{} {} {} {}", -c.turnover, -c.cgst, -c.sgst, -c.cgst - c.sgst));
    }
}

TEST_F(Cmp08Rounding, ATaxPastSixtyFourBitsIsRefused) {
    rate(20000);
    bill_of("sale", INT64_MAX);
    EXPECT_EQ(cmp08_summary(shop, test::kFrom, test::kTo).error().text(), "database error: integer overflow");
    // Sales and returns beyond 64 bits together are the database's refusal.
    rate(100);
    bill_of("sale", 1);
    EXPECT_EQ(cmp08_summary(shop, test::kFrom, test::kTo).error().text(), "database error: integer overflow");
}

}  // namespace
}  // namespace zpos
