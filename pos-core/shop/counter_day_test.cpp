/*
 * Exercises the counter day against a shop file: opening a till, finding the open day, moving
 * cash, adding up the figures and closing. The fixture's helpers write bills, payments, party
 * transactions and held bills with plain SQL, while days and pay-ins mostly go through the calls
 * under test, and results are read back both from the replies and from the stored rows. Refusal
 * tests note the audit row count beforehand and compare it afterwards, so a refused call that
 * still wrote something shows up. Several tests damage the database on purpose with a trigger or
 * an unreadable settings value, and do so after the setup steps that need it whole.
 */
#include "shop/counter_day.h"

#include <limits>

#include <gtest/gtest.h>

#include "base/record.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;

// A shop with its owner logged in at outlet "M". Bills, payments and party
// transactions are written straight into the file, the way their own
// operations leave them, so the day's figures can be checked row by row.
class CounterDayTest : public test::ShopTest {
protected:
    // The initialiser already queries the shop, so the base constructor has to have it ready.
    // Opening the shop in a SetUp method would be too late, because GoogleTest runs that after
    // construction.
    CounterDayTest() : outlet(int_of("SELECT id FROM outlets WHERE code='M'")) {}

    // For days that are expected to open; tests of a refusal call open_day directly and look at
    // the error. The default float of 5000 is the figure behind many later numbers, such as a
    // count of 5000 closing an otherwise empty day with no difference.
    std::int64_t open(std::string_view counter = "1", std::string_view date = "2024-01-15",
                      std::int64_t opening_cash = 5000) {
        return must(open_day(shop, outlet, counter, date, opening_cash));
    }

    // Runs one statement with its parameters ?1, ?2 ... and answers the new
    // row's id.
    template <typename... Args>
    std::int64_t insert(std::string_view sql, const Args&... args) {
        auto st = must(shop.db.prepare(sql));
        // SQLite numbers parameters from 1, so the index is raised before each bind. A comma fold
        // runs left to right, which puts the first argument in ?1, the second in ?2 and so on.
        int index = 0;
        (st.bind(++index, args), ...);
        // An ASSERT cannot be used in a function that returns a value, so a failed insert is
        // reported and the helper carries on. The id answered is then that of an earlier row, and
        // later failures in the same test may merely follow from this one.
        EXPECT_TRUE(st.run()) << sql;
        return shop.db.last_insert_rowid();
    }

    // The defaults describe a final sale of nothing, so a test names just the columns it cares
    // about. Designated initialisers must keep the order of declaration. Nothing ties the amounts
    // together: the total is stored as given and is not worked out from taxable and taxes.
    struct BillRow {
        const char* kind = "sale";
        const char* status = "final";
        std::int64_t taxable = 0;
        std::int64_t cgst = 0;
        std::int64_t sgst = 0;
        std::int64_t igst = 0;
        std::int64_t cess = 0;
        std::int64_t discount = 0;
        std::int64_t total = 0;
    };

    std::int64_t add_bill(std::int64_t session_id, const BillRow& b) {
        // Raised before use, so the bills of one test are numbered A1, A2 and so on without
        // repeats. The counter column is always '1', even for a day at another counter; that does
        // no harm here because the day's figures pick bills by session_id.
        ++seq;
        return insert(
            "INSERT INTO bills(kind,status,outlet_id,counter,session_id,number,fy,seq,date,user,tax_mode,gross,"
            "discount,taxable,cgst,sgst,igst,cess,round_off,total) "
            "VALUES(?1,?2,?3,'1',?4,?5,'2324',?6,'2024-01-15','Asha','intra_state',?7,?8,?9,?10,?11,?12,?13,0,?14)",
            b.kind, b.status, outlet, session_id, fmt::format("A{}", seq), seq, b.taxable + b.discount, b.discount,
            b.taxable, b.cgst, b.sgst, b.igst, b.cess, b.total);
    }
    // The amount is positive for a return as well. The kind of the bill decides the sign when the
    // day is added up.
    void add_payment(std::int64_t bill_id, const char* mode, std::int64_t amount) {
        insert("INSERT INTO payments(bill_id,mode,amount) VALUES(?1,?2,?3)", bill_id, mode, amount);
    }
    // A bill paid whole in one mode.
    std::int64_t paid_bill(std::int64_t session_id, const char* kind, const char* status, const char* mode,
                           std::int64_t total) {
        // All of the total goes into taxable and the taxes stay 0, which is enough for tests that
        // look at cash or payment modes.
        auto id = add_bill(session_id, {.kind = kind, .status = status, .taxable = total, .total = total});
        add_payment(id, mode, total);
        return id;
    }
    void customer_txn(std::int64_t session_id, const char* kind, const char* mode, std::int64_t amount) {
        // The customer is made on first use and shared by the later transactions of the test. The
        // amount is stored with the sign the caller gives, so a receipt of 1000 has to be passed
        // as -1000 to count as cash received.
        if (!customer) customer = insert("INSERT INTO customers(code,name) VALUES('C1','Ravi')");
        insert(
            "INSERT INTO customer_txns(customer_id,date,kind,amount,mode,session_id) "
            "VALUES(?1,'2024-01-15',?2,?3,?4,?5)",
            customer, kind, amount, mode, session_id);
    }
    void supplier_txn(std::int64_t session_id, const char* kind, const char* mode, std::int64_t amount) {
        // Works like customer_txn: one supplier per test, and money paid out to the supplier is
        // passed as a negative amount.
        if (!supplier) supplier = insert("INSERT INTO suppliers(code,name) VALUES('S1','Mehta Traders')");
        insert(
            "INSERT INTO supplier_txns(supplier_id,date,kind,amount,mode,session_id) "
            "VALUES(?1,'2024-01-15',?2,?3,?4,?5)",
            supplier, kind, amount, mode, session_id);
    }
    // A held bill carries an outlet and a counter but no session id, and close_day looks it up by
    // that pair. Both are parameters so that a test can also place one where it must not block the
    // close.
    void hold_bill(std::int64_t outlet_id, const char* counter) {
        insert("INSERT INTO held_bills(outlet_id,counter,label,draft,user) VALUES(?1,?2,'table 4','{}','Asha')",
               outlet_id, counter);
    }

    void set_books(const std::string& mode, const std::string& path) {
        // The settings are loaded, changed and saved whole, so the other values stay as they were.
        // A failed ASSERT in here leaves this helper only; the calling test still runs on.
        Settings s = must(load_settings(shop));
        s.books_mode = mode;
        s.books_path = path;
        ASSERT_TRUE(save_settings_json(shop, s));
    }
    void set_require_day_open(bool on) {
        Settings s = must(load_settings(shop));
        s.require_day_open = on;
        ASSERT_TRUE(save_settings_json(shop, s));
    }

    // The newest audit row as "user|action|entity|entity_id|detail".
    std::string last_audit() {
        // In SQLite, joining text with NULL gives NULL, so a missing entity_id is turned into an
        // empty string to keep the rest of the line.
        return text_of(
            "SELECT user||'|'||action||'|'||entity||'|'||IFNULL(entity_id,'')||'|'||detail FROM audit_log "
            "ORDER BY id DESC LIMIT 1");
    }
    // A table name cannot be a bound parameter, so it is formatted into the statement; callers
    // pass fixed names.
    std::int64_t count(std::string_view table) { return int_of(fmt::format("SELECT COUNT(*) FROM {}", table)); }
    // Makes every later audit row fail, as a full disk or a locked file would.
    void refuse_audit_rows() {
        // RAISE(ABORT) undoes the failing insert but leaves the surrounding transaction and its
        // earlier statements in place. Whatever a call wrote before its audit row therefore
        // disappears only if the call abandons its transaction, which is what the tests using this
        // want to see.
        ASSERT_TRUE(
            shop.db.exec("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log "
                         "BEGIN SELECT RAISE(ABORT,'audit refused'); END"));
    }

    std::int64_t outlet;
    std::int64_t seq = 0;
    // Zero means not created yet. SQLite gives the first row of an ordinary table the id 1, so
    // zero cannot be mistaken for a stored one.
    std::int64_t customer = 0;
    std::int64_t supplier = 0;
};

// ---- opening a day ----

TEST(CounterName, TrimmedOrOne) {
    // The last case has a no-break space in front and an ideographic space behind, so trimming
    // must cover Unicode blanks and not just ASCII ones.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "1"},
        {"   ", "1"},
        {" 2 ", "2"},
        {"\u00A0Front\u3000", "Front"},
    };
    for (const auto& c : cases) EXPECT_EQ(counter_name(c.in), c.out) << c.in;
}

TEST_F(CounterDayTest, OpenDayWritesTheSessionAndItsAuditRow) {
    const auto id = open("  ", "2024-01-15", 0);  // a blank counter is counter 1; no float is allowed
    EXPECT_EQ(count("sessions"), 1);
    // The nullable columns are shown as '-' so that NULL does not swallow the line. The two bars
    // at the end hold empty denominations and an empty note; were either of them NULL, the whole
    // text would be NULL and the comparison would fail.
    EXPECT_EQ(text_of(fmt::format("SELECT outlet_id||'|'||counter||'|'||date||'|'||opened_by||'|'||opening_cash||'|'"
                                  "||status||'|'||IFNULL(closed_at,'-')||'|'||IFNULL(expected_cash,'-')||'|'||"
                                  "denominations||'|'||note FROM sessions WHERE id={}",
                                  id)),
              fmt::format("{}|1|2024-01-15|Asha|0|open|-|-||", outlet));
    EXPECT_EQ(last_audit(), fmt::format("Asha|open|day|{}|counter 1, opening cash 0", id));

    // The same row read through the record reader: columns that are NULL until the close must
    // arrive as empty optionals, not as zeros or empty strings.
    const auto s = must(get_session(shop, id));
    EXPECT_EQ(s.counter, "1");
    EXPECT_FALSE(s.opened_at.empty());
    EXPECT_FALSE(s.closed_by.has_value());
    EXPECT_FALSE(s.counted_cash.has_value());
}

TEST_F(CounterDayTest, OpenDayTrimsTheCounterAndTakesAnyValidDate) {
    // Only the outer blanks go, so the space inside "Till 2" is kept. A day may be opened for a
    // date long past or still to come.
    const auto past = open(" Till 2 ", "2019-03-01");
    const auto future = open("3", "2031-12-31");
    EXPECT_EQ(text_of(fmt::format("SELECT counter||' '||date FROM sessions WHERE id={}", past)), "Till 2 2019-03-01");
    EXPECT_EQ(text_of(fmt::format("SELECT counter||' '||date FROM sessions WHERE id={}", future)), "3 2031-12-31");
    // Each counter is its own till, and so is the same name at another outlet.
    const auto branch =
        insert("INSERT INTO outlets(code,name,bill_prefix,return_prefix) VALUES('B','Branch','BA','BR')");
    // The name is already open at the first outlet, yet this succeeds because an open day is
    // looked up by outlet and counter together.
    EXPECT_TRUE(open_day(shop, branch, "Till 2", "2024-01-15", 0));
}

TEST_F(CounterDayTest, OpenDayRefusesInItsOrderAndWritesNothing) {
    open("1", "2024-01-10");  // counter 1 is already open, for another date
    const auto audits = audit_rows();
    // Most cases break several rules at once, so the message shows which check comes first: the
    // form of the date, whether it exists in the calendar, the outlet, the opening cash, and last
    // the counter being open. The first case, for example, also has negative cash and a busy
    // counter but must complain about the date. The last two show that " 1 " and "" both mean
    // counter 1, whatever the date.
    const struct {
        std::int64_t outlet;
        const char* counter;
        const char* date;
        std::int64_t opening_cash;
        std::string error;
    } cases[] = {
        {outlet, "1", "2024-2-29", -1, "'2024-2-29' is not a date (use YYYY-MM-DD)"},
        {999, "1", "2024-02-30", -1, "'2024-02-30' is not a valid date"},
        {999, "1", "2024-01-15", -1, "not found: outlet 999"},
        {outlet, "1", "2024-01-15", -1, "opening cash cannot be negative"},
        {outlet, " 1 ", "2024-01-16", 0,
         fmt::format("counter 1 is already open since {} (opened by Asha)", text_of("SELECT opened_at FROM sessions"))},
        {outlet, "", "2024-01-10", 0,
         fmt::format("counter 1 is already open since {} (opened by Asha)", text_of("SELECT opened_at FROM sessions"))},
    };
    for (const auto& c : cases) {
        auto r = open_day(shop, c.outlet, c.counter, c.date, c.opening_cash);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    EXPECT_EQ(count("sessions"), 1);
    EXPECT_EQ(audit_rows(), audits);

    logout();
    // Everything about this call is wrong, and the missing login is still what gets reported, so
    // the role check comes before the date is looked at.
    auto r = open_day(shop, 999, "1", "bad", -1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
}

TEST_F(CounterDayTest, EveryRoleRunsTheCounterDay) {
    add_user("Meena", Role::Cashier);
    login("Meena");
    const auto id = open("2");
    EXPECT_TRUE(cash_move(shop, outlet, "2", "pay_in", 100, "change"));
    // The till should hold 5000 + 100 = 5100, so this count leaves no difference.
    EXPECT_TRUE(close_day(shop, id, 5100, "", ""));
    EXPECT_EQ(text_of(fmt::format("SELECT opened_by||' '||closed_by FROM sessions WHERE id={}", id)), "Meena Meena");
}

// ---- finding the open day ----

TEST_F(CounterDayTest, CurrentSessionIsTheNewestOpenDayOfThatCounter) {
    EXPECT_FALSE(must(current_session(shop, outlet, "1")).has_value());
    // Older files may hold two open days at one counter; the newest wins,
    // and closed days never count.
    const char* sql =
        "INSERT INTO sessions(outlet_id,counter,date,opened_by,opening_cash,status) "
        "VALUES(?1,?2,?3,'Asha',0,?4)";
    // Written by SQL because open_day would refuse the second open day at counter 1.
    insert(sql, outlet, "1", "2024-01-01", "open");
    // Newest means the highest id, not the latest date: this row is dated before the one above but
    // was added after it, and it must be the one found.
    const auto newest = insert(sql, outlet, "1", "2023-12-31", "open");
    insert(sql, outlet, "1", "2024-02-01", "closed");
    insert(sql, outlet, "2", "2024-02-01", "open");

    auto s = must(current_session(shop, outlet, "  1\t"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->id, newest);
    EXPECT_EQ(s->date, "2023-12-31");
    EXPECT_EQ(must(current_session(shop, outlet, "")).value().id, newest);
    // No day belongs to the next outlet id, so the matching counter name alone finds nothing.
    EXPECT_FALSE(must(current_session(shop, outlet + 1, "1")).has_value());
}

TEST_F(CounterDayTest, CashSessionIdForReceiptsAndPayments) {
    // The refusal needs three things together: no open day, the mode exactly "cash", and the
    // setting switched on. Each refused or accepted row differs from the refused one in at least
    // one of them.
    const struct {
        bool day_open;
        const char* mode;
        bool require_day_open;
        std::optional<std::string> error;  // none: the open day's id, or 0 without one
    } cases[] = {
        {false, "upi", true, std::nullopt},   {false, "bank", true, std::nullopt},
        {false, "Cash", true, std::nullopt},  // modes compare byte for byte
        {false, "cash", false, std::nullopt}, {false, "cash", true, "open the day at this counter first (Day → Open)"},
        {true, "cash", true, std::nullopt},   {true, "upi", false, std::nullopt},
    };
    std::int64_t day = 0;
    for (const auto& c : cases) {
        // The day is opened once and stays open for the rest of the loop, so the cases without a
        // day have to stand before those with one.
        if (c.day_open && day == 0) day = open("1");
        set_require_day_open(c.require_day_open);
        auto r = cash_session_id(shop, outlet, " 1", c.mode);
        if (c.error) {
            ASSERT_FALSE(r) << c.mode;
            EXPECT_EQ(r.error().text(), *c.error);
        } else {
            ASSERT_TRUE(r) << c.mode << ": " << r.error().text();
            EXPECT_EQ(*r, c.day_open ? day : 0) << c.mode;
        }
    }
}

TEST_F(CounterDayTest, SessionsOfADateRangeNewestFirst) {
    const auto a = open("1", "2024-01-10");
    const auto b = open("2", "2024-01-12");
    // Opened last but dated between the other two, so ordering by id and ordering by date give
    // different lists. The expected c, b, a is the order of ids.
    const auto c = open("3", "2024-01-11");
    must(close_day(shop, a, 5000, "", ""));
    // Counter 1 can be opened again only because its first day has just been closed. The new date
    // lies outside the ranges asked for below.
    open("1", "2024-01-20");

    auto ids = [&](const char* from, const char* to) {
        std::vector<std::int64_t> out;
        for (const auto& s : must(sessions(shop, from, to))) out.push_back(s.id);
        return out;
    };
    EXPECT_EQ(ids("2024-01-10", "2024-01-12"), (std::vector<std::int64_t>{c, b, a}));
    EXPECT_EQ(ids("2024-01-11", "2024-01-11"), (std::vector<std::int64_t>{c}));
    // A range whose end comes before its start is no error; it simply matches no day.
    EXPECT_EQ(ids("2024-01-12", "2024-01-10"), (std::vector<std::int64_t>{}));
    const auto closed = must(sessions(shop, "2024-01-10", "2024-01-10"));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].status, "closed");
}

// ---- pay in and pay out ----

TEST_F(CounterDayTest, CashMoveRefusesInItsOrderAndWritesNothing) {
    // No day is open during these cases, so the last one gets past the checks on kind, amount and
    // reason and fails at the till. The kind is compared exactly, without trimming or folding
    // case, while a reason made of blanks counts as empty.
    const struct {
        const char* kind;
        std::int64_t amount;
        const char* reason;
        const char* error;
    } cases[] = {
        {"Pay_in", 0, "", "choose pay in or pay out"},
        {" pay_in", 100, "float", "choose pay in or pay out"},
        {"pay_out ", 100, "float", "choose pay in or pay out"},
        {"payout", 100, "float", "choose pay in or pay out"},
        {"pay_out", 0, "", "amount must be more than zero"},
        {"pay_out", -5, "tea", "amount must be more than zero"},
        {"pay_in", 100, " \t ", "give a reason"},
        {"pay_out", 100, "tea", "open the day at this counter first"},
    };
    for (const auto& c : cases) {
        auto r = cash_move(shop, outlet, "1", c.kind, c.amount, c.reason);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    // An open day at another counter is no help.
    open("2");
    // Taken after the day is opened, since opening writes an audit row of its own.
    const auto audits = audit_rows();
    auto r = cash_move(shop, outlet, "1", "pay_out", 100, "tea");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "open the day at this counter first");
    EXPECT_EQ(count("cash_moves"), 0);
    EXPECT_EQ(audit_rows(), audits);

    logout();
    // The counter does have an open day here, and kind, amount and reason are all bad, yet the
    // missing login is reported first.
    r = cash_move(shop, outlet, "2", "bad", 0, "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
}

TEST_F(CounterDayTest, CashMoveCarriesItsDaysDateAndTrimmedReason) {
    // The day was opened for an earlier date and is still open today.
    const auto day = open(" 1 ", "2024-01-15");
    // The reason is trimmed once, and the trimmed text goes into both the stored move and its
    // audit detail.
    const auto id = must(cash_move(shop, outlet, "1", "pay_out", 700, "  tea for staff "));
    EXPECT_EQ(text_of(fmt::format("SELECT session_id||'|'||kind||'|'||amount||'|'||reason||'|'||date||'|'||user "
                                  "FROM cash_moves WHERE id={}",
                                  id)),
              fmt::format("{}|pay_out|700|tea for staff|2024-01-15|Asha", day));
    EXPECT_EQ(last_audit(), fmt::format("Asha|create|pay_out|{}|700 tea for staff", id));

    // The empty counter name leads to the same day that was opened as " 1 ". The audit entity is
    // the kind of move, so pay-ins and pay-outs can be told apart in the log.
    const auto in = must(cash_move(shop, outlet, "", "pay_in", 500, "float top-up"));
    EXPECT_EQ(last_audit(), fmt::format("Asha|create|pay_in|{}|500 float top-up", in));
    EXPECT_EQ(count("cash_moves"), 2);
}

TEST_F(CounterDayTest, ASaveFailingItsAuditRowLeavesNothingBehind) {
    const auto day = open("1");
    // Set after the day is opened, because open_day writes an audit row too and would be refused.
    refuse_audit_rows();
    const auto audits = audit_rows();

    auto opened = open_day(shop, outlet, "2", "2024-01-15", 0);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), "database error: audit refused");
    // The insert into sessions had already run when the audit row failed, so a count of 1 means
    // the uncommitted transaction took the new day back out.
    EXPECT_EQ(count("sessions"), 1);

    auto moved = cash_move(shop, outlet, "1", "pay_in", 100, "float");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().text(), "database error: audit refused");
    EXPECT_EQ(count("cash_moves"), 0);

    auto closed = close_day(shop, day, 5000, "", "");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().text(), "database error: audit refused");
    // The close updates the row before it writes the audit row; both the status and the count must
    // return to what they were.
    EXPECT_EQ(text_of(fmt::format("SELECT status FROM sessions WHERE id={}", day)), "open");
    EXPECT_EQ(int_of(fmt::format("SELECT counted_cash IS NULL FROM sessions WHERE id={}", day)), 1);
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(CounterDayTest, ALivePayOutIsSavedWhateverThePostingDoes) {
    // The company file does not exist, so the posting started after the move is committed is bound
    // to fail. The failure is kept under the books_last_error key in meta and must not reach the
    // caller.
    set_books("live", "/nowhere/books.tqk");
    open("1");
    const auto audits = audit_rows();
    auto id = cash_move(shop, outlet, "1", "pay_out", 700, "tea");
    ASSERT_TRUE(id) << id.error().text();
    EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM cash_moves WHERE id={}", *id)), 1);
    // One more row, for the move itself; the failed posting adds none.
    EXPECT_EQ(audit_rows(), audits + 1);
    EXPECT_EQ(last_audit(), fmt::format("Asha|create|pay_out|{}|700 tea", *id));
    EXPECT_EQ(text_of("SELECT value FROM meta WHERE key='books_last_error'"),
              "could not open the ZAVRELO Books company file: not found: company file");
}

TEST_F(CounterDayTest, APayOutIsSavedEvenWhenThePostingOutcomeCannotBeKept) {
    set_books("live", "/nowhere/books.tqk");
    open("1");
    // The trigger refuses this single key, so the settings are left readable and the posting gets
    // as far as trying to record its failure.
    ASSERT_TRUE(
        shop.db.exec("CREATE TRIGGER refuse_outcome BEFORE INSERT ON meta WHEN NEW.key='books_last_error' "
                     "BEGIN SELECT RAISE(ABORT,'meta refused'); END"));
    auto id = cash_move(shop, outlet, "1", "pay_out", 700, "tea");
    ASSERT_TRUE(id) << id.error().text();
    EXPECT_EQ(count("cash_moves"), 1);
    // No stored outcome proves that the trigger did its work, so the saved move really was
    // answered despite a failure inside the hook.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM meta WHERE key='books_last_error'"), 0);
}

TEST_F(CounterDayTest, APayOutIsSavedEvenWhenTheHookCannotReadTheSettings) {
    open("1");
    // A value of the wrong kind makes the settings read itself fail.
    ASSERT_TRUE(shop.db.exec("UPDATE meta SET value=X'00' WHERE key='settings'"));
    // cash_move does not load the settings itself; the hook does so after the commit, which is why
    // the move can still be saved. closing a day differs, because it reads them before committing.
    auto id = cash_move(shop, outlet, "1", "pay_in", 100, "float");
    ASSERT_TRUE(id) << id.error().text();
    EXPECT_EQ(count("cash_moves"), 1);
    EXPECT_NE(text_of("SELECT value FROM meta WHERE key='books_last_error'").find("database error: "),
              std::string::npos);
}

// ---- the day's figures ----

TEST_F(CounterDayTest, AnEmptyDayExpectsItsOpeningCash) {
    const auto day = open("1", "2024-01-15", 5000);
    const auto d = must(day_summary(shop, day));
    // Comparing the whole record checks that every other figure is zero, that by_mode is empty and
    // that the count and difference are unset. Sums over no rows come back as NULL from SQLite and
    // have to be turned into 0.
    DaySummary empty;
    empty.session_id = day;
    empty.opening_cash = 5000;
    empty.expected_cash = 5000;
    EXPECT_EQ(d, empty);
}

TEST_F(CounterDayTest, ExpectedCashCountsEveryCashFlowOfTheDayOnly) {
    const auto day = open("1", "2024-01-15", 5000);
    // The second day has a different float, so figures leaking from one day into the other would
    // change the result.
    const auto other = open("2", "2024-01-15", 9999);

    paid_bill(day, "sale", "final", "cash", 12000);
    paid_bill(day, "sale", "final", "cash", 8000);
    paid_bill(day, "return", "final", "cash", 3000);
    // Receipts and supplier payments are stored negative on the party's account and come out
    // positive in the summary: -1000 here becomes cash_received 1000, and -1500 with -500 becomes
    // cash_paid_suppliers 2000.
    customer_txn(day, "receipt", "cash", -1000);
    must(cash_move(shop, outlet, "1", "pay_in", 500, "float"));
    must(cash_move(shop, outlet, "1", "pay_out", 700, "tea"));
    supplier_txn(day, "payment", "cash", -1500);
    supplier_txn(day, "purchase_paid", "cash", -500);

    // None of these moves the till's cash.
    paid_bill(day, "sale", "final", "upi", 4000);
    paid_bill(day, "sale", "cancelled", "cash", 6000);
    paid_bill(day, "return", "cancelled", "cash", 200);
    paid_bill(other, "sale", "final", "cash", 7000);
    customer_txn(day, "receipt", "upi", -900);
    customer_txn(day, "sale", "credit", 2500);
    customer_txn(other, "receipt", "cash", -800);
    supplier_txn(day, "purchase", "", 3000);
    supplier_txn(day, "payment", "bank", -600);
    supplier_txn(other, "payment", "cash", -400);
    must(cash_move(shop, outlet, "2", "pay_in", 300, "float"));

    const auto d = must(day_summary(shop, day));
    EXPECT_EQ(d.opening_cash, 5000);
    EXPECT_EQ(d.cash_sales, 20000);
    EXPECT_EQ(d.cash_refunds, 3000);
    EXPECT_EQ(d.cash_received, 1000);
    EXPECT_EQ(d.cash_paid_suppliers, 2000);
    EXPECT_EQ(d.pay_in, 500);
    EXPECT_EQ(d.pay_out, 700);
    // 5000 opening + 20000 sales + 1000 received + 500 paid in - 700 paid out - 3000 refunded -
    // 2000 to suppliers = 20800.
    EXPECT_EQ(d.expected_cash, 20800);
    EXPECT_FALSE(d.counted_cash.has_value());
    EXPECT_FALSE(d.difference.has_value());

    const auto closed = must(close_day(shop, day, 20000, "", ""));
    EXPECT_EQ(closed.expected_cash, 20800);
    EXPECT_EQ(closed.counted_cash, 20000);
    // Counted minus expected, 20000 - 20800, so a short till is negative.
    EXPECT_EQ(closed.difference, -800);
}

// Amounts are read as any 64-bit count. A pay-in or pay-out that would take
// the day's figures past what the count holds is refused while nothing is
// written, so the day still summarises and closes.
TEST_F(CounterDayTest, AMoveBeyondTheLargestCountIsRefused) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // The accepted moves bring the day to the edge and the last move goes over it. In the fourth
    // case -1 - kMax would just fit as expected cash, but the pay-outs alone add up to kMax + 1.
    // In the fifth the pay-outs are a mere 2, and it is -2 - kMax that falls below the smallest
    // 64-bit value; a pay-out of 1 would still have fitted.
    const struct {
        std::int64_t opening;
        std::int64_t refunded;  // cash paid out on a return
        std::vector<std::pair<const char*, std::int64_t>> accepted;
        const char* kind;
        std::int64_t amount;
    } cases[] = {
        {0, 0, {{"pay_in", kMax}}, "pay_in", kMax},
        {kMax - 1, 0, {{"pay_in", 1}}, "pay_in", 1},  // the opening cash counts
        {kMax, 0, {}, "pay_in", 1},
        {0, 0, {{"pay_out", 1}}, "pay_out", kMax},  // the pay-outs no longer add up
        {0, kMax, {}, "pay_out", 2},                // the expected cash would not fit
    };
    int counter = 0;
    for (const auto& c : cases) {
        // A fresh counter for every case keeps the days apart; their moves and sums never mix.
        const auto name = std::to_string(++counter);
        SCOPED_TRACE(name);
        const auto day = open(name, "2024-01-15", c.opening);
        // The refund is written by SQL as a paid return, because cash_move can only make pay-ins
        // and pay-outs.
        if (c.refunded) paid_bill(day, "return", "final", "cash", c.refunded);
        for (const auto& [kind, amount] : c.accepted) ASSERT_TRUE(cash_move(shop, outlet, name, kind, amount, "float"));
        const auto before = must(day_summary(shop, day));
        const auto audits = audit_rows();

        auto r = cash_move(shop, outlet, name, c.kind, c.amount, "float");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "amount is too large");
        EXPECT_EQ(int_of(fmt::format("SELECT COUNT(*) FROM cash_moves WHERE session_id={}", day)),
                  static_cast<std::int64_t>(c.accepted.size()));
        EXPECT_EQ(audit_rows(), audits);
        EXPECT_EQ(must(day_summary(shop, day)), before);
        // The expected cash of these days lies between -kMax and kMax, so counted minus expected
        // fits for a count of 0 and the close cannot fail on the difference.
        EXPECT_TRUE(close_day(shop, day, 0, "", ""));
    }
    // A counter with no open day says so first, whatever the amount.
    auto r = cash_move(shop, outlet, "1", "pay_in", kMax, "float");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "open the day at this counter first");
}

// Far below zero and then counted: a difference that no longer fits is
// refused before the day is closed, and a count that fits still closes it.
TEST_F(CounterDayTest, ACountWhoseDifferenceDoesNotFitIsRefused) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const auto day = open("1", "2024-01-15", 0);
    must(cash_move(shop, outlet, "1", "pay_out", kMax, "to the bank"));
    EXPECT_EQ(must(day_summary(shop, day)).expected_cash, -kMax);
    const auto audits = audit_rows();
    // The difference is the count plus kMax here, so even a count of 1 is one too many. A count of
    // 0 gives exactly kMax, which is the close that succeeds below.
    for (const std::int64_t counted : {std::int64_t{1}, kMax}) {
        auto closed = close_day(shop, day, counted, "", "");
        ASSERT_FALSE(closed) << counted;
        EXPECT_EQ(closed.error().text(), "amount is too large");
    }
    EXPECT_EQ(text_of(fmt::format("SELECT status||'|'||(counted_cash IS NULL) FROM sessions WHERE id={}", day)),
              "open|1");
    EXPECT_EQ(audit_rows(), audits);

    const auto d = must(close_day(shop, day, 0, "", ""));
    EXPECT_EQ(d.difference, kMax);
}

// Figures from elsewhere than the till's own moves can still add up past the
// largest count; the summary then refuses, as the database refuses such a
// sum, rather than wrapping into a believable wrong amount, and the day is
// not closed on it.
TEST_F(CounterDayTest, AFigureBeyondTheLargestCountIsRefusedNotWrapped) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const auto day = open("1", "2024-01-15", kMax);
    // The sale goes in by SQL and so passes none of cash_move's limits: kMax opening cash plus 1
    // overflows when the expected cash is added up.
    paid_bill(day, "sale", "final", "cash", 1);
    const auto audits = audit_rows();
    auto summary = day_summary(shop, day);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error().text(), "database error: integer overflow");
    // close_day works out the summary before it touches the row, so the same error stops it while
    // the day is still open.
    auto closed = close_day(shop, day, 0, "", "");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().text(), "database error: integer overflow");
    EXPECT_EQ(text_of(fmt::format("SELECT status||'|'||(counted_cash IS NULL) FROM sessions WHERE id={}", day)),
              "open|1");
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(CounterDayTest, BillFiguresNetReturnsAndLeaveOutCancelledBills) {
    const auto day = open("1");
    // Split over two modes, which must show up separately in by_mode while the bill counts once.
    const auto sale = add_bill(day, {.taxable = 10000, .cgst = 900, .sgst = 900, .discount = 500, .total = 11800});
    add_payment(sale, "card", 10000);
    add_payment(sale, "cash", 1800);
    const auto inter = add_bill(day, {.taxable = 2000, .igst = 360, .cess = 40, .total = 2400});
    add_payment(inter, "upi", 2400);
    const auto ret =
        add_bill(day, {.kind = "return", .taxable = 1000, .cgst = 90, .sgst = 90, .discount = 100, .total = 1180});
    add_payment(ret, "card", 1180);
    paid_bill(day, "sale", "cancelled", "card", 99999);
    paid_bill(day, "return", "cancelled", "upi", 55555);

    const auto d = must(day_summary(shop, day));
    EXPECT_EQ(d.bills, 2);
    EXPECT_EQ(d.returns, 1);
    EXPECT_EQ(d.cancelled, 2);
    // Sales are 11800 + 2400 = 14200. The net figures subtract the return: taxable 10000 + 2000 -
    // 1000 = 11000, tax 900 + 900 + 360 + 40 - 180 = 2020, discount 500 - 100 = 400. The large
    // cancelled bills would stand out in any of them.
    EXPECT_EQ(d.sales_total, 14200);
    EXPECT_EQ(d.returns_total, 1180);
    EXPECT_EQ(d.taxable, 11000);
    EXPECT_EQ(d.tax, 2200 - 180);
    EXPECT_EQ(d.discount, 400);
    // Modes come sorted by name, and card is 10000 - 1180 = 8820.
    EXPECT_EQ(d.by_mode, (std::vector<ModeTotal>{{"card", 8820}, {"cash", 1800}, {"upi", 2400}}));
}

TEST_F(CounterDayTest, AModeWhoseReturnsExceedItsSalesIsNegative) {
    const auto day = open("1");
    paid_bill(day, "sale", "final", "card", 1000);
    paid_bill(day, "return", "final", "card", 300);
    // Vouchers occur on a return alone. The mode still gets its own entry, at -400, and is neither
    // dropped nor cut off at zero.
    paid_bill(day, "return", "final", "voucher", 400);
    EXPECT_EQ(must(day_summary(shop, day)).by_mode, (std::vector<ModeTotal>{{"card", 700}, {"voucher", -400}}));
}

TEST_F(CounterDayTest, SummaryOfAnUnknownDay) {
    // An unknown id must be an error and not a summary full of zeros, although the sums by
    // themselves would find no rows and give 0. The message comes from get_session, which
    // day_summary calls first.
    auto r = day_summary(shop, 42);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "not found: day 42");
    EXPECT_EQ(get_session(shop, 42).error().text(), "not found: day 42");
}

// ---- closing a day ----

TEST_F(CounterDayTest, CloseDaySavesTheCountAgainstTheExpectedCash) {
    const auto day = open("1", "2024-01-15", 5000);
    paid_bill(day, "sale", "final", "cash", 2500);
    const auto audits = audit_rows();

    // Expected is 5000 + 2500 = 7500, so 7400 is 100 short. The denominations add up to the count
    // here, but close_day only trims and stores that text; it does not compare the two.
    const auto d = must(close_day(shop, day, 7400, "  500x14, 100x4 \n", " short by one coin "));
    EXPECT_EQ(d.session_id, day);
    EXPECT_EQ(d.expected_cash, 7500);
    EXPECT_EQ(d.counted_cash, 7400);
    EXPECT_EQ(d.difference, -100);
    EXPECT_EQ(d.books_note, "");

    EXPECT_EQ(text_of(fmt::format("SELECT status||'|'||closed_by||'|'||expected_cash||'|'||counted_cash||'|'||"
                                  "denominations||'|'||note||'|'||(closed_at IS NOT NULL) FROM sessions WHERE id={}",
                                  day)),
              "closed|Asha|7500|7400|500x14, 100x4|short by one coin|1");
    EXPECT_EQ(audit_rows(), audits + 1);
    EXPECT_EQ(last_audit(), fmt::format("Asha|close|day|{}|expected 7500 counted 7400", day));
    EXPECT_FALSE(must(current_session(shop, outlet, "1")).has_value());
}

TEST_F(CounterDayTest, AClosedDayIsMeasuredAgainstTheCashExpectedAtClose) {
    const auto day = open("1", "2024-01-15", 5000);
    must(close_day(shop, day, 5200, "", ""));
    // A cash sale booked to the day after its close.
    paid_bill(day, "sale", "final", "cash", 1000);
    const auto d = must(day_summary(shop, day));
    // Two measures side by side: expected_cash is worked out afresh and now includes the late
    // sale, 5000 + 1000 = 6000, while the difference still uses the 5000 saved at close, 5200 -
    // 5000 = 200. Against the fresh figure it would have been -800.
    EXPECT_EQ(d.expected_cash, 6000);
    EXPECT_EQ(d.counted_cash, 5200);
    EXPECT_EQ(d.difference, 200);
    EXPECT_EQ(d.books_note, "");
}

TEST_F(CounterDayTest, CloseDayRefusesInItsOrderAndChangesNothing) {
    const auto closed = open("2");
    must(close_day(shop, closed, 5000, "", ""));
    const auto day = open("1");
    hold_bill(outlet, "1");
    const auto audits = audit_rows();

    // As in the other refusal tests, a case breaks later rules too: an unknown day, then a closed
    // one, then a negative count, then held bills. The held bill is there throughout, so the
    // negative count is shown to be checked before it.
    const struct {
        std::int64_t id;
        std::int64_t counted;
        std::string error;
    } cases[] = {
        {closed + 100, -1, fmt::format("not found: day {}", closed + 100)},
        {closed, -1, "this day is already closed"},
        {day, -1, "counted cash cannot be negative"},
        {day, 0, "1 bill(s) are on hold at this counter; finish or discard them first"},
    };
    for (const auto& c : cases) {
        auto r = close_day(shop, c.id, c.counted, "500x10", "note");
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    // The denominations handed to the refused calls must not have been stored, hence nothing after
    // the last bar.
    EXPECT_EQ(text_of(fmt::format("SELECT status||'|'||(counted_cash IS NULL)||'|'||denominations FROM sessions "
                                  "WHERE id={}",
                                  day)),
              "open|1|");
    EXPECT_EQ(audit_rows(), audits);

    logout();
    auto r = close_day(shop, closed + 100, -1, "", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
}

TEST_F(CounterDayTest, OnlyHeldBillsOfThatCounterBlockTheClose) {
    const auto day = open("1");
    hold_bill(outlet, "2");
    const auto branch =
        insert("INSERT INTO outlets(code,name,bill_prefix,return_prefix) VALUES('B','Branch','BA','BR')");
    // One held bill shares the outlet and the other shares the counter name, but neither matches
    // both, so the close goes through.
    hold_bill(branch, "1");
    EXPECT_TRUE(close_day(shop, day, 5000, "", ""));

    const auto busy = open("2");
    // The bill held at this counter earlier in the test is still there, which makes two.
    hold_bill(outlet, "2");
    auto r = close_day(shop, busy, 5000, "", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "2 bill(s) are on hold at this counter; finish or discard them first");
}

TEST_F(CounterDayTest, CloseDayPostsToBooksWhenTheLinkIsOn) {
    const std::string no_company =
        "Could not post to ZAVRELO Books: could not open the ZAVRELO Books company file: not found: company file";
    // A posting is tried only when the mode is not "off" and a path is set. Otherwise the note
    // stays empty, and in the last two cases the missing company file turns into the note of a
    // close that succeeded.
    const struct {
        const char* mode;
        const char* path;
        std::string note;
    } cases[] = {
        {"off", "/books/shop.tqk", ""},
        {"manual", "", ""},
        {"live", "", ""},
        {"manual", "/books/shop.tqk", no_company},
        {"live", "/books/shop.tqk", no_company},
    };
    for (const auto& c : cases) {
        set_books(c.mode, c.path);
        // The same counter can be opened in every round because the round before closed its day.
        const auto day = open("1");
        auto d = close_day(shop, day, 5000, "", "");
        ASSERT_TRUE(d) << c.mode << ": " << d.error().text();
        EXPECT_EQ(d->books_note, c.note) << c.mode << " " << c.path;
        // A posting that fails never undoes the close.
        EXPECT_EQ(text_of(fmt::format("SELECT status FROM sessions WHERE id={}", day)), "closed");
        // The close is still the newest audit row, so the failed posting has added none after it.
        EXPECT_EQ(last_audit(), fmt::format("Asha|close|day|{}|expected 5000 counted 5000", day));
    }
    // Posting at close is not live posting: it leaves the live outcome alone.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM meta WHERE key='books_last_error'"), 0);
}

TEST_F(CounterDayTest, ACloseThatCannotReadTheSettingsIsNotSaved) {
    const auto day = open("1");
    const auto audits = audit_rows();
    // The close reads the settings before it commits, so that nothing can fail once the day is
    // closed. By then the row has been updated and its audit row written, and both must be undone.
    ASSERT_TRUE(shop.db.exec("UPDATE meta SET value=X'00' WHERE key='settings'"));
    auto r = close_day(shop, day, 5000, "", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), PosError::Kind::Db);
    // Failing the call means the day is still open, with no audit row.
    EXPECT_EQ(text_of(fmt::format("SELECT status FROM sessions WHERE id={}", day)), "open");
    EXPECT_EQ(audit_rows(), audits);
}

// ---- reply forms ----

TEST_F(CounterDayTest, ReplyFormsOfADayAndItsSummary) {
    const auto day = open("1", "2024-01-15", 5000);
    paid_bill(day, "sale", "final", "card", 1000);
    const auto open_reply = rec::to_reply(must(get_session(shop, day)));
    // One key for each described field of Session. A field added there changes this number and the
    // form of the reply, as it does for the 21 keys of the summary below.
    EXPECT_EQ(open_reply.size(), 14u);
    // Unset optionals stay in the reply as null; their keys are not left out.
    for (const char* key : {"closed_at", "closed_by", "expected_cash", "counted_cash"})
        EXPECT_TRUE(open_reply.at(key).is_null()) << key;
    EXPECT_EQ(open_reply.at("denominations"), "");
    EXPECT_EQ(open_reply.at("opening_cash"), 5000);

    auto summary = rec::to_reply(must(day_summary(shop, day)));
    EXPECT_EQ(summary.size(), 21u);
    // A mode total is written as a two-element array and not as an object, because its description
    // sets tuple_row.
    EXPECT_EQ(summary.at("by_mode"), rec::Json::parse(R"([["card",1000]])"));
    EXPECT_TRUE(summary.at("counted_cash").is_null());
    EXPECT_TRUE(summary.at("difference").is_null());

    must(close_day(shop, day, 4900, "", "late"));
    const auto closed_reply = rec::to_reply(must(get_session(shop, day)));
    EXPECT_EQ(closed_reply.at("closed_by"), "Asha");
    EXPECT_EQ(closed_reply.at("counted_cash"), 4900);
    EXPECT_EQ(closed_reply.at("expected_cash"), 5000);
    // The card sale puts nothing in the till, so 5000 stays expected and the difference is 4900 -
    // 5000.
    EXPECT_EQ(rec::to_reply(must(day_summary(shop, day))).at("difference"), -100);
}

}  // namespace
}  // namespace zpos
