#include "tq/ledger.h"

#include <string>

#include "tq/text.h"

namespace tq {

namespace {

constexpr std::string_view kGstinAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The 15th character of a GSTIN, from the first 14 (digits and upper-case
// letters): each value weighted 1 and 2 in turn, the product's quotient and
// remainder by 36 added up.
char gstin_check_character(std::string_view first14) {
    int sum = 0;
    for (std::size_t i = 0; i < first14.size(); ++i) {
        const int value = static_cast<int>(kGstinAlphabet.find(first14[i]));
        const int product = value * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    return kGstinAlphabet[static_cast<std::size_t>((36 - sum % 36) % 36)];
}

// A GSTIN already folded to upper case: 15 letters and digits, the last the
// check character of the others.
bool gstin_valid(std::string_view gstin) {
    if (gstin.size() != 15) return false;
    for (char c : gstin)
        if (kGstinAlphabet.find(c) == std::string_view::npos) return false;
    return gstin_check_character(gstin.substr(0, 14)) == gstin[14];
}

}  // namespace

Result<std::int64_t> create_ledger(BookHandle& book, std::string_view name, std::string_view group,
                                   std::string_view gstin) {
    const std::string_view ledger_name = trim_view(name);
    if (ledger_name.empty()) return fail("ledger name is required");

    // The ledger and its log row stand or fall together, and the checks that
    // read the file see what the write will.
    TQ_LET(auto tx, sql::Transaction::begin(book.db));
    TQ_LET(auto parent, group_by_name(book, group));
    if (parent.name == kProfitAndLoss) return fail("ledgers cannot be created under Profit & Loss A/c");

    const std::string_view gstin_text = trim_view(gstin);
    // Only letters and digits pass, so ASCII folding is all the upper-casing
    // a GSTIN that is written needs.
    const std::string folded = ascii_upper(gstin_text);
    if (!folded.empty() && !gstin_valid(folded)) return fail("'{}' is not a valid GSTIN", gstin_text);

    // Ledger and group names share one name space.
    auto ledger = ledger_by_name(book, ledger_name);
    if (ledger) return fail("'{}' already exists", ledger_name);
    if (ledger.error().kind() != BookError::Kind::NotFound) return std::unexpected(ledger.error());
    auto same_group = group_by_name(book, ledger_name);
    if (same_group) return fail("'{}' already exists", ledger_name);
    if (same_group.error().kind() != BookError::Kind::NotFound) return std::unexpected(same_group.error());

    const bool bill_wise = group == "Sundry Debtors" || group == "Sundry Creditors";
    const std::int64_t opening = 0;
    TQ_LET(auto insert, book.db.prepare("INSERT INTO ledgers(name,group_id,opening,gstin,pan,address,bill_wise) "
                                        "VALUES(?1,?2,?3,?4,?5,?6,?7)"));
    insert.bind(1, ledger_name).bind(2, parent.id).bind(3, opening).bind(4, folded).bind(5, "").bind(6, "");
    insert.bind(7, bill_wise);
    TQ_TRY(insert.run());
    const std::int64_t id = book.db.last_insert_rowid();
    TQ_TRY(write_edit_log(book, "create", "ledger", id, "",
                          fmt::format("{} | {} | opening {}", ledger_name, parent.name, book_money_text(opening))));
    TQ_TRY(tx.commit());
    return id;
}

}  // namespace tq
