/*
 * Exercises the company code against real SQLite databases, in memory where the file itself does
 * not matter and in temporary folders where its bytes, its journal mode or a second opening do.
 * The tests follow a company from its making through opening, refusal and reading to the edit log,
 * and end with the text helpers. must() turns a failed Result into an exception, so a broken setup
 * step ends the test with the error's text, while calls expected to fail keep their Result for
 * inspection. The creation tests read the rows back with SQL of their own and not through the
 * readers that later tests cover.
 */
#include "tq/company.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tq/company_fixture.h"

namespace tq {
namespace {

using test::int_of;
using test::must;
using test::text_of;

// ---- a new company ----

TEST(CreateCompany, WritesTheGroupsInTheirOrder) {
    // The table is spelled out with its ids, so a group added, moved or renamed in kGroups fails
    // here. Later tests insert rows by these ids, such as 26 for Sundry Debtors and 10 for Sales
    // Accounts.
    BookHandle book = test::memory_company();
    using Row = std::tuple<std::int64_t, std::string, std::string, std::string, std::int64_t, std::int64_t>;
    // Each row is id, name, parent's name, nature, affects_gross and reserved.
    const std::vector<Row> expected = {
        {1, "Capital Account", "", "liability", 0, 1},
        {2, "Loans (Liability)", "", "liability", 0, 1},
        {3, "Current Liabilities", "", "liability", 0, 1},
        {4, "Fixed Assets", "", "asset", 0, 1},
        {5, "Investments", "", "asset", 0, 1},
        {6, "Current Assets", "", "asset", 0, 1},
        {7, "Branch / Divisions", "", "liability", 0, 1},
        {8, "Misc. Expenses (ASSET)", "", "asset", 0, 1},
        {9, "Suspense A/c", "", "liability", 0, 1},
        {10, "Sales Accounts", "", "income", 1, 1},
        {11, "Purchase Accounts", "", "expense", 1, 1},
        {12, "Direct Incomes", "", "income", 1, 1},
        {13, "Indirect Incomes", "", "income", 0, 1},
        {14, "Direct Expenses", "", "expense", 1, 1},
        {15, "Indirect Expenses", "", "expense", 0, 1},
        {16, "Reserves & Surplus", "Capital Account", "liability", 0, 1},
        {17, "Bank OD A/c", "Loans (Liability)", "liability", 0, 1},
        {18, "Secured Loans", "Loans (Liability)", "liability", 0, 1},
        {19, "Unsecured Loans", "Loans (Liability)", "liability", 0, 1},
        {20, "Duties & Taxes", "Current Liabilities", "liability", 0, 1},
        {21, "Provisions", "Current Liabilities", "liability", 0, 1},
        {22, "Sundry Creditors", "Current Liabilities", "liability", 0, 1},
        {23, "Stock-in-Hand", "Current Assets", "asset", 0, 1},
        {24, "Deposits (Asset)", "Current Assets", "asset", 0, 1},
        {25, "Loans & Advances (Asset)", "Current Assets", "asset", 0, 1},
        {26, "Sundry Debtors", "Current Assets", "asset", 0, 1},
        {27, "Cash-in-Hand", "Current Assets", "asset", 0, 1},
        {28, "Bank Accounts", "Current Assets", "asset", 0, 1},
        {29, "Profit & Loss A/c", "", "liability", 0, 2},
    };
    std::vector<Row> rows;
    // The LEFT JOIN keeps groups without a parent and COALESCE shows their missing parent as empty
    // text; an inner join would lose ids 1 to 15 and 29.
    auto st =
        must(book.db.prepare("SELECT g.id,g.name,COALESCE(p.name,''),g.nature,g.affects_gross,g.reserved "
                             "FROM groups g LEFT JOIN groups p ON p.id=g.parent_id ORDER BY g.id"));
    // A failing step throws, so an error halfway cannot pass for the end of the rows.
    while (must(st.step()))
        rows.emplace_back(must(st.int64(0)), must(st.text(1)), must(st.text(2)), must(st.text(3)), must(st.int64(4)),
                          must(st.int64(5)));
    EXPECT_EQ(rows, expected);
}

TEST(CreateCompany, WritesLedgersTypesMetaAndOneLogRow) {
    // The blanks and the tab must be gone from both the meta row and the log row below.
    BookHandle book = test::memory_company("  Corner Store \t");
    EXPECT_EQ(book.user, "owner");

    using LedgerRow = std::tuple<std::int64_t, std::string, std::int64_t, std::int64_t, std::string, std::string,
                                 std::string, std::int64_t, std::int64_t, std::int64_t>;
    std::vector<LedgerRow> ledgers;
    // reserved has to be read with SQL, as the Ledger struct has no field for it.
    auto ls =
        must(book.db.prepare("SELECT id,name,group_id,opening,gstin,pan,address,bill_wise,closing_stock,reserved "
                             "FROM ledgers ORDER BY id"));
    while (must(ls.step()))
        ledgers.emplace_back(must(ls.int64(0)), must(ls.text(1)), must(ls.int64(2)), must(ls.int64(3)),
                             must(ls.text(4)), must(ls.text(5)), must(ls.text(6)), must(ls.int64(7)), must(ls.int64(8)),
                             must(ls.int64(9)));
    // Group 29 is the Profit & Loss A/c group and 27 is Cash-in-Hand. Cash keeps reserved 0, so
    // the file marks it no differently from a ledger a user adds.
    EXPECT_EQ(ledgers, (std::vector<LedgerRow>{{1, "Profit & Loss A/c", 29, 0, "", "", "", 0, 0, 1},
                                               {2, "Cash", 27, 0, "", "", "", 0, 0, 0}}));

    using TypeRow = std::tuple<std::int64_t, std::string, std::string, std::int64_t>;
    std::vector<TypeRow> types;
    auto ts = must(book.db.prepare("SELECT id,name,base,next_no FROM voucher_types ORDER BY id"));
    while (must(ts.step()))
        types.emplace_back(must(ts.int64(0)), must(ts.text(1)), must(ts.text(2)), must(ts.int64(3)));
    // The ids follow VoucherBase, each one higher than its enum value, and a new type's next
    // automatic number is 1.
    EXPECT_EQ(types, (std::vector<TypeRow>{{1, "Contra", "Contra", 1},
                                           {2, "Payment", "Payment", 1},
                                           {3, "Receipt", "Receipt", 1},
                                           {4, "Journal", "Journal", 1},
                                           {5, "Sales", "Sales", 1},
                                           {6, "Purchase", "Purchase", 1},
                                           {7, "Credit Note", "Credit Note", 1},
                                           {8, "Debit Note", "Debit Note", 1}}));

    using MetaRow = std::pair<std::string, std::string>;
    std::vector<MetaRow> meta;
    // A table with a text primary key still has SQLite's hidden rowid, and sorting by it gives the
    // order of insertion.
    auto ms = must(book.db.prepare("SELECT key,value FROM meta ORDER BY rowid"));
    while (must(ms.step())) meta.emplace_back(must(ms.text(0)), must(ms.text(1)));
    EXPECT_EQ(meta, (std::vector<MetaRow>{{"schema_version", "1"},
                                          {"company", "Corner Store"},
                                          {"books_from", "2024-04-01"},
                                          {"state", ""},
                                          {"gstin", ""},
                                          {"guid_prefix", "tqk-test"}}));

    // Filling in the groups, ledgers and types counts as one change, not as one row for each of
    // them.
    EXPECT_EQ(int_of(book, "SELECT COUNT(*) FROM edit_log"), 1);
    // In SQL a null anywhere in a || chain makes the whole result null, hence the COALESCE around
    // entity_id, which is null for the company row.
    EXPECT_EQ(text_of(book,
                      "SELECT user||'|'||action||'|'||entity||'|'||COALESCE(entity_id,'none')||'|'||before||'|'||"
                      "after FROM edit_log"),
              "owner|create|company|none||Corner Store");
    // The time differs on each run, so its form is compared: %f in strftime writes the seconds
    // with three decimals, which the pattern expects before the Z.
    EXPECT_TRUE(std::regex_match(text_of(book, "SELECT at FROM edit_log"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    // Counts cannot be negative, so a sum of 0 shows that both tables are empty.
    EXPECT_EQ(int_of(book, "SELECT COUNT(*) FROM vouchers") + int_of(book, "SELECT COUNT(*) FROM entries"), 0);
}

TEST(CreateCompany, TrimsStateAndGstinAndSetsTheConnectionUp) {
    // Calls create_company directly because memory_company passes state and gstin as empty texts,
    // which would leave nothing to trim.
    BookHandle book = must(create_company(must(sql::Connection::open_memory()), "Corner Store", "2024-04-01",
                                          " Maharashtra ", " 27AAPFU0939F1ZV\n", "tqk-1-2"));
    EXPECT_EQ(must(company_meta(book, "state")), "Maharashtra");
    EXPECT_EQ(must(company_meta(book, "gstin")), "27AAPFU0939F1ZV");
    // Asked through the returned handle, since both settings live in the connection and a second
    // one would not show them.
    EXPECT_EQ(int_of(book, "PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(int_of(book, "PRAGMA foreign_keys"), 1);
    // In memory there is no WAL; asking for it is no failure.
    EXPECT_EQ(text_of(book, "PRAGMA journal_mode"), "memory");
}

TEST(CreateCompany, RefusesBeforeWritingAnything) {
    // The second case has both an empty name and a bad date and expects the name's message, which
    // fixes the order of the two checks. "2024-4-01" fails on shape and "2023-02-29" on the
    // calendar, so their messages differ.
    const struct {
        const char* name;
        const char* books_from;
        const char* error;
    } cases[] = {
        {" \t ", "2024-04-01", "company name is required"},
        {"", "not a date", "company name is required"},
        {"Corner Store", "2024-4-01", "'2024-4-01' is not a date (use YYYY-MM-DD)"},
        {"Corner Store", "2023-02-29", "'2023-02-29' is not a valid date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The database is on disk because the connection moves into create_company and is gone
        // after the refusal; one in memory would vanish with it and could not be examined.
        test::TempDir dir;
        const std::string path = dir.file("c.tqk");
        auto made =
            create_company(must(sql::Connection::open(path, true)), c.name, c.books_from, "", "", test::kPrefix);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().text(), c.error);
        EXPECT_EQ(made.error().kind(), BookError::Kind::Message);
        auto db = must(sql::Connection::open(path, false));
        // No rows in sqlite_master means that not one table, index or trigger was made, so the
        // refusal came before the schema.
        EXPECT_EQ(must(must(db.prepare("SELECT COUNT(*) FROM sqlite_master")).one_int64()), 0);
    }
}

TEST(CreateCompany, AFileMadeOnDiskIsInWal) {
    test::TempDir dir;
    {
        // The block ends the handle's life and closes its connection, so the opening below depends
        // on what reached the file.
        BookHandle book = must(create_company(must(sql::Connection::open(dir.file("c.tqk"), true)), "Corner Store",
                                              "2024-04-01", "", "", test::kPrefix));
        EXPECT_EQ(text_of(book, "PRAGMA journal_mode"), "wal");
    }
    // Also shows that what create_company writes satisfies the checks made on opening.
    EXPECT_EQ(must(open_company_file(dir.file("c.tqk"))).user, "owner");
}

// ---- opening a company file ----

std::string bytes_of(const std::string& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string
    // here and no error, which is why the refusal test asserts that its first reading is not
    // empty.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A company file on disk in the rollback journal, as a file that was never
// opened for posting, then changed by `change`.
void write_company(const std::string& path, const std::function<void(sql::Connection&)>& change) {
    BookHandle book = must(
        create_company(must(sql::Connection::open(path, true)), "Corner Store", "2024-04-01", "", "", test::kPrefix));
    // create_company leaves the file in WAL mode, and that is recorded in its header. Going back
    // to DELETE puts the content into the main file alone, so the bytes compared later are
    // complete and a switch to WAL would show up in them.
    must(book.db.exec("PRAGMA journal_mode=DELETE"));
    change(book.db);
}

// A plain SQLite file with the given statements and nothing else.
void write_sqlite(const std::string& path, std::string_view statements) {
    auto db = must(sql::Connection::open(path, true));
    must(db.exec(statements));
}

void set_version(sql::Connection& db, std::string_view value) {
    // Bound as text into a TEXT column, so "01", "1.0" and " 1" are stored as spelled and not
    // turned into numbers.
    auto st = must(db.prepare("UPDATE meta SET value=?1 WHERE key='schema_version'"));
    st.bind(1, value);
    must(st.run());
}

TEST(OpenCompanyFile, RefusesWhatIsNoCompanyFileOfThisVersionAndLeavesItAsItWas) {
    // Both texts are repeated because company.cpp keeps them in an unnamed namespace; a change of
    // wording has to be made in both places.
    const std::string other_version = "this company file was made by a different version of ZAVRELO Books";
    const std::string not_a_company = "this file is not a ZAVRELO Books company file";
    // make builds the file at the path it gets, and error is the full text expected. The first two
    // cases fail inside SQLite and carry its message; the others reach the checks on the version,
    // the tables or the prefix.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string error;
    } cases[] = {
        {"a plain SQLite file",
         [](const std::string& p) { write_sqlite(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); },
         "database error: no such table: meta"},
        {"a text file",
         [](const std::string& p) { std::ofstream(p) << "Dear shopkeeper, this is no database at all.\n"; },
         "database error: file is not a database"},
        {"a shop file",
         [](const std::string& p) {
             // Its schema_version of 1 passes the version check, so it is the search for the table
             // groups that stops this file.
             write_sqlite(p,
                          "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                          "INSERT INTO meta VALUES('schema_version','1'),('settings','{}');"
                          "CREATE TABLE bills(id INTEGER PRIMARY KEY, number TEXT);"
                          "CREATE TABLE audit_log(id INTEGER PRIMARY KEY, action TEXT);");
         },
         not_a_company},
        {"a company file without its edit log",
         [](const std::string& p) {
             // Has the right version, a prefix and five of the six tables, so the missing edit_log
             // is the sole reason to refuse it.
             write_sqlite(
                 p,
                 "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                 "INSERT INTO meta VALUES('schema_version','1'),('guid_prefix','tqk-1');"
                 "CREATE TABLE groups(id INTEGER PRIMARY KEY); CREATE TABLE ledgers(id INTEGER PRIMARY KEY);"
                 "CREATE TABLE voucher_types(id INTEGER PRIMARY KEY);"
                 "CREATE TABLE vouchers(id INTEGER PRIMARY KEY); CREATE TABLE entries(id INTEGER PRIMARY KEY);");
         },
         not_a_company},
        {"an empty guid_prefix",
         [](const std::string& p) {
             // Complete in every other way, so the version and the tables pass and the prefix test
             // has to refuse it.
             write_company(
                 p, [](sql::Connection& db) { must(db.exec("UPDATE meta SET value='' WHERE key='guid_prefix'")); });
         },
         not_a_company},
        {"no guid_prefix",
         [](const std::string& p) {
             // Takes the absent-row path in company_meta, where the case before took the path of a
             // stored but empty value.
             write_company(p, [](sql::Connection& db) { must(db.exec("DELETE FROM meta WHERE key='guid_prefix'")); });
         },
         not_a_company},
        {"no schema_version",
         [](const std::string& p) {
             // A complete company without its version row is reported as a different version, not
             // as a foreign file, because the version is checked first.
             write_company(p,
                           [](sql::Connection& db) { must(db.exec("DELETE FROM meta WHERE key='schema_version'")); });
         },
         other_version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.file("x.tqk");
        c.make(path);
        const std::string before = bytes_of(path);
        // An empty reading would mean that no file was built, and comparing it with itself later
        // would prove nothing.
        ASSERT_FALSE(before.empty());
        auto opened = open_company_file(path);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().text(), c.error);
        // WAL is written into the file's header, so equal bytes also show that the refusal came
        // before that switch.
        EXPECT_EQ(bytes_of(path), before);
        // SQLite keeps the write-ahead log in a separate file with this suffix, which the
        // comparison of bytes would not notice.
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
}

TEST(OpenCompanyFile, ReadsTheVersionAsADecimalInteger) {
    // Spare zeros and a plus sign are accepted, blanks and a decimal point are not. 2^64 + 1 and
    // -(2^64 - 1) would both become 1 if they wrapped at 64 bits. The first is stopped by the
    // overflow test in is_this_version; the second still fits the unsigned magnitude and is
    // stopped by the limit of 2^63.
    const struct {
        const char* version;
        bool opens;
    } cases[] = {
        {"1", true},
        {"01", true},
        {"+1", true},
        {"+0001", true},
        {"2", false},
        {"0", false},
        {"-1", false},
        {"1.0", false},
        {" 1", false},
        {"1 ", false},
        {"", false},
        {"+", false},
        {"one", false},
        {"18446744073709551617", false},   // 2^64 + 1
        {"-18446744073709551615", false},  // -(2^64 - 1)
        {"99999999999999999999999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        test::TempDir dir;
        const std::string path = dir.file("c.tqk");
        write_company(path, [&](sql::Connection& db) { set_version(db, c.version); });
        const std::string before = bytes_of(path);
        auto opened = open_company_file(path);
        EXPECT_EQ(bool(opened), c.opens);
        // The bytes are compared for refused files alone, since a file that opens is switched to
        // WAL and so changes.
        if (!c.opens) {
            EXPECT_EQ(opened.error().text(), "this company file was made by a different version of ZAVRELO Books");
            EXPECT_EQ(bytes_of(path), before);
        }
    }
}

TEST(OpenCompanyFile, AMissingPathIsNotFound) {
    test::TempDir dir;
    auto opened = open_company_file(dir.file("nowhere.tqk"));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), BookError::Kind::NotFound);
    EXPECT_EQ(opened.error().text(), "not found: company file");
    // SQLite can create a file merely by being asked to open it, so the test makes sure that the
    // failed opening left none behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.tqk")));
}

TEST(OpenCompanyFile, SwitchesAFileThatPassedToWal) {
    test::TempDir dir;
    const std::string path = dir.file("c.tqk");
    // A file the companion product made without the index on entries.
    write_company(path, [](sql::Connection& db) { must(db.exec("DROP INDEX entries_voucher")); });
    // Opening looks for tables and not for indexes. entries_voucher affects speed and not results,
    // so a file without it is accepted.
    BookHandle book = must(open_company_file(path));
    EXPECT_EQ(book.user, "owner");
    // write_company left the file in the rollback journal, so "wal" here can only come from
    // open_company_file.
    EXPECT_EQ(text_of(book, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(int_of(book, "PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(int_of(book, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(must(company_meta(book, "company")), "Corner Store");
}

// ---- readers ----

TEST(Readers, FindGroupsAndLedgersByTrimmedNameWithoutCase) {
    BookHandle book = test::memory_company();
    // One name tests two mechanisms: trim_view removes the blanks and the line feed, and the
    // NOCASE column ignores the case. The stored spelling comes back, not the one asked for.
    Group g = must(group_by_name(book, "  sundry DEBTORS\n"));
    EXPECT_EQ(g.id, 26);
    EXPECT_EQ(g.name, "Sundry Debtors");
    EXPECT_EQ(g.parent_id, std::optional<std::int64_t>(6));
    EXPECT_EQ(g.nature, GroupNature::Asset);
    EXPECT_FALSE(g.affects_gross);
    EXPECT_TRUE(g.reserved);
    EXPECT_EQ(must(group_by_name(book, "Sales Accounts")).affects_gross, true);
    // A primary group's null parent arrives as nullopt and not as 0, which would look like an id.
    EXPECT_EQ(must(group_by_name(book, "capital account")).parent_id, std::nullopt);

    Ledger cash = must(ledger_by_name(book, "\u00a0CASH "));
    EXPECT_EQ(cash.id, 2);
    EXPECT_EQ(cash.name, "Cash");
    EXPECT_EQ(cash.group_id, 27);

    // Each function returns just the error, so lookups with three different result types fit one
    // table. error() may be called only on a failed result, so these names and the id must stay
    // absent from a new company.
    const struct {
        std::function<BookError()> look;
        const char* text;
    } missing[] = {
        {[&] { return group_by_name(book, "  Debtors ").error(); }, "not found: group 'Debtors'"},
        {[&] { return ledger_by_name(book, " Bank\t").error(); }, "not found: ledger 'Bank'"},
        {[&] { return load_voucher(book, 99).error(); }, "not found: voucher 99"},
    };
    for (const auto& m : missing) {
        BookError e = m.look();
        EXPECT_EQ(e.kind(), BookError::Kind::NotFound);
        EXPECT_EQ(e.text(), m.text);
    }
}

TEST(Readers, ReadAnyNonZeroFlagAsSet) {
    // The companion product may write other values than 1.
    BookHandle book = test::memory_company();
    // Inserted by SQL because create_company writes no such flags. The -1 matters: a test for
    // greater than zero would read it as unset. Parent 6 is Current Assets and group 26 is Sundry
    // Debtors.
    must(
        book.db.exec("INSERT INTO groups(name,parent_id,nature,affects_gross,reserved) VALUES('Shops',6,'asset',7,-1);"
                     "INSERT INTO ledgers(name,group_id,opening,gstin,pan,address,bill_wise,closing_stock) "
                     "VALUES('Rao Traders',26,-500,'27AAPFU0939F1ZV','AAPFU0939F','1 Road\nPune',2,300);"));
    Group g = must(group_by_name(book, "shops"));
    EXPECT_TRUE(g.affects_gross);
    EXPECT_TRUE(g.reserved);
    EXPECT_EQ(g.nature, GroupNature::Asset);
    EXPECT_TRUE(must(group_by_name(book, kProfitAndLoss)).reserved);  // reserved 2

    Ledger l = must(ledger_by_name(book, "rao traders"));
    EXPECT_EQ(l.opening, -500);
    EXPECT_EQ(l.gstin, "27AAPFU0939F1ZV");
    EXPECT_EQ(l.pan, "AAPFU0939F");
    EXPECT_EQ(l.address, "1 Road\nPune");
    // Stored as 2 and read as a flag, while the 300 in the next column has to stay a number.
    EXPECT_TRUE(l.bill_wise);
    EXPECT_EQ(l.closing_stock, 300);
}

TEST(Readers, LoadAVoucherWithItsEntriesInLineOrder) {
    BookHandle book = test::memory_company();
    must(book.db.exec(
        "INSERT INTO voucher_types(name,base) VALUES('Counter Sale',' credit NOTE '),('Odd','Purchases');"
        "INSERT INTO ledgers(name,group_id) VALUES('Sales',10);"
        "INSERT INTO vouchers(id,type_id,number,date,narration,party,cancelled,guid) "
        "VALUES(5,9,'7','2024-04-02','counter sale','',3,'tqk-test-00000005'),(6,10,'1','2024-04-03','','Cash',0,'g6');"
        "INSERT INTO entries(voucher_id,ledger_id,amount,line_no) VALUES(5,3,-11800,1),(5,2,11800,0),(6,2,1,0);"));
    Voucher v = must(load_voucher(book, 5));
    EXPECT_EQ(v.id, 5);
    EXPECT_EQ(v.type_name, "Counter Sale");
    // The base comes from the type's base column, ' credit NOTE ', and not from its name, Counter
    // Sale.
    EXPECT_EQ(v.base, VoucherBase::CreditNote);
    EXPECT_EQ(v.number, "7");
    EXPECT_EQ(v.date, "2024-04-02");
    EXPECT_EQ(v.narration, "counter sale");
    EXPECT_EQ(v.party, "");
    EXPECT_TRUE(v.cancelled);
    EXPECT_EQ(v.guid, "tqk-test-00000005");
    EXPECT_EQ(v.entries, (std::vector<Entry>{{"Cash", 11800}, {"Sales", -11800}}));

    Voucher odd = must(load_voucher(book, 6));
    EXPECT_EQ(odd.base, VoucherBase::Journal);  // a base that names none
    EXPECT_FALSE(odd.cancelled);
    EXPECT_EQ(odd.party, "Cash");
}

TEST(Readers, CompanyMetaOfAMissingKeyIsEmpty) {
    BookHandle book = test::memory_company();
    EXPECT_EQ(must(company_meta(book, "books_from")), "2024-04-01");
    // An absent key is no error, unlike an absent group, ledger or voucher.
    EXPECT_EQ(must(company_meta(book, "no_such_key")), "");
}

// ---- the edit log ----

TEST(EditLog, AppendsUnderTheHandlesUserAndRefusesChanges) {
    BookHandle book = test::memory_company();
    // Setting the field is enough to change the name in later log rows; row 1 keeps "owner", as
    // the last check shows.
    book.user = "POS Asha";
    must(write_edit_log(book, "create", "ledger", 3, "", "X | Sales Accounts | opening 0.00"));
    // The row has id 2 because create_company wrote the first one.
    EXPECT_EQ(text_of(book,
                      "SELECT user||'|'||action||'|'||entity||'|'||entity_id||'|'||before||'|'||after "
                      "FROM edit_log WHERE id=2"),
              "POS Asha|create|ledger|3||X | Sales Accounts | opening 0.00");

    // Each trigger is tried with and without a WHERE clause. SQLite can clear a whole table at
    // once for a bare DELETE, but not when the table has triggers, so the last statement is caught
    // too.
    for (const char* change : {"UPDATE edit_log SET user='someone else'", "DELETE FROM edit_log WHERE id=1",
                               "UPDATE edit_log SET after='' WHERE id=2", "DELETE FROM edit_log"}) {
        Result<void> r = book.db.exec(change);
        ASSERT_FALSE(r) << change;
        EXPECT_EQ(r.error().text(), "database error: the edit log cannot be changed") << change;
    }
    // Both rows are still there and the first has its old user, so the refused statements left no
    // partial change.
    EXPECT_EQ(int_of(book, "SELECT COUNT(*) FROM edit_log"), 2);
    EXPECT_EQ(text_of(book, "SELECT user FROM edit_log WHERE id=1"), "owner");
}

// ---- small helpers ----

TEST(CheckBookDate, AcceptsGregorianDatesFrom1900) {
    // 2000 is a leap year because it divides by 400. 1900-01-01 is the earliest date accepted, and
    // 9999-12-31 the latest that four year digits can express.
    for (const char* date : {"2024-02-29", "2000-02-29", "1900-01-01", "2024-04-30", "2024-12-31", "9999-12-31"})
        EXPECT_TRUE(check_book_date(date)) << date;
}

TEST(CheckBookDate, RefusesWhatIsNotADate) {
    // The first eight texts have the right shape and fail on their values; the other seven fail on
    // shape and get the other message. "+024-04-01" is ten bytes long, so the digit test and not
    // the length refuses it.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"2023-02-29", "'2023-02-29' is not a valid date"},
        {"1900-02-29", "'1900-02-29' is not a valid date"},
        {"2100-02-29", "'2100-02-29' is not a valid date"},
        {"2024-13-01", "'2024-13-01' is not a valid date"},
        {"2024-00-10", "'2024-00-10' is not a valid date"},
        {"2024-04-31", "'2024-04-31' is not a valid date"},
        {"2024-04-00", "'2024-04-00' is not a valid date"},
        {"1899-12-31", "'1899-12-31' is not a valid date"},
        {"2024-4-01", "'2024-4-01' is not a date (use YYYY-MM-DD)"},
        {"2024/04/01", "'2024/04/01' is not a date (use YYYY-MM-DD)"},
        {" 2024-04-01", "' 2024-04-01' is not a date (use YYYY-MM-DD)"},
        {"2024-04-01 ", "'2024-04-01 ' is not a date (use YYYY-MM-DD)"},
        {"2024-04-0a", "'2024-04-0a' is not a date (use YYYY-MM-DD)"},
        {"+024-04-01", "'+024-04-01' is not a date (use YYYY-MM-DD)"},
        {"", "'' is not a date (use YYYY-MM-DD)"},
    };
    for (const auto& c : cases) {
        auto r = check_book_date(c.text);
        // Ends the test on a date that is wrongly accepted, because error() below needs a failed
        // result.
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(r.error().kind(), BookError::Kind::Message);
    }
}

TEST(BookMoneyText, WritesRupeesAndTwoPaiseDigits) {
    // -5 shows that the sign survives a rupee part of 0. The smallest value has no positive
    // counterpart in std::int64_t, so plain negation would overflow there.
    const struct {
        std::int64_t paise;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {-5, "-0.05"},
        {100, "1.00"},
        {-987, "-9.87"},
        {1234567890, "12345678.90"},
        {std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases) EXPECT_EQ(book_money_text(c.paise), c.text) << c.paise;
}

TEST(TextReaders, GroupNatureTakesOnlyTheExactWords) {
    // Capitals and blanks are not forgiven here, unlike in voucher_base_from_text, and a word that
    // does not match reads as Liability.
    const struct {
        const char* text;
        GroupNature nature;
    } cases[] = {
        {"asset", GroupNature::Asset},         {"income", GroupNature::Income},   {"expense", GroupNature::Expense},
        {"liability", GroupNature::Liability}, {"Asset", GroupNature::Liability}, {" asset", GroupNature::Liability},
        {"EXPENSE", GroupNature::Liability},   {"", GroupNature::Liability},
    };
    for (const auto& c : cases) EXPECT_EQ(group_nature_from_text(c.text), c.nature) << c.text;
}

TEST(TextReaders, VoucherBaseIsTrimmedAndFolded) {
    // "Purchases" shows that a base must match as a whole and not by its beginning, and
    // "CreditNote" that the inner space is required.
    const struct {
        const char* text;
        std::optional<VoucherBase> base;
    } cases[] = {
        {"Contra", VoucherBase::Contra},
        {"payment", VoucherBase::Payment},
        {" RECEIPT\t", VoucherBase::Receipt},
        {"Journal", VoucherBase::Journal},
        {"sales", VoucherBase::Sales},
        {"Purchase", VoucherBase::Purchase},
        {" credit NOTE ", VoucherBase::CreditNote},
        {"Debit Note", VoucherBase::DebitNote},
        {"Purchases", std::nullopt},
        {"CreditNote", std::nullopt},
        {"", std::nullopt},
        {"Crédit Note", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(voucher_base_from_text(c.text), c.base) << c.text;
    // Takes each of the eight values to text and back. Two names swapped in kBaseNames would still
    // pass, as both directions use that table, so it is the cases above that pin the order.
    for (int i = 0; i < 8; ++i) {
        const auto base = static_cast<VoucherBase>(i);
        EXPECT_EQ(voucher_base_from_text(voucher_base_text(base)), base);
    }
}

}  // namespace
}  // namespace tq
