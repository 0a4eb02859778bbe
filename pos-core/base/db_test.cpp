/*
 * Checks how failures of the SQLite layer look once they are PosError values: their kind, code and
 * display text. Two helpers return Result themselves, so errors pass through the same macros the
 * shop logic uses. Each test that needs a database opens its own in memory, so no table or row
 * carries over from one to the next.
 */
#include "base/db.h"

#include <gtest/gtest.h>

namespace zpos {
namespace {

// Failures of the SQLite layer reach the shop logic, and the page, as
// "database error: {}" with SQLite's own description and code.
Result<std::int64_t> count_of(db::Connection& db, std::string_view sql) {
    // A syntax error already returns from here; a missing row or a text column fails only in
    // one_int64, so the cases cover both stages.
    ZPOS_LET(auto st, db.prepare(sql));
    return st.one_int64();
}

// Failures of the set-up steps would come back the same way, so the caller checks code and text to
// know that the second insert failed.
Result<void> insert_twice(db::Connection& db) {
    ZPOS_TRY(db.exec("CREATE TABLE u(name TEXT UNIQUE)"));
    ZPOS_LET(auto st, db.prepare("INSERT INTO u VALUES('a')"));
    ZPOS_TRY(st.run());
    ZPOS_LET(auto again, db.prepare("INSERT INTO u VALUES('a')"));
    return again.run();
}

TEST(DbAdapter, LayerFailuresDisplayAsDatabaseErrors) {
    auto db = db::Connection::open_memory();
    ASSERT_TRUE(db);
    const struct {
        const char* sql;
        const char* text;
    } cases[] = {
        {"SELEKT 1", "database error: near \"SELEKT\": syntax error"},
        {"SELECT 1 WHERE 0", "database error: query returned no rows"},
        {"SELECT 'x' AS s", "database error: column 0 (s) holds text where an integer was expected"},
    };
    for (const auto& c : cases) {
        auto r = count_of(*db, c.sql);
        ASSERT_FALSE(r) << c.sql;
        EXPECT_EQ(r.error().kind(), PosError::Kind::Db) << c.sql;
        EXPECT_EQ(r.error().text(), c.text);
    }
    auto clash = insert_twice(*db);
    ASSERT_FALSE(clash);
    // 19 is SQLITE_CONSTRAINT, the code by which map_constraint_error chooses to replace the text.
    EXPECT_EQ(clash.error().sqlite_code(), 19);
    EXPECT_EQ(clash.error().text(), "database error: UNIQUE constraint failed: u.name");
    EXPECT_EQ(map_constraint_error(clash.error(), "a user with that name already exists").text(),
              "a user with that name already exists");
}

// A failed flag read must stay a failure however the result is taken over,
// never become the flag `false`.
TEST(DbAdapter, AFailedFlagIsNeverReadAsFalse) {
    auto db = db::Connection::open_memory();
    ASSERT_TRUE(db);
    auto st = db->prepare("SELECT 'x' AS active");
    // The statement must stand on a row before flag can read a column.
    ASSERT_TRUE(st && st->step().value());
    // Direct initialisation, copy initialisation and a lambda's return may each choose a different
    // conversion. A result can itself be tested as a bool, and picking that conversion would store
    // a successful false in place of the error.
    Result<bool> direct(st->flag(0));
    Result<bool> copied = st->flag(0);
    auto returned = [&]() -> Result<bool> { return st->flag(0); }();
    for (const Result<bool>* r : {&direct, &copied, &returned}) {
        ASSERT_FALSE(r->has_value());
        EXPECT_EQ(r->error().text(), "database error: column 0 (active) holds text where an integer was expected");
    }
    // The counterpart: a flag that reads well must arrive as its value, true for 1.
    auto good = db->prepare("SELECT 1");
    ASSERT_TRUE(good && good->step().value());
    Result<bool> yes(good->flag(0));
    ASSERT_TRUE(yes.has_value());
    EXPECT_TRUE(*yes);
}

TEST(Errors, DisplayTextsAndConstraintMapping) {
    EXPECT_EQ(PosError::not_found("user 7").text(), "not found: user 7");
    EXPECT_EQ(PosError::message("amount must be more than zero").text(), "amount must be more than zero");
    EXPECT_EQ(PosError::db("disk I/O error", 10).text(), "database error: disk I/O error");
    // Only constraint failures are turned into the operation's message.
    EXPECT_EQ(map_constraint_error(PosError::db("database is locked", 5), "x").text(),
              "database error: database is locked");
    // An error that did not come from the database keeps its own text, as its kind is tested
    // before its code.
    EXPECT_EQ(map_constraint_error(PosError::message("m"), "x").text(), "m");
}

}  // namespace
}  // namespace zpos
