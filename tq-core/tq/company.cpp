/*
 * Creates, opens and reads the SQLite file that holds a company's books. create_company takes over
 * an open connection, runs the schema, then fills in the first rows and the log row in one
 * transaction; open_company_file checks an existing file by reading before it changes the journal
 * mode. Both hand back a BookHandle, and the lookups and the log writer work through its
 * connection. The row readers take columns by position, so a SELECT list and its reader have to
 * change together. Enum values double as indexes into the name tables, which ties the order of
 * those tables to the enums in the header.
 */
#include "tq/company.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>

#include "tq/text.h"

namespace tq {

namespace {

// The company file. Amounts are signed paise, + debit; dates "YYYY-MM-DD"
// text that compares as text; group, ledger and type names are unique
// without regard to ASCII case.
//   meta           key and value texts: schema_version, company, books_from,
//                  state, gstin, guid_prefix (the company's identity)
//   groups         the tree of account groups; reserved is 0 for a user
//                  group, 1 predefined, 2 the Profit & Loss A/c group
//   ledgers        each in one group; reserved 1 for Profit & Loss A/c
//   voucher_types  name, base, next_no (the next automatic number)
//   vouchers       never deleted; cancelled 1 once cancelled; guid is
//                  the guid_prefix, "-" and the id padded to 8 digits
//   entries        a voucher's lines, line_no from 0
//   edit_log       one row per change, never changed or removed
// entries_voucher serves reading a voucher's lines in order, which every
// export does once per voucher.
constexpr std::string_view kSchema = R"(PRAGMA foreign_keys=ON;
PRAGMA journal_mode=WAL;
CREATE TABLE meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL);
CREATE TABLE groups(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  parent_id INTEGER REFERENCES groups(id),
  nature TEXT NOT NULL CHECK(nature IN ('asset','liability','income','expense')),
  affects_gross INTEGER NOT NULL DEFAULT 0,
  reserved INTEGER NOT NULL DEFAULT 0);
CREATE TABLE ledgers(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  group_id INTEGER NOT NULL REFERENCES groups(id),
  opening INTEGER NOT NULL DEFAULT 0,
  gstin TEXT NOT NULL DEFAULT '',
  pan TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  bill_wise INTEGER NOT NULL DEFAULT 0,
  closing_stock INTEGER NOT NULL DEFAULT 0,
  reserved INTEGER NOT NULL DEFAULT 0);
CREATE TABLE voucher_types(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  base TEXT NOT NULL,
  next_no INTEGER NOT NULL DEFAULT 1);
CREATE TABLE vouchers(
  id INTEGER PRIMARY KEY,
  type_id INTEGER NOT NULL REFERENCES voucher_types(id),
  number TEXT NOT NULL,
  date TEXT NOT NULL,
  narration TEXT NOT NULL DEFAULT '',
  party TEXT NOT NULL DEFAULT '',
  cancelled INTEGER NOT NULL DEFAULT 0,
  guid TEXT NOT NULL UNIQUE);
CREATE INDEX vouchers_date ON vouchers(date);
CREATE TABLE entries(
  id INTEGER PRIMARY KEY,
  voucher_id INTEGER NOT NULL REFERENCES vouchers(id) ON DELETE CASCADE,
  ledger_id INTEGER NOT NULL REFERENCES ledgers(id),
  amount INTEGER NOT NULL,
  line_no INTEGER NOT NULL);
CREATE INDEX entries_ledger ON entries(ledger_id);
CREATE INDEX entries_voucher ON entries(voucher_id, line_no);
CREATE TABLE edit_log(
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  user TEXT NOT NULL,
  action TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id INTEGER,
  before TEXT NOT NULL DEFAULT '',
  after TEXT NOT NULL DEFAULT '');
CREATE TRIGGER edit_log_no_update BEFORE UPDATE ON edit_log
BEGIN SELECT RAISE(ABORT, 'the edit log cannot be changed'); END;
CREATE TRIGGER edit_log_no_delete BEFORE DELETE ON edit_log
BEGIN SELECT RAISE(ABORT, 'the edit log cannot be changed'); END;
)";

// Stored as text in meta by create_company and compared on opening. Raising it makes
// open_company_file refuse files stamped 1, since is_this_version accepts a single number.
constexpr std::int64_t kSchemaVersion = 1;

// Given when the schema_version row is absent, null or anything but this version's number.
constexpr std::string_view kOtherVersion = "this company file was made by a different version of ZAVRELO Books";
// Given once the version has matched but a table or the guid_prefix is lacking.
constexpr std::string_view kNotACompanyFile = "this file is not a ZAVRELO Books company file";

// The parent is held by name because ids exist only after insertion; create_company looks the id
// up among the groups it has already written.
struct PredefinedGroup {
    std::string_view name;
    std::string_view parent;  // empty for a primary group
    GroupNature nature;
    bool affects_gross;
};

// Every new company's groups, parents before children, so their ids are
// 1 to 28 in this order.
constexpr PredefinedGroup kGroups[] = {
    {"Capital Account", "", GroupNature::Liability, false},
    {"Loans (Liability)", "", GroupNature::Liability, false},
    {"Current Liabilities", "", GroupNature::Liability, false},
    {"Fixed Assets", "", GroupNature::Asset, false},
    {"Investments", "", GroupNature::Asset, false},
    {"Current Assets", "", GroupNature::Asset, false},
    {"Branch / Divisions", "", GroupNature::Liability, false},
    {"Misc. Expenses (ASSET)", "", GroupNature::Asset, false},
    {"Suspense A/c", "", GroupNature::Liability, false},
    {"Sales Accounts", "", GroupNature::Income, true},
    {"Purchase Accounts", "", GroupNature::Expense, true},
    {"Direct Incomes", "", GroupNature::Income, true},
    {"Indirect Incomes", "", GroupNature::Income, false},
    {"Direct Expenses", "", GroupNature::Expense, true},
    {"Indirect Expenses", "", GroupNature::Expense, false},
    {"Reserves & Surplus", "Capital Account", GroupNature::Liability, false},
    {"Bank OD A/c", "Loans (Liability)", GroupNature::Liability, false},
    {"Secured Loans", "Loans (Liability)", GroupNature::Liability, false},
    {"Unsecured Loans", "Loans (Liability)", GroupNature::Liability, false},
    {"Duties & Taxes", "Current Liabilities", GroupNature::Liability, false},
    {"Provisions", "Current Liabilities", GroupNature::Liability, false},
    {"Sundry Creditors", "Current Liabilities", GroupNature::Liability, false},
    {"Stock-in-Hand", "Current Assets", GroupNature::Asset, false},
    {"Deposits (Asset)", "Current Assets", GroupNature::Asset, false},
    {"Loans & Advances (Asset)", "Current Assets", GroupNature::Asset, false},
    {"Sundry Debtors", "Current Assets", GroupNature::Asset, false},
    {"Cash-in-Hand", "Current Assets", GroupNature::Asset, false},
    {"Bank Accounts", "Current Assets", GroupNature::Asset, false},
};

// Indexed by VoucherBase, so the order must match the enum: CreditNote is 6 and finds "Credit
// Note" here. The same order gives a new company's types the ids 1 to 8.
constexpr std::array<std::string_view, 8> kBaseNames = {"Contra", "Payment",  "Receipt",     "Journal",
                                                        "Sales",  "Purchase", "Credit Note", "Debit Note"};
// Indexed by GroupNature in enum order. The spelling must also match the CHECK on groups.nature,
// or inserting a predefined group fails.
constexpr std::array<std::string_view, 4> kNatureWords = {"asset", "liability", "income", "expense"};

// Tables without which a file cannot take a posting.
constexpr std::string_view kCompanyTables[] = {"groups", "ledgers", "voucher_types", "vouchers", "entries", "edit_log"};

// Runs one statement with its parameters bound in order from ?1.
template <typename... Args>
Result<void> execute(sql::Connection& db, std::string_view statement, const Args&... args) {
    TQ_LET(auto st, db.prepare(statement));
    // The comma fold below runs left to right, so the first argument lands on ?1, the second on ?2
    // and so on.
    int index = 0;
    (st.bind(++index, args), ...);
    return st.run();
}

// Relies on the group being in the table already: "Cash-in-Hand" is found because the loop over
// kGroups has run by then.
Result<std::int64_t> group_id_named(sql::Connection& db, std::string_view name) {
    TQ_LET(auto st, db.prepare("SELECT id FROM groups WHERE name=?1"));
    st.bind(1, name);
    return st.one_int64();
}

// The companion product writes these columns too: any non-zero value is set.
Result<bool> flag_of(const sql::Stmt& st, int column) {
    TQ_LET(auto value, st.int64(column));
    return value != 0;
}

// The stored version text read as a signed 64-bit decimal (an optional sign,
// then digits only) and compared with this version. Digits past 64 bits are
// no integer at all, never a value wrapped round to 1.
bool is_this_version(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // Tests the sign and steps past it in one go: "-5" leaves negative true and i at 1, "+1"
    // leaves negative false and i at 1 too.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An empty text or a lone "+" has no digits; without this line it would go on as magnitude 0.
    if (i == text.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checked before the multiplication, because unsigned arithmetic wraps silently. For
        // 18446744073709551617 the magnitude is 1844674407370955161 when the last 7 comes, and
        // (UINT64_MAX - 7) / 10 is 1844674407370955160, so the text is refused where it would have
        // wrapped to 1.
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // A signed 64-bit integer reaches 2^63 below zero but 2^63 - 1 above it.
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    if (magnitude > limit) return false;
    // Leading zeros have vanished in the arithmetic, so "01" and "+0001" match, while "-1" has the
    // right magnitude and fails on its sign.
    return !negative && magnitude == std::uint64_t(kSchemaVersion);
}

Result<void> set_connection_options(sql::Connection& db) {
    // Both settings belong to the connection and not to the file, so making and opening each apply
    // them, and a file that is later refused is not changed by them. SQLite leaves foreign key
    // checks off by default; the timeout lets a locked database wait up to 5000 ms before the call
    // fails.
    return db.exec("PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;");
}

// The checks a file passes before anything in it may change. Only reads.
Result<void> check_company_file(BookHandle& book) {
    // A database without a meta table already fails in this prepare, with SQLite's own "no such
    // table: meta" and not one of the two texts above.
    TQ_LET(auto st, book.db.prepare("SELECT value FROM meta WHERE key='schema_version'"));
    TQ_LET(bool row, st.step());
    if (!row) return fail(std::string(kOtherVersion));
    if (st.is_null(0)) return fail(std::string(kOtherVersion));
    Result<std::string> version = st.text(0);
    // A failure to read the column is passed on as it is, not reported as a different version.
    if (!version) return std::unexpected(version.error());
    if (!is_this_version(*version)) return fail(std::string(kOtherVersion));

    // The version alone does not settle it: a shop file can carry a meta table with schema_version
    // 1 as well.
    for (std::string_view table : kCompanyTables) {
        TQ_LET(auto found, book.db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?1"));
        found.bind(1, table);
        TQ_LET(auto count, found.one_int64());
        if (count == 0) return fail(std::string(kNotACompanyFile));
    }
    // Without its prefix no voucher can get a GUID, and the shop could not
    // tell this company from another.
    TQ_LET(auto prefix, company_meta(book, "guid_prefix"));
    // company_meta gives the empty text for an absent row and for a null, so this one test covers
    // those and a truly empty value.
    if (prefix.empty()) return fail(std::string(kNotACompanyFile));
    return {};
}

}  // namespace

// The connection belongs to this call from the start. A bad name or date is refused before the
// first write. A failure after the schema has run leaves the tables without the first rows,
// because these wait for the commit.
Result<BookHandle> create_company(sql::Connection db, std::string_view name, std::string_view books_from,
                                  std::string_view state, std::string_view gstin, std::string_view guid_prefix) {
    // Trimmed before the test, so a name of blanks and tabs counts as empty; the trimmed form is
    // what meta and the log row store.
    const std::string company = trim(name);
    if (company.empty()) return fail("company name is required");
    TQ_TRY(check_book_date(books_from));

    // db is moved from here on, so everything below goes through book.db.
    BookHandle book{std::move(db), "owner"};
    // Has to come before the transaction, inside which SQLite ignores a change of foreign_keys.
    TQ_TRY(set_connection_options(book.db));
    // The schema is outside the transaction: SQLite does not switch the
    // journal mode inside one. In memory the mode stays "memory".
    TQ_TRY(book.db.exec(kSchema));

    TQ_LET(auto tx, sql::Transaction::begin(book.db));
    // The meta array holds views and no copies, so these three texts are named strings that
    // outlive the loop; views of temporaries would dangle.
    const std::string version = std::to_string(kSchemaVersion);
    const std::string state_text = trim(state);
    const std::string gstin_text = trim(gstin);
    const std::pair<std::string_view, std::string_view> meta[] = {
        {"schema_version", version}, {"company", company},  {"books_from", books_from},
        {"state", state_text},       {"gstin", gstin_text}, {"guid_prefix", guid_prefix},
    };
    for (const auto& [key, value] : meta)
        TQ_TRY(execute(book.db, "INSERT INTO meta(key,value) VALUES(?1,?2)", key, value));

    // Each parent stands earlier in kGroups and so has its id by now: "Sundry Debtors", the 26th,
    // finds "Current Assets" at 6.
    for (const auto& g : kGroups) {
        // Stays empty for a primary group, whose parent_id is then stored as null.
        std::optional<std::int64_t> parent;
        if (!g.parent.empty()) {
            TQ_LET(parent, group_id_named(book.db, g.parent));
        }
        TQ_TRY(execute(book.db,
                       "INSERT INTO groups(name,parent_id,nature,affects_gross,reserved) VALUES(?1,?2,?3,?4,1)", g.name,
                       parent, group_nature_text(g.nature), g.affects_gross));
    }
    // Written after the loop, so in an empty database it takes id 29, right behind the 28
    // predefined groups.
    TQ_TRY(execute(book.db,
                   "INSERT INTO groups(name,parent_id,nature,affects_gross,reserved) VALUES(?1,NULL,'liability',0,2)",
                   kProfitAndLoss));
    TQ_LET(auto pl_group, group_id_named(book.db, kProfitAndLoss));
    // Group and ledger share one name without a clash, since names are unique within each table.
    TQ_TRY(execute(book.db, "INSERT INTO ledgers(name,group_id,reserved) VALUES(?1,?2,1)", kProfitAndLoss, pl_group));
    TQ_LET(auto cash_group, group_id_named(book.db, "Cash-in-Hand"));
    TQ_TRY(execute(book.db, "INSERT INTO ledgers(name,group_id) VALUES('Cash',?1)", cash_group));
    // ?1 fills both columns, so name and base start out equal; next_no takes its default of 1.
    for (std::string_view base : kBaseNames)
        TQ_TRY(execute(book.db, "INSERT INTO voucher_types(name,base) VALUES(?1,?1)", base));
    // entity_id is left out and stays null. Being in the transaction, the log row appears together
    // with the company it records or not at all.
    TQ_TRY(execute(book.db, "INSERT INTO edit_log(user,action,entity,after) VALUES(?1,'create','company',?2)",
                   book.user, company));
    TQ_TRY(tx.commit());
    return book;
}

Result<BookHandle> open_company_file(const std::string& path) {
    struct stat info;
    // Any failure of stat gives this answer, including a folder on the path that may not be
    // searched.
    if (::stat(path.c_str(), &info) != 0) return not_found("company file");
    TQ_LET(auto db, sql::Connection::open(path, false));
    BookHandle book{std::move(db), "owner"};
    TQ_TRY(set_connection_options(book.db));
    // A file chosen by mistake (another SQLite file, a shop file) must leave
    // exactly as it came: WAL rewrites the file's header, so it is switched
    // on only for a file that passed.
    TQ_TRY(check_company_file(book));
    TQ_TRY(book.db.exec("PRAGMA journal_mode=WAL"));
    return book;
}

Result<std::string> company_meta(BookHandle& book, std::string_view key) {
    TQ_LET(auto st, book.db.prepare("SELECT value FROM meta WHERE key=?1"));
    st.bind(1, key);
    TQ_LET(bool row, st.step());
    if (!row || st.is_null(0)) return std::string();
    return st.text(0);
}

// The statement must stand on a row whose columns follow kGroupColumns. Two text columns in the
// wrong order would fill the wrong fields without an error.
Result<Group> read_group(const sql::Stmt& st) {
    Group g;
    TQ_LET(g.id, st.int64(0));
    TQ_LET(g.name, st.text(1));
    TQ_LET(g.parent_id, st.opt_int64(2));
    TQ_LET(auto nature, st.text(3));
    g.nature = group_nature_from_text(nature);
    TQ_LET(g.affects_gross, flag_of(st, 4));
    // Stored values 1 and 2 both become true, so this flag does not tell the Profit & Loss A/c
    // group from a predefined one.
    TQ_LET(g.reserved, flag_of(st, 5));
    return g;
}

Result<Ledger> read_ledger(const sql::Stmt& st) {
    Ledger l;
    TQ_LET(l.id, st.int64(0));
    TQ_LET(l.name, st.text(1));
    TQ_LET(l.group_id, st.int64(2));
    TQ_LET(l.opening, st.int64(3));
    TQ_LET(l.gstin, st.text(4));
    TQ_LET(l.pan, st.text(5));
    TQ_LET(l.address, st.text(6));
    // bill_wise is a flag and closing_stock an amount in paise, though both columns are plain
    // integers, so just the first goes through flag_of.
    TQ_LET(l.bill_wise, flag_of(st, 7));
    TQ_LET(l.closing_stock, st.int64(8));
    return l;
}

Result<Group> group_by_name(BookHandle& book, std::string_view name) {
    // Only the ends are trimmed here; letter case is left to the column's NOCASE collation, which
    // folds ASCII letters alone.
    const std::string_view wanted = trim_view(name);
    TQ_LET(auto st,
           book.db.prepare("SELECT id,name,parent_id,nature,affects_gross,reserved FROM groups WHERE name=?1"));
    st.bind(1, wanted);
    TQ_LET(bool row, st.step());
    if (!row) return not_found("group '{}'", wanted);
    return read_group(st);
}

Result<Ledger> ledger_by_name(BookHandle& book, std::string_view name) {
    const std::string_view wanted = trim_view(name);
    TQ_LET(auto st, book.db.prepare("SELECT id,name,group_id,opening,gstin,pan,address,bill_wise,closing_stock "
                                    "FROM ledgers WHERE name=?1"));
    st.bind(1, wanted);
    // One step is enough, since the name is unique under the same collation that the comparison
    // uses.
    TQ_LET(bool row, st.step());
    if (!row) return not_found("ledger '{}'", wanted);
    return read_ledger(st);
}

Result<Voucher> load_voucher(BookHandle& book, std::int64_t id) {
    TQ_LET(auto st, book.db.prepare("SELECT v.id,t.name,t.base,v.number,v.date,v.narration,v.party,v.cancelled,v.guid "
                                    "FROM vouchers v JOIN voucher_types t ON t.id=v.type_id WHERE v.id=?1"));
    st.bind(1, id);
    TQ_LET(bool row, st.step());
    if (!row) return not_found("voucher {}", id);
    Voucher v;
    TQ_LET(v.id, st.int64(0));
    TQ_LET(v.type_name, st.text(1));
    TQ_LET(auto base, st.text(2));
    // An unknown base does not stop the voucher from loading: "Purchases" matches no base and
    // reads as Journal.
    v.base = voucher_base_from_text(base).value_or(VoucherBase::Journal);
    TQ_LET(v.number, st.text(3));
    TQ_LET(v.date, st.text(4));
    TQ_LET(v.narration, st.text(5));
    TQ_LET(v.party, st.text(6));
    TQ_LET(v.cancelled, flag_of(st, 7));
    TQ_LET(v.guid, st.text(8));

    // The first statement supplied the voucher and its type, this one the lines. line_no sorts
    // them but is not kept, so in the result a line's place is its position in the vector.
    TQ_LET(auto lines, book.db.prepare("SELECT l.name,e.amount FROM entries e JOIN ledgers l ON l.id=e.ledger_id "
                                       "WHERE e.voucher_id=?1 ORDER BY e.line_no"));
    lines.bind(1, id);
    for (;;) {
        TQ_LET(bool more, lines.step());
        if (!more) break;
        Entry e;
        TQ_LET(e.ledger, lines.text(0));
        TQ_LET(e.amount, lines.int64(1));
        v.entries.push_back(std::move(e));
    }
    return v;
}

Result<void> write_edit_log(BookHandle& book, std::string_view action, std::string_view entity,
                            std::optional<std::int64_t> entity_id, std::string_view before, std::string_view after) {
    // The time is left to the column's default, which SQLite fills in UTC. No transaction is
    // opened here, so a caller who wants a change and its log row to stand or fall together must
    // hold one around both.
    return execute(book.db, "INSERT INTO edit_log(user,action,entity,entity_id,before,after) VALUES(?1,?2,?3,?4,?5,?6)",
                   book.user, action, entity, entity_id, before, after);
}

GroupNature group_nature_from_text(std::string_view text) {
    if (text == "asset") return GroupNature::Asset;
    if (text == "income") return GroupNature::Income;
    if (text == "expense") return GroupNature::Expense;
    // Takes "liability" itself as well as unknown words, so the result does not show which of the
    // two it was.
    return GroupNature::Liability;
}

std::string_view group_nature_text(GroupNature nature) { return kNatureWords[static_cast<std::size_t>(nature)]; }

std::optional<VoucherBase> voucher_base_from_text(std::string_view text) {
    const std::string wanted = ascii_lower(trim_view(text));
    // The position in the table is the enum value: " credit NOTE " becomes "credit note", matches
    // at 6 and gives CreditNote. The inner space counts, so "CreditNote" matches nothing.
    for (std::size_t i = 0; i < kBaseNames.size(); ++i)
        if (ascii_lower(kBaseNames[i]) == wanted) return static_cast<VoucherBase>(i);
    return std::nullopt;
}

std::string_view voucher_base_text(VoucherBase base) { return kBaseNames[static_cast<std::size_t>(base)]; }

std::string book_money_text(std::int64_t paise) {
    // In unsigned arithmetic the most negative amount has a magnitude too.
    const bool negative = paise < 0;
    // For -987 the cast gives 2^64 - 987, and 0 minus that wraps round to 987.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    // The sign is written apart from the digits, so -5 prints as "-0.05" although its rupee part
    // is 0.
    return fmt::format("{}{}.{:02}", negative ? "-" : "", magnitude / 100, magnitude % 100);
}

Result<void> check_book_date(std::string_view text) {
    // Shape comes first: ten bytes, hyphens at 4 and 7, ASCII digits elsewhere. A sign or a blank
    // fails here.
    bool shaped = text.size() == 10;
    for (std::size_t i = 0; shaped && i < text.size(); ++i)
        shaped = (i == 4 || i == 7) ? text[i] == '-' : (text[i] >= '0' && text[i] <= '9');
    if (!shaped) return fail("'{}' is not a date (use YYYY-MM-DD)", text);

    // Depends on the shape test, which has shown that these bytes exist and are digits. At most
    // four are read, so the int cannot overflow.
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool month_valid = month >= 1 && month <= 12;
    // The month is tested before it serves as an index, so 0 or 13 does not read outside kDays.
    // For 2023-02-29 the length is 28, and day 29 fails below.
    const int length = !month_valid ? 0 : (month == 2 && leap) ? 29 : kDays[month - 1];
    if (year < 1900 || !month_valid || day < 1 || day > length) return fail("'{}' is not a valid date", text);
    return {};
}

}  // namespace tq
