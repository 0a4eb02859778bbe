#include "tq/error.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

TEST(BookError, DisplaysEachForm) {
    EXPECT_EQ(BookError::not_found("ledger 'Cash'").text(), "not found: ledger 'Cash'");
    EXPECT_EQ(BookError::message("amounts are too large").text(), "amounts are too large");
    EXPECT_EQ(BookError(sql::Error{19, "the edit log cannot be changed"}).text(),
              "database error: the edit log cannot be changed");
    EXPECT_EQ(BookError(sql::Error{19, "x"}).kind(), BookError::Kind::Db);
}

// A lower flag is taken as the flag it holds, and its failure as a failure:
// std::expected's constructor from a value would read any lower result,
// failed or false, as `true`.
TEST(BookResult, TakesALowerResultAsItIs) {
    const sql::Result<bool> no = false;
    const sql::Result<bool> yes = true;
    const sql::Result<bool> failed = std::unexpected(sql::Error{5, "database is locked"});
    for (const auto* lower : {&no, &yes, &failed}) {
        Result<bool> copied = *lower;
        Result<bool> moved = sql::Result<bool>(*lower);
        for (const auto* r : {&copied, &moved}) {
            ASSERT_EQ(bool(*r), bool(*lower));
            if (*r) EXPECT_EQ(**r, **lower);
            else EXPECT_EQ(r->error().text(), "database error: database is locked");
        }
    }
    Result<void> done = sql::Result<void>();
    EXPECT_TRUE(done);
    Result<void> refused = sql::Result<void>(std::unexpected(sql::Error{19, "UNIQUE constraint failed: ledgers.name"}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "database error: UNIQUE constraint failed: ledgers.name");
}

}  // namespace
}  // namespace tq
