/*
 * Plans the shop's unposted documents and carries them into a company file one voucher at a time,
 * keeping the shop's postings table in step. books_post is the centre: open_company supplies the
 * target and first date, plan_pending the drafts, and each draft goes through record, act and then
 * record again or unmark. The shop and the company are separate databases with no common
 * transaction, so the order of those calls is what keeps a document from being posted twice.
 * live_post_hook wraps a run and turns its result into one stored text; count_books_pending stops
 * after the plan.
 */
#include "books/books.h"

#include <fmt/format.h>

#include "books/book_ledger.h"
#include "books/planner.h"
#include "shop/audit.h"
#include "shop/settings.h"
#include "tq/company.h"
#include "tq/voucher.h"

namespace zpos {

namespace {

// Inserts or replaces the outcome of the latest live posting.
Result<void> store_last_error(Shop& shop, std::string_view text) {
    ZPOS_LET(auto st, shop.db.prepare("INSERT INTO meta(key,value) VALUES('books_last_error',?1) "
                                      "ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
    st.bind(1, text);
    return st.run();
}

// Puts no separator before the first line and gives "" for an empty list, which is how a clean run
// comes out as an empty outcome.
std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

// The company file and the two meta values a run works by.
struct Company {
    tq::BookHandle book;
    std::string target;      // its guid_prefix
    std::string books_from;  // its first date; "" precedes every date
};

Result<Company> open_company(std::string_view path) {
    auto book = tq::open_company_file(std::string(path));
    if (!book) return fail("could not open the ZAVRELO Books company file: {}", book.error().text());
    auto target = tq::company_meta(*book, "guid_prefix");
    if (!target) return fail(target.error().text());
    auto books_from = tq::company_meta(*book, "books_from");
    if (!books_from) return fail(books_from.error().text());
    return Company{std::move(*book), std::move(*target), std::move(*books_from)};
}

// Writes each document's postings row with the voucher id (-1 marks a
// posting in progress), each statement committing by itself.
Result<void> record(Shop& shop, std::string_view target, const std::vector<DocRef>& docs, std::int64_t voucher_id) {
    // The key is the document plus the target, so the second call for a voucher overwrites the
    // mark of the first: bill 1 goes from -1 to, say, 7, and `at` moves to the later time.
    for (const auto& d : docs) {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO postings(doc,doc_id,target,voucher_id) VALUES(?1,?2,?3,?4) "
                                          "ON CONFLICT(doc,doc_id,target) DO UPDATE SET "
                                          "voucher_id=excluded.voucher_id, at=datetime('now','localtime')"));
        st.bind(1, d.doc).bind(2, d.doc_id).bind(3, target).bind(4, voucher_id);
        ZPOS_TRY(st.run());
    }
    return {};
}

Result<void> unmark(Shop& shop, std::string_view target, const std::vector<DocRef>& docs) {
    for (const auto& d : docs) {
        ZPOS_LET(auto st, shop.db.prepare("DELETE FROM postings WHERE doc=?1 AND doc_id=?2 AND target=?3"));
        st.bind(1, d.doc).bind(2, d.doc_id).bind(3, target);
        ZPOS_TRY(st.run());
    }
    return {};
}

// Posts or cancels the draft's voucher in the company; answers the voucher
// id its documents are recorded against.
Result<std::int64_t> act(tq::BookHandle& book, const VoucherDraft& draft) {
    if (draft.action == DraftAction::Cancel) {
        if (auto done = tq::cancel_voucher(book, draft.cancel_id); !done) return fail(done.error().text());
        // The cancellation is recorded against the voucher it cancelled, as no new voucher is
        // made.
        return draft.cancel_id;
    }
    // Must precede the posting, whose entries name these ledgers. An error here returns from act
    // only, so it costs this voucher and not the run.
    ZPOS_TRY(ensure_book_ledger(book, draft.ledgers_to_ensure));
    auto posted = tq::post_voucher(book, draft.voucher);
    if (!posted) return fail(posted.error().text());
    return *posted;
}

std::string error_line(const VoucherDraft& draft, const PosError& error) {
    if (draft.action == DraftAction::Cancel)
        return fmt::format("Cancel voucher {} (bill {}): {}", draft.cancel_id, draft.cancel_number, error.text());
    return fmt::format("{} {}: {}", draft.voucher.type_name, draft.voucher.narration, error.text());
}

std::int64_t documents_of(const std::vector<VoucherDraft>& drafts) {
    std::int64_t n = 0;
    for (const auto& d : drafts) n += static_cast<std::int64_t>(d.docs.size());
    return n;
}

}  // namespace

Result<PostResult> books_post(Shop& shop, std::string_view company_path) {
    ZPOS_LET(auto company, open_company(company_path));
    // Set before the first change to the company, whose edit log carries this name.
    company.book.user = fmt::format("POS {}", current_user_name(shop));
    ZPOS_LET(auto pending, plan_pending(shop, company.target, company.books_from));

    PostResult result;
    result.needs_check = pending.plan.needs_check;
    std::vector<DocRef> failed;
    for (const auto& draft : pending.plan.drafts) {
        // Dates compare as text, which works for the year-month-day form. Skipped documents are
        // not put in `failed`, so the floors may pass them and the next run does not meet them.
        if (draft.date < company.books_from) {
            result.skipped += static_cast<std::int64_t>(draft.docs.size());
            continue;
        }
        // Has to be committed before act touches the company; marked afterwards, a crash in
        // between would leave a posted voucher with no trace here, and the next run would post it
        // again.
        ZPOS_TRY(record(shop, company.target, draft.docs, -1));
        auto voucher_id = act(company.book, draft);
        if (voucher_id) {
            ZPOS_TRY(record(shop, company.target, draft.docs, *voucher_id));
            result.posted += static_cast<std::int64_t>(draft.docs.size());
            ++result.vouchers;
            continue;
        }
        ZPOS_TRY(unmark(shop, company.target, draft.docs));
        result.errors.push_back(error_line(draft, voucher_id.error()));
        // advance_floors is told of these so that no floor moves past a document still to be
        // retried.
        failed.insert(failed.end(), draft.docs.begin(), draft.docs.end());
    }

    // The floors move with the run's audit row, in one commit.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(advance_floors(shop, company.target, company.books_from, pending, failed));
    ZPOS_TRY(write_audit(
        shop, "post", "books", std::nullopt,
        fmt::format("{} documents, {} vouchers, {} errors", result.posted, result.vouchers, result.errors.size())));
    ZPOS_TRY(tx.commit());
    return result;
}

void live_post_hook(Shop& shop) {
    auto settings = load_settings(shop);
    if (!settings) {
        // Whether the link posts live is unknown; keep the reason where the
        // link's status shows it.
        (void)store_last_error(shop, settings.error().text());
        return;
    }
    if (settings->books_mode != "live" || settings->books_path.empty()) return;
    // The outcome is stored after a clean run as well, so "" replaces an earlier failure.
    auto run = books_post(shop, settings->books_path);
    (void)store_last_error(shop, run ? join(run->errors, "; ") : run.error().text());
}

Result<std::int64_t> count_books_pending(Shop& shop, std::string_view company_path) {
    ZPOS_LET(auto company, open_company(company_path));
    ZPOS_LET(auto pending, plan_pending(shop, company.target, company.books_from));
    return documents_of(pending.plan.drafts);
}

Result<std::string> load_books_last_error(Shop& shop) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT value FROM meta WHERE key='books_last_error'"));
    ZPOS_LET(bool row, st.step());
    // No row and a NULL value both read as "", the same as a clean outcome.
    if (!row || st.is_null(0)) return std::string();
    return st.text(0);
}

}  // namespace zpos
