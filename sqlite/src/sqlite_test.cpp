/*
 * Exercises the SQLite layer through its public interface, on in-memory databases made by
 * memory_db. The tests cover strict reads, missing rows, rollback, reuse of cached statements,
 * preserved error codes and the log of SQL texts. Several compare whole Error values, so a change
 * to the layer's wording or to its code masking shows up here. The log test is the one that needs
 * a second process and a real file.
 */
#include "sqlite/sqlite.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace sql {
namespace {

// EXPECT is used since gtest's fatal ASSERT macros return without a value and so need a void
// function.
Connection memory_db() {
    auto db = Connection::open_memory();
    EXPECT_TRUE(db) << db.error().description;
    EXPECT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r REAL)"));
    return std::move(*db);
}

TEST(Sqlite, StrictColumnReadsRefuseOtherTypes) {
    Connection db = memory_db();
    ASSERT_TRUE(db.exec("INSERT INTO t(n,s,r) VALUES('12','34',1.5)"));
    // The bare NULL becomes column 3, which text refuses while the opt_ readers return nothing for
    // it.
    auto st = db.prepare("SELECT n,s,r,NULL FROM t");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->step().value());
    // '12' went into an INTEGER column and was stored as an integer by affinity.
    EXPECT_EQ(st->int64(0).value(), 12);
    // The text column holds the text "34": no silent conversion either way.
    EXPECT_EQ(st->text(1).value(), "34");
    auto wrong = st->int64(1);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), (Error{0, "column 1 (s) holds text where an integer was expected"}));
    EXPECT_FALSE(st->int64(2));
    EXPECT_FALSE(st->text(3));
    EXPECT_EQ(st->opt_int64(3).value(), std::nullopt);
    EXPECT_EQ(st->opt_text(3).value(), std::nullopt);
}

TEST(Sqlite, RequiredRowMissingIsADatabaseError) {
    Connection db = memory_db();
    auto st = db.prepare("SELECT n FROM t WHERE id=?1");
    ASSERT_TRUE(st);
    st->bind(1, 99);
    auto v = st->one_int64();
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), (Error{0, "query returned no rows"}));
}

TEST(Sqlite, FlagIsTrueOnlyForExactlyOne) {
    Connection db = memory_db();
    auto st = db.prepare("SELECT 1, 2, 0, -1");
    ASSERT_TRUE(st && st->step().value());
    EXPECT_TRUE(st->flag(0).value());
    EXPECT_FALSE(st->flag(1).value());
    EXPECT_FALSE(st->flag(2).value());
    EXPECT_FALSE(st->flag(3).value());
}

TEST(Sqlite, UnfinishedTransactionRollsBack) {
    Connection db = memory_db();
    {
        // The inner scope matters: the guard's destructor has to run before the checks below.
        auto tx = Transaction::begin(db);
        ASSERT_TRUE(tx);
        ASSERT_TRUE(db.exec("INSERT INTO t(n) VALUES(1)"));
        // No commit: the guard rolls back.
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(db.prepare("SELECT COUNT(*) FROM t")->one_int64().value(), 0);
    {
        auto tx = Transaction::begin(db);
        ASSERT_TRUE(db.exec("INSERT INTO t(n) VALUES(2)"));
        ASSERT_TRUE(tx->commit());
    }
    EXPECT_EQ(db.prepare("SELECT COUNT(*) FROM t")->one_int64().value(), 1);
}

TEST(Sqlite, CachedStatementIsResetAndNestedUseGetsACopy) {
    Connection db = memory_db();
    ASSERT_TRUE(db.exec("INSERT INTO t(n) VALUES(1),(2),(3)"));
    const char* sql = "SELECT n FROM t WHERE n>=?1 ORDER BY n";
    auto outer = db.prepare(sql);
    ASSERT_TRUE(outer);
    // With n>=2 the rows are 2 and 3; the inner copy uses n>=1 and gets 1, so shared bindings or a
    // shared position would show up.
    outer->bind(1, 2);
    ASSERT_TRUE(outer->step().value());
    {
        // Same text while the first is mid-iteration: an independent copy.
        auto inner = db.prepare(sql);
        ASSERT_TRUE(inner);
        inner->bind(1, 1);
        EXPECT_EQ(inner->one_int64().value(), 1);
    }
    EXPECT_EQ(outer->int64(0).value(), 2);
    ASSERT_TRUE(outer->step().value());
    EXPECT_EQ(outer->int64(0).value(), 3);
}

TEST(Sqlite, ConstraintFailureKeepsPrimaryCode) {
    Connection db = memory_db();
    ASSERT_TRUE(db.exec("CREATE TABLE u(name TEXT UNIQUE)"));
    ASSERT_TRUE(db.exec("INSERT INTO u VALUES('a')"));
    auto st = db.prepare("INSERT INTO u VALUES(?1)");
    // A literal picks the const char* overload; without it the pointer would convert to bool and
    // bind 1.
    st->bind(1, "a");
    auto r = st->run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (Error{19, "UNIQUE constraint failed: u.name"}));  // SQLITE_CONSTRAINT
    EXPECT_TRUE(r.error().is_constraint());
}

TEST(Sqlite, AnEmptyTextBindsAsTextNeverAsNull) {
    Connection db = memory_db();
    auto st = db.prepare("SELECT typeof(?1), typeof(?2), length(?2)");
    ASSERT_TRUE(st);
    // The first view has a null pointer, the second a real one with length 0. A NULL would make
    // typeof say "null" and length yield NULL, which int64 refuses.
    st->bind(1, std::string_view()).bind(2, std::string_view("abc", 0));
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->text(0).value(), "text");
    EXPECT_EQ(st->text(1).value(), "text");
    EXPECT_EQ(st->int64(2).value(), 0);
}

TEST(Sqlite, BadSqlIsADatabaseError) {
    Connection db = memory_db();
    auto st = db.prepare("SELEKT 1");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), (Error{1, "near \"SELEKT\": syntax error"}));  // SQLITE_ERROR
    EXPECT_FALSE(st.error().is_constraint());
}

// The file is read once per process, so a child process is the one that
// writes it here.
TEST(Sqlite, TheSqlLogHoldsEachTextCompiledOrRunOnce) {
    char folder[] = "/tmp/zpos-sql-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string log = std::string(folder) + "/texts";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set before the child's first exec or prepare, because the log reads the variable only
        // when it is first used.
        setenv(kSqlLogVariable, log.c_str(), 1);
        bool ok = true;
        {
            Connection db = memory_db();
            for (int i = 0; i < 2; ++i) {
                // The second pass finds the statement in the cache, free again since st ended with
                // the first pass.
                auto st = db.prepare("SELECT n FROM t WHERE id=?1");
                ok = ok && st && st->step().has_value();
            }
            // A nested use compiles an uncached copy of the same text.
            auto outer = db.prepare("SELECT s FROM t");
            auto inner = db.prepare("SELECT s FROM t");
            ok = ok && outer && inner && !db.prepare("SELEKT 1");
        }
        // A second connection compiles the texts again; the log keeps one.
        Connection again = memory_db();
        // _Exit leaves at once, without destructors or exit handlers, so the child does not run on
        // into the test runner. The log loses nothing, since it uses write and no buffer.
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(log, std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    using namespace std::string_literals;
    // The s suffix builds a string of the literal's full length; a plain C string would end at the
    // first NUL. The order is that of first use.
    EXPECT_EQ(texts,
              "CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r REAL)\0"
              "SELECT n FROM t WHERE id=?1\0SELECT s FROM t\0SELEKT 1\0"s);
    std::remove(log.c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace sql
