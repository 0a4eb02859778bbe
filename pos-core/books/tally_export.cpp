/*
 * Builds a fresh company in an in-memory database, posts the planned vouchers of a period into it
 * and reads both import texts back from it. The ledgers a voucher needs are ensured just before it
 * is posted, and the texts are written only once the posting is done. The first error ends the
 * call with no partial result.
 */
#include "books/tally_export.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "base/dates.h"
#include "base/text.h"
#include "books/book_ledger.h"
#include "books/planner.h"
#include "shop/rights.h"
#include "shop/settings.h"
#include "tq/tally_xml.h"
#include "tq/voucher.h"

namespace zpos {

std::string books_first_day(std::string_view from, std::uint32_t fy_start_month) {
    // Reads a run of digits at a fixed place. The length check comes before substr, which throws
    // when its start lies past the end.
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        if (from.size() < at + length) return std::nullopt;
        int v = 0;
        for (char c : from.substr(at, length)) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    // Year and month fall back separately: "20x4-05-01" keeps month 5 and gives 2000-04-01 for an
    // April start.
    int year = number(0, 4).value_or(2000);
    const int month = number(5, 2).value_or(1);
    const int start = static_cast<int>(std::clamp<std::uint32_t>(fy_start_month, 1, 12));
    if (month < start) --year;
    return fmt::format("{:04}-{:02}-01", year, start);
}

namespace {

// Unique to this process and moment, so vouchers of two exports never share
// a GUID in the books they are imported into.
std::string scratch_prefix() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return fmt::format("tqk-{}-{}", nanoseconds > 0 ? nanoseconds : 0, ::getpid());
}

PosError core_error(const tq::BookError& error) { return PosError::message(error.text()); }

}  // namespace

Result<ScratchExport> export_tally(Shop& shop, std::string_view from, std::string_view to) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    // The dates name the files the export is written to; nothing but a date
    // may reach a path.
    ZPOS_TRY(check_date(from));
    ZPOS_TRY(check_date(to));
    ZPOS_LET(auto settings, load_settings(shop));
    // Never later than `from`, so the company's books are already open on the period's first day.
    const std::string books_from = books_first_day(from, country_profile(settings).fy_start_month);

    auto db = sql::Connection::open_memory();
    if (!db) return std::unexpected(PosError(db.error()));
    // Trimming turns a name of blanks into an empty one, which is refused here, before any
    // planning.
    auto book = tq::create_company(std::move(*db), trim(settings.shop_name), books_from, "", "", scratch_prefix());
    if (!book) return std::unexpected(core_error(book.error()));

    ZPOS_LET(auto plan, build_book_vouchers(shop, std::nullopt, from, to));
    ScratchExport out;
    for (const auto& draft : plan.drafts) {
        // The company is new and holds no earlier voucher that could be cancelled.
        if (draft.action == DraftAction::Cancel) continue;
        ZPOS_TRY(ensure_book_ledger(*book, draft.ledgers_to_ensure));
        auto posted = tq::post_voucher(*book, draft.voucher);
        if (!posted) return fail("{}: {}", draft.voucher.narration, posted.error().text());
        ++out.vouchers;
    }
    // Counts posted vouchers, so a plan of cancellations alone also ends here.
    if (out.vouchers == 0) return fail("nothing to export in that period");

    auto masters = tq::export_masters_xml(*book);
    if (!masters) return std::unexpected(core_error(masters.error()));
    auto vouchers = tq::export_vouchers_xml(*book, from, to);
    if (!vouchers) return std::unexpected(core_error(vouchers.error()));
    out.masters_xml = std::move(*masters);
    out.vouchers_xml = std::move(*vouchers);
    return out;
}

}  // namespace zpos
