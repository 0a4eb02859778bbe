#include "tq/voucher.h"

#include <optional>

#include <fmt/format.h>

#include "tq/text.h"

namespace tq {

namespace {

// A ledger is cash or bank when one of these groups is its group or above
// it, by the exact names the company file records.
constexpr std::string_view kCashOrBankGroups[] = {"Cash-in-Hand", "Bank Accounts", "Bank OD A/c"};

// The deepest group chain a ledger may sit in. A 65th group can only be a
// loop written by hand into the file.
constexpr int kDeepestChain = 64;

// The money text of an amount's magnitude, the most negative one included.
std::string magnitude_text(std::int64_t paise) {
    std::string text = book_money_text(paise);
    if (text.front() == '-') text.erase(0, 1);
    return text;
}

Result<VoucherType> voucher_type_by_name(BookHandle& book, std::string_view name) {
    TQ_LET(auto st, book.db.prepare("SELECT id,name,base FROM voucher_types WHERE name=?1"));
    st.bind(1, name);
    TQ_LET(bool row, st.step());
    if (!row) return not_found("voucher type '{}'", name);
    VoucherType type;
    TQ_LET(type.id, st.int64(0));
    TQ_LET(type.name, st.text(1));
    TQ_LET(auto base, st.text(2));
    type.base = voucher_base_from_text(base).value_or(VoucherBase::Journal);
    return type;
}

// Walks the whole chain from the ledger's group up, so a loop is found even
// above a cash group; answers whether a cash or bank group is on it.
Result<bool> in_cash_or_bank(BookHandle& book, std::int64_t group_id) {
    bool found = false;
    std::optional<std::int64_t> id = group_id;
    for (int depth = 0; id; ++depth) {
        if (depth == kDeepestChain) return fail("group tree has a loop");
        TQ_LET(auto st, book.db.prepare("SELECT name,parent_id FROM groups WHERE id=?1"));
        st.bind(1, *id);
        TQ_LET(bool row, st.step());
        if (!row) return std::unexpected(BookError::db("query returned no rows"));
        TQ_LET(auto name, st.text(0));
        TQ_LET(id, st.opt_int64(1));
        for (std::string_view cash : kCashOrBankGroups) found = found || name == cash;
    }
    return found;
}

// The number of an automatically numbered voucher: the type's next number,
// raised for the one after.
Result<std::string> take_next_number(BookHandle& book, std::int64_t type_id) {
    TQ_LET(auto read, book.db.prepare("SELECT next_no FROM voucher_types WHERE id=?1"));
    read.bind(1, type_id);
    TQ_LET(auto next, read.one_int64());
    TQ_LET(auto raise, book.db.prepare("UPDATE voucher_types SET next_no=next_no+1 WHERE id=?1"));
    raise.bind(1, type_id);
    TQ_TRY(raise.run());
    return std::to_string(next);
}

// The GUID the next voucher gets. Vouchers are never deleted, so the next id
// is one above the highest.
Result<std::string> next_guid(BookHandle& book) {
    TQ_LET(auto prefix_st, book.db.prepare("SELECT value FROM meta WHERE key='guid_prefix'"));
    TQ_LET(auto prefix, prefix_st.one_text());
    TQ_LET(auto next_st, book.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM vouchers"));
    TQ_LET(auto next, next_st.one_int64());
    return fmt::format("{}-{:08}", prefix, next);
}

}  // namespace

Result<std::int64_t> post_voucher(BookHandle& book, const NewVoucher& in) {
    // The companion product may write the same file. Checks and writes share
    // one transaction, taken for writing at once: a read transaction that
    // had to turn into a write one would fail at once on a busy file instead
    // of waiting out the busy timeout.
    TQ_LET(auto tx, sql::Transaction::begin(book.db));

    TQ_LET(auto type, voucher_type_by_name(book, trim_view(in.type_name)));
    TQ_TRY(check_book_date(in.date));
    TQ_LET(auto books_from, company_meta(book, "books_from"));
    if (!books_from.empty() && in.date < books_from)
        return fail("date {} is before the books begin ({})", in.date, books_from);
    if (in.entries.size() < 2) return fail("a voucher needs at least two ledger entries");

    // The entries under the names the file records, for the edit log.
    std::vector<Entry> recorded;
    std::vector<std::int64_t> ledger_ids;
    int cash_or_bank = 0;
    std::int64_t sum = 0;
    for (const Entry& e : in.entries) {
        if (e.amount == 0) return fail("the amount for '{}' is zero", e.ledger);
        TQ_LET(auto ledger, ledger_by_name(book, e.ledger));
        if (ledger.name == kProfitAndLoss) return fail("Profit & Loss A/c cannot be used in vouchers");
        TQ_LET(bool cash, in_cash_or_bank(book, ledger.group_id));
        if (cash) ++cash_or_bank;
        if (type.base == VoucherBase::Contra && !cash)
            return fail("a Contra voucher can only use cash and bank ledgers; '{}' is not one", ledger.name);
        if (__builtin_add_overflow(sum, e.amount, &sum)) return fail("amounts are too large");
        ledger_ids.push_back(ledger.id);
        recorded.push_back(Entry{ledger.name, e.amount});
    }
    if (sum != 0) return fail("debits and credits differ by {} ({} voucher)", magnitude_text(sum), type.name);
    if ((type.base == VoucherBase::Payment || type.base == VoucherBase::Receipt) && cash_or_bank == 0)
        return fail("a {} voucher needs a cash or bank ledger", type.name);
    const std::string_view party = trim_view(in.party);
    if (!party.empty()) TQ_TRY(ledger_by_name(book, party));

    std::string number(trim_view(in.number));
    if (number.empty()) {
        TQ_LET(number, take_next_number(book, type.id));
    }
    TQ_LET(auto guid, next_guid(book));
    const std::string_view narration = trim_view(in.narration);
    TQ_LET(auto insert, book.db.prepare("INSERT INTO vouchers(type_id,number,date,narration,party,guid) "
                                        "VALUES(?1,?2,?3,?4,?5,?6)"));
    insert.bind(1, type.id).bind(2, number).bind(3, in.date).bind(4, narration).bind(5, party).bind(6, guid);
    TQ_TRY(insert.run());
    const std::int64_t id = book.db.last_insert_rowid();

    for (std::size_t i = 0; i < ledger_ids.size(); ++i) {
        TQ_LET(auto line, book.db.prepare("INSERT INTO entries(voucher_id,ledger_id,amount,line_no) "
                                          "VALUES(?1,?2,?3,?4)"));
        line.bind(1, id).bind(2, ledger_ids[i]).bind(3, recorded[i].amount).bind(4, static_cast<std::int64_t>(i));
        TQ_TRY(line.run());
    }
    TQ_LET(auto log, book.db.prepare("INSERT INTO edit_log(user,action,entity,entity_id,after) "
                                     "VALUES(?1,'create','voucher',?2,?3)"));
    log.bind(1, book.user).bind(2, id).bind(3, voucher_summary(type.name, number, in.date, recorded, narration));
    TQ_TRY(log.run());
    TQ_TRY(tx.commit());
    return id;
}

Result<void> cancel_voucher(BookHandle& book, std::int64_t id) {
    // The mark and its log row stand or fall together: a cancelled voucher
    // without its row would be a change the log does not show.
    TQ_LET(auto tx, sql::Transaction::begin(book.db));
    TQ_LET(auto voucher, load_voucher(book, id));
    if (voucher.cancelled) return tx.commit();
    TQ_LET(auto mark, book.db.prepare("UPDATE vouchers SET cancelled=1 WHERE id=?1"));
    mark.bind(1, id);
    TQ_TRY(mark.run());
    TQ_TRY(write_edit_log(
        book, "cancel", "voucher", id,
        voucher_summary(voucher.type_name, voucher.number, voucher.date, voucher.entries, voucher.narration),
        "cancelled"));
    return tx.commit();
}

std::string voucher_summary(std::string_view type_name, std::string_view number, std::string_view date,
                            const std::vector<Entry>& entries, std::string_view narration) {
    std::string lines;
    for (const Entry& e : entries) {
        if (!lines.empty()) lines += "; ";
        lines += fmt::format("{} {} {}", e.ledger, e.amount > 0 ? "Dr" : "Cr", magnitude_text(e.amount));
    }
    return fmt::format("{} #{} {} | {} | {}", type_name, number, date, lines, trim_view(narration));
}

}  // namespace tq
