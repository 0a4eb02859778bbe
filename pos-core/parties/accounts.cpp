#include "parties/accounts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/dates.h"
#include "base/rows.h"
#include "base/tax.h"
#include "base/text.h"
#include "books/books.h"
#include "parties/parties.h"
#include "shop/audit.h"
#include "shop/counter_day.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// The two accounts. Their table and party column are only ever taken from
// this table, so no text from a caller can reach the SQL.
enum class Account { Customer, Supplier };

struct AccountInfo {
    std::string_view table;
    std::string_view party_column;
    Action right;                 // asked for before money moves
    std::string_view money_kind;  // the kind of a row of money moved by hand
    std::string_view entity;      // what the audit row calls that row
};

constexpr std::array<AccountInfo, 2> kAccounts = {{
    {"customer_txns", "customer_id", Action::Customers, "receipt", "customer_receipt"},
    {"supplier_txns", "supplier_id", Action::Purchases, "payment", "supplier_payment"},
}};

const AccountInfo& info(Account account) { return kAccounts[static_cast<std::size_t>(account)]; }

// The statements of each account, made once from its table and column.
struct AccountSql {
    std::string statement;
    std::string money_row;
};

const AccountSql& sql_of(Account account) {
    static const std::array<AccountSql, 2> all = [] {
        std::array<AccountSql, 2> out;
        for (std::size_t i = 0; i < kAccounts.size(); ++i) {
            const auto& a = kAccounts[i];
            out[i].statement = fmt::format("SELECT {} FROM {} WHERE {}=?1 ORDER BY date,id",
                                           db::columns<StatementRow>(), a.table, a.party_column);
            out[i].money_row =
                fmt::format("INSERT INTO {}({},date,kind,amount,mode,session_id,note) VALUES(?1,?2,'{}',?3,?4,?5,?6)",
                            a.table, a.party_column, a.money_kind);
        }
        return out;
    }();
    return all[static_cast<std::size_t>(account)];
}

// The name of the party, which must exist.
Result<std::string> party_name(Shop& shop, Account account, std::int64_t party_id) {
    if (account == Account::Customer) {
        ZPOS_LET(auto c, customer(shop, party_id));
        return c.name;
    }
    ZPOS_LET(auto s, supplier_by_id(shop, party_id));
    return s.name;
}

// Money moved by hand takes the modes a till or a bank account can take;
// "credit", "voucher" and "points" are ways of paying a bill, not money.
bool is_money_mode(std::string_view mode) {
    return mode == "cash" || mode == "upi" || mode == "card" || mode == "bank";
}

// A receipt or a payment: one account row of minus the amount, tied to the
// counter's open day, with its audit row.
Result<std::int64_t> move_money(Shop& shop, Account account, std::int64_t party_id, std::int64_t amount,
                                std::string_view mode, std::string_view date, std::int64_t outlet_id,
                                std::string_view counter, std::string_view note) {
    const AccountInfo& a = info(account);
    ZPOS_TRY(require_role(shop, a.right));
    ZPOS_TRY(check_date(date));
    if (amount <= 0) return fail("amount must be more than zero");
    if (!is_money_mode(mode)) return fail("'{}' is not a payment mode", mode);
    // The day is looked up under the file's write lock, so a close made at
    // another counter meanwhile is seen and no cash lands in a closed day.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_LET(auto name, party_name(shop, account, party_id));
    ZPOS_LET(auto session_id, cash_session_id(shop, outlet_id, counter, mode));
    ZPOS_LET(auto st, shop.db.prepare(sql_of(account).money_row));
    st.bind(1, party_id).bind(2, date).bind(3, -amount).bind(4, mode).bind(5, session_id).bind(6, trim(note));
    ZPOS_TRY(st.run());
    const std::int64_t id = shop.db.last_insert_rowid();
    ZPOS_TRY(write_audit(shop, "create", a.entity, id, fmt::format("{} {} {}", name, amount, mode)));
    ZPOS_TRY(tx.commit());

    // The money has moved: whatever the posting does now cannot undo that,
    // so the answer is the saved row either way.
    live_post_hook(shop);
    return id;
}

Result<std::vector<StatementRow>> statement(Shop& shop, Account account, std::int64_t party_id) {
    ZPOS_LET(auto st, shop.db.prepare(sql_of(account).statement));
    st.bind(1, party_id);
    std::vector<StatementRow> out;
    std::int64_t balance = 0;
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        ZPOS_LET(auto r, db::read_row<StatementRow>(st));
        // A balance beyond a 64-bit count is refused, as the database
        // refuses such a sum, rather than wrapped into a believable one.
        if (__builtin_add_overflow(balance, r.amount, &balance)) return db_fail("integer overflow");
        r.balance = balance;
        out.push_back(std::move(r));
    }
    return out;
}

// The dates of the ledger, each text kept once, so that a long ledger sorts
// by numbers rather than by a text per row. Dates sort as texts, which is
// date order for "YYYY-MM-DD".
class LedgerDates {
public:
    std::size_t key(std::string text) {
        auto [at, added] = keys_.try_emplace(std::move(text), texts_.size());
        if (added) texts_.push_back(&at->first);
        return at->second;
    }
    const std::string& text(std::size_t key) const { return *texts_[key]; }

    // The place of each key's text in text order.
    std::vector<std::size_t> ranks() const {
        std::vector<std::size_t> by_text(texts_.size());
        for (std::size_t i = 0; i < by_text.size(); ++i) by_text[i] = i;
        std::sort(by_text.begin(), by_text.end(),
                  [&](std::size_t a, std::size_t b) { return *texts_[a] < *texts_[b]; });
        std::vector<std::size_t> rank(texts_.size());
        for (std::size_t place = 0; place < by_text.size(); ++place) rank[by_text[place]] = place;
        return rank;
    }

private:
    std::unordered_map<std::string, std::size_t> keys_;
    std::vector<const std::string*> texts_;  // by key; the map's keys stay where they are
};

// One account row as the dues report needs it.
struct Entry {
    std::int64_t amount;
    std::size_t date;  // a key of LedgerDates
};

// The open debts of one account, oldest first, paid off first in, first
// out. A payment beyond every open debt is carried as credit and used up by
// the next debt before it joins the queue.
class DebtQueue {
public:
    // Takes the account's rows in statement order; false when an amount
    // does not fit a 64-bit count.
    bool age(const std::vector<Entry>& rows) {
        debts_.clear();
        head_ = 0;
        credit_ = 0;
        for (const auto& row : rows)
            if (!add(row)) return false;
        return true;
    }

    // The date of the oldest debt still open, if any.
    std::optional<std::size_t> oldest() const {
        if (head_ == debts_.size()) return std::nullopt;
        return debts_[head_].date;
    }

private:
    bool add(Entry row) {
        if (row.amount > 0) {
            const std::int64_t used = std::min(credit_, row.amount);
            credit_ -= used;
            row.amount -= used;
            if (row.amount > 0) debts_.push_back(row);
        } else if (row.amount < 0) {
            std::int64_t paid = 0;
            if (__builtin_sub_overflow(std::int64_t{0}, row.amount, &paid)) return false;
            while (paid > 0 && head_ < debts_.size()) {
                Entry& front = debts_[head_];
                if (front.amount > paid) {
                    front.amount -= paid;
                    paid = 0;
                } else {
                    paid -= front.amount;
                    ++head_;
                }
            }
            if (paid > 0 && __builtin_add_overflow(credit_, paid, &credit_)) return false;
        }
        return true;
    }

    std::vector<Entry> debts_;  // the open amount of each
    std::size_t head_ = 0;
    std::int64_t credit_ = 0;
};

// The balance of rows in statement order, or nothing when the balance, or
// the running balance on the way, does not fit a 64-bit count.
std::optional<std::int64_t> running_balance(const std::vector<Entry>& rows) {
    std::int64_t balance = 0;
    for (const auto& row : rows)
        if (__builtin_add_overflow(balance, row.amount, &balance)) return std::nullopt;
    return balance;
}

// The balance however it is summed, which the database's own sum agrees
// with whenever it can sum it at all.
Int128 total_of(const std::vector<Entry>& rows) {
    Int128 total = 0;
    for (const auto& row : rows) total += row.amount;
    return total;
}

// A decimal integer with an optional sign, or nothing.
std::optional<std::int64_t> decimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');  // at most four digits
    }
    return negative ? -value : value;
}

// The bytes [from, from + count) of a text, as far as it has them.
std::string_view bytes(std::string_view text, std::size_t from, std::size_t count) {
    return from >= text.size() ? std::string_view() : text.substr(from, count);
}

}  // namespace

Result<std::int64_t> receive_from_customer(Shop& shop, std::int64_t customer_id, std::int64_t amount,
                                           std::string_view mode, std::string_view date, std::int64_t outlet_id,
                                           std::string_view counter, std::string_view note) {
    return move_money(shop, Account::Customer, customer_id, amount, mode, date, outlet_id, counter, note);
}

Result<std::int64_t> pay_supplier(Shop& shop, std::int64_t supplier_id, std::int64_t amount, std::string_view mode,
                                  std::string_view date, std::int64_t outlet_id, std::string_view counter,
                                  std::string_view note) {
    return move_money(shop, Account::Supplier, supplier_id, amount, mode, date, outlet_id, counter, note);
}

Result<std::vector<StatementRow>> customer_statement(Shop& shop, std::int64_t customer_id) {
    return statement(shop, Account::Customer, customer_id);
}

Result<std::vector<StatementRow>> supplier_statement(Shop& shop, std::int64_t supplier_id) {
    return statement(shop, Account::Supplier, supplier_id);
}

Result<std::vector<DuesRow>> dues_report(Shop& shop, std::string_view today) {
    // The whole ledger is read once, in the order it was written, and each
    // customer's rows are put in statement order here: sorting a long
    // ledger by customer and date in the database, or asking for each
    // customer's statement in turn, costs several times as much.
    std::unordered_map<std::int64_t, std::vector<Entry>> accounts;
    LedgerDates dates;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT customer_id,date,amount FROM customer_txns ORDER BY id"));
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto customer_id, st.int64(0));
            ZPOS_LET(auto date, st.text(1));
            ZPOS_LET(auto amount, st.int64(2));
            accounts[customer_id].push_back({amount, dates.key(std::move(date))});
        }
    }
    std::vector<std::int64_t> customer_ids;
    customer_ids.reserve(accounts.size());
    for (const auto& [id, rows] : accounts) customer_ids.push_back(id);
    std::sort(customer_ids.begin(), customer_ids.end());
    const std::vector<std::size_t> rank = dates.ranks();

    const bool today_is_date = today.size() >= 10;
    const std::int64_t today_number = day_number(today);
    std::vector<DuesRow> out;
    DebtQueue debts;
    for (const std::int64_t id : customer_ids) {
        std::vector<Entry>& rows = accounts[id];
        // By date, and within a date in the order written.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Entry& a, const Entry& b) { return rank[a.date] < rank[b.date]; });
        // A total beyond a 64-bit count cannot be summed by the database
        // either; otherwise a customer who does not owe is not reported, and
        // what would only have failed its statement or its ageing fails
        // nothing.
        const Int128 total = total_of(rows);
        if (total > INT64_MAX || total < INT64_MIN) return db_fail("integer overflow");
        if (total <= 0) continue;
        if (!running_balance(rows) || !debts.age(rows)) return db_fail("integer overflow");
        ZPOS_LET(auto c, customer(shop, id));
        const auto oldest = debts.oldest();
        DuesRow row{.customer_id = c.id,
                    .code = std::move(c.code),
                    .name = std::move(c.name),
                    .phone = std::move(c.phone),
                    .due = c.due,
                    .oldest_unpaid = oldest ? dates.text(*oldest) : std::string(),
                    .days = 0,
                    .credit_limit = c.credit_limit};
        if (today_is_date && row.oldest_unpaid.size() >= 10) row.days = today_number - day_number(row.oldest_unpaid);
        out.push_back(std::move(row));
    }

    // Stable, so customers equal in both keys keep the order of their ids.
    std::stable_sort(out.begin(), out.end(), [](const DuesRow& a, const DuesRow& b) {
        if (a.days != b.days) return a.days > b.days;
        return a.due > b.due;
    });
    return out;
}

std::int64_t day_number(std::string_view date) {
    const std::int64_t year = decimal(bytes(date, 0, 4)).value_or(2000);
    const std::int64_t month = decimal(bytes(date, 5, 2)).value_or(1);
    const std::int64_t day = decimal(bytes(date, 8, 2)).value_or(1);
    // Days from 1 March of year 0 in the proleptic Gregorian calendar, the
    // leap day falling last in each counted year. The era of 400 years is
    // rounded down, so years before 0 count on the same scale.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

}  // namespace zpos
