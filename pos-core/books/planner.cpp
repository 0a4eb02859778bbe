#include "books/planner.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "base/text.h"
#include "books/voucher_lines.h"
#include "shop/counter_day.h"
#include "shop/outlets.h"

namespace zpos {

namespace {

// Where each kind's documents are and which of their rows are documents.
struct DocKind {
    std::string_view doc;
    std::string_view table;
    std::string_view filter;  // over the row as `d`
};

constexpr DocKind kKinds[] = {
    {"bill", "bills", "d.status='final'"},
    {"receipt", "customer_txns", "d.kind='receipt'"},
    {"purchase", "purchases", "1"},
    {"supplier_payment", "supplier_txns", "d.kind IN ('payment','purchase_paid')"},
    {"cash_move", "cash_moves", "1"},
    {"day_close", "sessions", "d.status='closed' AND d.counted_cash<>d.expected_cash"},
};
static_assert(std::size(kKinds) + 1 == kFlooredDocs.size());

enum Kind : std::size_t { kBill, kReceipt, kPurchase, kSupplierPayment, kCashMove, kDayClose, kCancel };

// A bill on the day's voucher when the books take the day's detail: a
// walk-in sale paid only in cash, UPI or card.
constexpr std::string_view kCounterSale =
    "d.kind='sale' AND d.customer_id IS NULL AND d.customer_gstin='' AND NOT EXISTS(SELECT 1 FROM payments x "
    "WHERE x.bill_id=d.id AND x.mode NOT IN ('cash','upi','card'))";

// How a kind's documents are read: every one of the range (the export);
// those of the range not posted to a company, along the kind's date index;
// or those not posted from the floor up, by id, which no date index serves.
enum class Reading { Range, Company, FromFloor };

// The selection of one kind: each document's id, the voucher id of its
// postings row (NULL for none) and, for bills, whether it is a counter sale
// and its date; oldest first. For a company, a document whose row holds a
// voucher is left out by the query itself.
std::string selection_sql(const DocKind& k, Reading reading) {
    const std::string counter_sale = k.doc == "bill" ? fmt::format(",{},d.date", kCounterSale) : std::string();
    if (reading == Reading::Range)
        return fmt::format("SELECT d.id,NULL{} FROM {} AS d WHERE {} AND d.date BETWEEN ?1 AND ?2 ORDER BY d.date,d.id",
                           counter_sale, k.table, k.filter);
    return fmt::format(
        "SELECT d.id,p.voucher_id{0} FROM {1} AS d{4} LEFT JOIN postings p ON p.doc='{2}' AND p.doc_id=d.id AND "
        "p.target=?3 WHERE d.id>=?4 AND {3} AND d.date BETWEEN ?1 AND ?2 AND (p.voucher_id IS NULL OR "
        "p.voucher_id=-1) ORDER BY d.date,d.id",
        counter_sale, k.table, k.doc, k.filter, reading == Reading::FromFloor ? " NOT INDEXED" : "");
}

const std::string& selection_of(Kind kind, Reading reading) {
    static const auto all = [] {
        std::array<std::array<std::string, 3>, std::size(kKinds)> out;
        for (std::size_t i = 0; i < std::size(kKinds); ++i)
            for (Reading r : {Reading::Range, Reading::Company, Reading::FromFloor})
                out[i][static_cast<std::size_t>(r)] = selection_sql(kKinds[i], r);
        return out;
    }();
    return all[kind][static_cast<std::size_t>(reading)];
}

// One document the selection found.
struct Pick {
    std::int64_t id = 0;
    bool in_progress = false;   // its postings row holds -1
    bool counter_sale = false;  // bills only
    std::string date;           // bills only
};

std::string floor_key(std::string_view doc, std::string_view target) {
    return fmt::format("books_floor:{}:{}", doc, target);
}

// "{id}|{books_from}" with the company's first date as it is now; anything
// else is no floor.
std::optional<std::int64_t> read_floor(std::string_view text, std::string_view books_from) {
    const auto bar = text.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar > 18) return std::nullopt;
    if (text.substr(bar + 1) != books_from) return std::nullopt;
    std::int64_t id = 0;
    for (char c : text.substr(0, bar)) {
        if (c < '0' || c > '9') return std::nullopt;
        id = id * 10 + (c - '0');
    }
    return id;
}

void lower_to(std::optional<std::int64_t>& held, std::int64_t id) {
    if (!held || id < *held) held = id;
}

// A bill as the planner needs it: its row, lines and payments.
Result<Bill> load_plan_bill(Shop& shop, std::int64_t id) {
    Bill b;
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT b.kind,b.outlet_id,b.counter,b.number,b.date,b.user,b.customer_id,"
                                          "b.customer_gstin,b.tax_mode,COALESCE(o.number,''),b.taxable,b.total,"
                                          "b.round_off,b.cancel_reason FROM bills b LEFT JOIN bills o ON "
                                          "o.id=b.original_bill_id WHERE b.id=?1"));
        st.bind(1, id);
        ZPOS_LET(bool row, st.step());
        if (!row) return not_found("bill {}", id);
        b.id = id;
        ZPOS_LET(b.kind, st.text(0));
        ZPOS_LET(b.outlet_id, st.int64(1));
        ZPOS_LET(b.counter, st.text(2));
        ZPOS_LET(b.number, st.text(3));
        ZPOS_LET(b.date, st.text(4));
        ZPOS_LET(b.user, st.text(5));
        ZPOS_LET(b.customer_id, st.opt_int64(6));
        ZPOS_LET(b.customer_gstin, st.text(7));
        ZPOS_LET(b.tax_mode, st.text(8));
        ZPOS_LET(b.original_number, st.text(9));
        ZPOS_LET(b.taxable, st.int64(10));
        ZPOS_LET(b.total, st.int64(11));
        ZPOS_LET(b.round_off, st.int64(12));
        ZPOS_LET(b.cancel_reason, st.text(13));
    }
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT tax_bp,taxable,cgst,sgst,igst,cess FROM bill_lines WHERE bill_id=?1 "
                                          "ORDER BY line_no"));
        st.bind(1, id);
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            BillLine l;
            ZPOS_LET(l.tax_bp, st.int64(0));
            ZPOS_LET(l.taxable, st.int64(1));
            ZPOS_LET(l.cgst, st.int64(2));
            ZPOS_LET(l.sgst, st.int64(3));
            ZPOS_LET(l.igst, st.int64(4));
            ZPOS_LET(l.cess, st.int64(5));
            b.lines.push_back(l);
        }
    }
    ZPOS_LET(auto st, shop.db.prepare("SELECT mode,amount FROM payments WHERE bill_id=?1 ORDER BY id"));
    st.bind(1, id);
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        BillPayment p;
        ZPOS_LET(p.mode, st.text(0));
        ZPOS_LET(p.amount, st.int64(1));
        b.payments.push_back(std::move(p));
    }
    return b;
}

// The bills of one date and outlet on one tax mode: one day voucher. A
// walk-in bill with a place of supply elsewhere is inter-state on an
// intra-state day, and its sales and taxes go to ledgers of their own.
struct DayGroup {
    std::string tax_mode;
    std::vector<Bill> bills;
};

class Planner {
public:
    Planner(Shop& shop, LedgerNames names, std::optional<std::string> target, std::string_view from,
            std::string_view to, PendingPlan* pending)
        : shop_(shop), names_(std::move(names)), target_(std::move(target)), from_(from), to_(to), pending_(pending) {}

    Result<BookPlan> run(std::string_view books_from) {
        if (pending_) ZPOS_TRY(read_floors(books_from));
        ZPOS_TRY(read_open_dates());
        ZPOS_TRY(plan_bills());
        if (target_) ZPOS_TRY(plan_cancellations());
        ZPOS_TRY(plan_receipts());
        ZPOS_TRY(plan_purchases());
        ZPOS_TRY(plan_supplier_payments());
        ZPOS_TRY(plan_cash_moves());
        ZPOS_TRY(plan_day_closes());
        std::stable_sort(plan_.drafts.begin(), plan_.drafts.end(),
                         [](const VoucherDraft& a, const VoucherDraft& b) { return a.date < b.date; });
        return std::move(plan_);
    }

private:
    Result<void> read_floors(std::string_view books_from) {
        for (std::size_t k = 0; k < kFlooredDocs.size(); ++k) {
            FloorMark& mark = pending_->floors[k];
            {
                ZPOS_LET(auto st, shop_.db.prepare("SELECT value FROM meta WHERE key=?1"));
                st.bind(1, floor_key(kFlooredDocs[k], *target_));
                ZPOS_LET(auto value, st.maybe_text());
                const auto floor = value ? read_floor(*value, books_from) : std::nullopt;
                mark.stored = floor.has_value();
                mark.used = floor.value_or(0);
            }
            // Read before the documents: one written after this is above
            // the new floor whatever the plan sees of it.
            const std::string_view table = k == kCancel ? "audit_log" : kKinds[k].table;
            ZPOS_LET(auto st, shop_.db.prepare(fmt::format("SELECT COALESCE(MAX(id),0)+1 FROM {}", table)));
            ZPOS_LET(mark.top, st.one_int64());
        }
        // A day still open may yet close with a difference to post.
        ZPOS_LET(auto st, shop_.db.prepare("SELECT MIN(id) FROM sessions WHERE status='open'"));
        ZPOS_LET(bool row, st.step());
        if (row && !st.is_null(0)) {
            ZPOS_LET(auto open, st.int64(0));
            lower_to(pending_->floors[kDayClose].held, open);
        }
        return {};
    }

    Result<void> read_open_dates() {
        ZPOS_LET(auto st, shop_.db.prepare("SELECT DISTINCT date FROM sessions WHERE status='open'"));
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto date, st.text(0));
            open_dates_.push_back(std::move(date));
        }
        return {};
    }

    // The documents of one kind not yet posted, oldest first; those left in
    // progress are listed for a check and held below the floor's reach.
    Result<std::vector<Pick>> pick(Kind kind) {
        const std::int64_t floor = pending_ ? pending_->floors[kind].used : 0;
        const Reading reading = !target_ ? Reading::Range : floor > 0 ? Reading::FromFloor : Reading::Company;
        ZPOS_LET(auto st, shop_.db.prepare(selection_of(kind, reading)));
        st.bind(1, from_).bind(2, to_);
        if (target_) st.bind(3, *target_).bind(4, floor);
        std::vector<Pick> out;
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            Pick p;
            ZPOS_LET(p.id, st.int64(0));
            p.in_progress = !st.is_null(1);
            if (kind == kBill) {
                ZPOS_LET(p.counter_sale, st.flag(2));
                ZPOS_LET(p.date, st.text(3));
            }
            if (p.in_progress) {
                plan_.needs_check.push_back(fmt::format("{} {}", kKinds[kind].doc, p.id));
                hold(kind, p.id);
                continue;
            }
            out.push_back(p);
        }
        return out;
    }

    void hold(Kind kind, std::int64_t id) {
        if (pending_) lower_to(pending_->floors[kind].held, id);
    }

    bool day_is_open(std::string_view date) const {
        return std::find(open_dates_.begin(), open_dates_.end(), date) != open_dates_.end();
    }

    Result<void> plan_bills() {
        ZPOS_LET(auto picks, pick(kBill));
        const bool daily = names_.settings().books_detail == "daily";
        // Day groups by date and outlet, in date (byte) order and outlet
        // order; within one, the tax modes in the order of their first bill.
        std::map<std::pair<std::string, std::int64_t>, std::vector<DayGroup>> days;
        for (const auto& p : picks) {
            // The day's voucher waits until no counter has the date open; the
            // bills it waits for are not even loaded meanwhile.
            if (daily && p.counter_sale && target_ && day_is_open(p.date)) {
                hold(kBill, p.id);
                continue;
            }
            ZPOS_LET(auto bill, load_plan_bill(shop_, p.id));
            if (daily && p.counter_sale) {
                // A bill of nothing has nothing to post, on the day's voucher
                // as on its own; a day of only such bills would otherwise be
                // a voucher without entries that no company takes.
                if (bill.taxable == 0 && bill.total == 0) continue;
                auto& groups = days[{bill.date, bill.outlet_id}];
                auto g = std::find_if(groups.begin(), groups.end(),
                                      [&](const DayGroup& d) { return d.tax_mode == bill.tax_mode; });
                if (g == groups.end()) g = groups.insert(groups.end(), DayGroup{bill.tax_mode, {}});
                g->bills.push_back(std::move(bill));
                continue;
            }
            ZPOS_LET(auto draft, bill_voucher(names_, bill));
            if (draft) plan_.drafts.push_back(std::move(*draft));
        }
        for (auto& [key, groups] : days)
            for (auto& group : groups) ZPOS_TRY(plan_day(key.first, key.second, group));
        return {};
    }

    Result<std::string> outlet_name(std::int64_t outlet_id) {
        if (auto known = outlets_.find(outlet_id); known != outlets_.end()) return known->second;
        ZPOS_LET(auto outlet, get_outlet(shop_, outlet_id));
        return outlets_[outlet_id] = outlet.name;
    }

    Result<void> plan_day(const std::string& date, std::int64_t outlet_id, const DayGroup& group) {
        // One bill standing for the day: the first bill's own figures, every
        // bill's lines in order and the round-offs summed.
        Bill day = group.bills.front();
        day.lines.clear();
        day.round_off = 0;
        std::vector<PaymentLine> payments;
        VoucherDraft d;
        for (const auto& b : group.bills) {
            day.lines.insert(day.lines.end(), b.lines.begin(), b.lines.end());
            if (__builtin_add_overflow(day.round_off, b.round_off, &day.round_off)) return fail("amount is too large");
            for (const auto& p : b.payments) {
                auto same = std::find_if(payments.begin(), payments.end(),
                                         [&](const PaymentLine& q) { return q.mode == p.mode; });
                if (same == payments.end()) payments.push_back(PaymentLine{p.mode, p.amount});
                else if (__builtin_add_overflow(same->amount, p.amount, &same->amount))
                    return fail("amount is too large");
            }
            d.docs.push_back(DocRef{"bill", b.id});
        }
        std::string party;
        ZPOS_LET(d.voucher.entries, sales_voucher_lines(names_, day, payments, d.ledgers_to_ensure, party));
        ZPOS_LET(auto outlet, outlet_name(outlet_id));
        d.date = date;
        d.voucher.type_name = "Sales";
        d.voucher.date = date;
        d.voucher.narration = fmt::format("POS counter sales, {} ({} bills: {} to {})", outlet, group.bills.size(),
                                          group.bills.front().number, group.bills.back().number);
        plan_.drafts.push_back(std::move(d));
        return {};
    }

    // A cancelled bill and what the company holds of it.
    struct Cancelled {
        std::int64_t id = 0;
        std::string date;
        std::optional<std::int64_t> sale;    // the bill's postings row
        std::optional<std::int64_t> cancel;  // the cancellation's
        std::optional<std::int64_t> audit_id;
    };

    // The cancelled bills of the range, oldest first: from the floor, only
    // those whose cancellation was written since; else every one.
    Result<std::vector<Cancelled>> cancelled_bills() {
        static constexpr std::string_view kJoins =
            "FROM bills b LEFT JOIN postings pb ON pb.doc='bill' AND pb.doc_id=b.id AND pb.target=?3 LEFT JOIN "
            "postings pc ON pc.doc='cancel_bill' AND pc.doc_id=b.id AND pc.target=?3 WHERE b.status='cancelled' "
            "AND b.date BETWEEN ?1 AND ?2";
        std::vector<Cancelled> out;
        auto read = [&](db::Stmt& st, std::optional<std::int64_t> audit_id) -> Result<void> {
            for (;;) {
                ZPOS_LET(bool row, st.step());
                if (!row) return {};
                Cancelled c;
                ZPOS_LET(c.id, st.int64(0));
                ZPOS_LET(c.date, st.text(1));
                ZPOS_LET(c.sale, st.opt_int64(2));
                ZPOS_LET(c.cancel, st.opt_int64(3));
                c.audit_id = audit_id;
                out.push_back(std::move(c));
            }
        };
        if (!pending_ || !pending_->floors[kCancel].stored) {
            ZPOS_LET(auto st, shop_.db.prepare(fmt::format(
                                  "SELECT b.id,b.date,pb.voucher_id,pc.voucher_id {} ORDER BY b.date,b.id", kJoins)));
            st.bind(1, from_).bind(2, to_).bind(3, *target_);
            ZPOS_TRY(read(st, std::nullopt));
            return out;
        }
        // Every cancellation writes its audit row with the bill's new
        // status, so those written since the floor are found by the rows'
        // ids alone, however old the bills.
        std::vector<std::pair<std::int64_t, std::int64_t>> since;
        {
            ZPOS_LET(auto st, shop_.db.prepare("SELECT id,entity_id FROM audit_log WHERE id>=?1 AND "
                                               "action='cancel' AND entity='bill' AND entity_id IS NOT NULL"));
            st.bind(1, pending_->floors[kCancel].used);
            for (;;) {
                ZPOS_LET(bool row, st.step());
                if (!row) break;
                ZPOS_LET(auto audit_id, st.int64(0));
                ZPOS_LET(auto bill_id, st.int64(1));
                since.emplace_back(audit_id, bill_id);
            }
        }
        for (const auto& [audit_id, bill_id] : since) {
            if (std::any_of(out.begin(), out.end(), [&](const Cancelled& c) { return c.id == bill_id; })) continue;
            ZPOS_LET(auto st, shop_.db.prepare(fmt::format("SELECT b.id,b.date,pb.voucher_id,pc.voucher_id {} AND "
                                                           "b.id=?4",
                                                           kJoins)));
            st.bind(1, from_).bind(2, to_).bind(3, *target_).bind(4, bill_id);
            ZPOS_TRY(read(st, audit_id));
        }
        std::sort(out.begin(), out.end(), [](const Cancelled& a, const Cancelled& b) {
            return std::tie(a.date, a.id) < std::tie(b.date, b.id);
        });
        return out;
    }

    // The audit ids of the cancellations of these bills, read from the
    // whole log: a plan that found them without the floor does not know
    // them yet. One without its row leaves the floor unknown.
    Result<void> find_audit_ids(std::vector<Cancelled*>& open) {
        if (open.empty()) return {};
        ZPOS_LET(auto st, shop_.db.prepare("SELECT id,entity_id FROM audit_log WHERE action='cancel' AND "
                                           "entity='bill' AND entity_id IS NOT NULL"));
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto audit_id, st.int64(0));
            ZPOS_LET(auto bill_id, st.int64(1));
            for (Cancelled* c : open)
                if (c->id == bill_id) c->audit_id = audit_id;
        }
        return {};
    }

    // A bill posted and cancelled since: its own voucher is cancelled; one
    // that shares a day's voucher is taken out of it by a Credit Note that
    // reverses its own lines.
    Result<void> plan_cancellations() {
        ZPOS_LET(auto rows, cancelled_bills());
        std::vector<Cancelled*> todo;
        std::vector<Cancelled*> open;  // left pending: in progress, or planned
        for (auto& c : rows) {
            // Whether Books holds the sale, or the cancellation, of a row
            // left at -1 only a person can tell.
            if (c.sale == -1) {
                plan_.needs_check.push_back(fmt::format("bill {}", c.id));
                open.push_back(&c);
                continue;
            }
            if (!c.sale || *c.sale <= 0) continue;  // never posted: nothing to take back
            if (c.cancel) {
                if (*c.cancel == -1) {
                    plan_.needs_check.push_back(fmt::format("cancel_bill {}", c.id));
                    open.push_back(&c);
                }
                continue;
            }
            todo.push_back(&c);
            open.push_back(&c);
        }
        if (pending_) {
            if (!pending_->floors[kCancel].stored) ZPOS_TRY(find_audit_ids(open));
            FloorMark& mark = pending_->floors[kCancel];
            for (const Cancelled* c : open) {
                if (!c->audit_id) {
                    mark.unknown = true;
                    continue;
                }
                pending_->cancel_audit_ids[c->id] = *c->audit_id;
                // A planned one holds the floor only if it fails.
                if (std::find(todo.begin(), todo.end(), c) == todo.end()) lower_to(mark.held, *c->audit_id);
            }
        }
        for (const Cancelled* c : todo) {
            ZPOS_LET(auto count, st_bills_on_voucher(*c->sale));
            ZPOS_LET(auto bill, load_plan_bill(shop_, c->id));
            if (count < 2) {
                VoucherDraft d;
                d.action = DraftAction::Cancel;
                d.cancel_id = *c->sale;
                d.docs.push_back(DocRef{"cancel_bill", c->id});
                d.date = bill.date;
                d.voucher.date = bill.date;
                d.cancel_number = bill.number;
                plan_.drafts.push_back(std::move(d));
                continue;
            }
            ZPOS_LET(auto reversal, bill_voucher(names_, bill));
            if (!reversal) continue;
            for (auto& e : reversal->voucher.entries) {
                if (__builtin_sub_overflow(std::int64_t(0), e.amount, &e.amount)) return fail("amount is too large");
            }
            reversal->voucher.type_name = "Credit Note";
            reversal->voucher.narration = fmt::format("POS bill {} cancelled ({})", bill.number, bill.cancel_reason);
            reversal->docs = {DocRef{"cancel_bill", c->id}};
            plan_.drafts.push_back(std::move(*reversal));
        }
        return {};
    }

    Result<std::int64_t> st_bills_on_voucher(std::int64_t voucher_id) {
        ZPOS_LET(auto st, shop_.db.prepare("SELECT COUNT(*) FROM postings WHERE target=?1 AND voucher_id=?2 AND "
                                           "doc='bill'"));
        st.bind(1, *target_).bind(2, voucher_id);
        return st.one_int64();
    }

    static VoucherDraft draft_of(std::string_view doc, std::int64_t id, std::string date, std::string_view type) {
        VoucherDraft d;
        d.docs.push_back(DocRef{std::string(doc), id});
        d.voucher.date = date;
        d.date = std::move(date);
        d.voucher.type_name = type;
        return d;
    }

    Result<void> plan_receipts() {
        ZPOS_LET(auto picks, pick(kReceipt));
        for (const auto& p : picks) {
            ZPOS_LET(auto row, load_customer_txn(shop_, p.id));
            VoucherDraft d = draft_of("receipt", p.id, row.date, "Receipt");
            d.voucher.narration = trim(fmt::format("POS receipt from customer {}", row.note));
            ZPOS_LET(d.voucher.entries, receipt_lines(names_, row, d.ledgers_to_ensure, d.voucher.party));
            plan_.drafts.push_back(std::move(d));
        }
        return {};
    }

    Result<void> plan_purchases() {
        ZPOS_LET(auto picks, pick(kPurchase));
        for (const auto& p : picks) {
            ZPOS_LET(auto purchase, load_book_purchase(shop_, p.id));
            VoucherDraft d;
            ZPOS_LET(d.voucher.entries, purchase_lines(names_, purchase, d.ledgers_to_ensure, d.voucher.party));
            if (d.voucher.entries.size() < 2) continue;
            const bool bought = purchase.kind == "purchase";
            d.docs.push_back(DocRef{"purchase", p.id});
            d.date = purchase.date;
            d.voucher.date = purchase.date;
            d.voucher.type_name = bought ? "Purchase" : "Debit Note";
            d.voucher.narration = fmt::format("POS {} {}, supplier invoice {}", bought ? "purchase" : "purchase return",
                                              p.id, purchase.supplier_invoice);
            plan_.drafts.push_back(std::move(d));
        }
        return {};
    }

    Result<void> plan_supplier_payments() {
        ZPOS_LET(auto picks, pick(kSupplierPayment));
        for (const auto& p : picks) {
            ZPOS_LET(auto row, load_supplier_txn(shop_, p.id));
            VoucherDraft d = draft_of("supplier_payment", p.id, row.date, "Payment");
            d.voucher.narration = "POS payment to supplier";
            ZPOS_LET(d.voucher.entries, supplier_payment_lines(names_, row, d.ledgers_to_ensure, d.voucher.party));
            plan_.drafts.push_back(std::move(d));
        }
        return {};
    }

    Result<void> plan_cash_moves() {
        ZPOS_LET(auto picks, pick(kCashMove));
        for (const auto& p : picks) {
            ZPOS_LET(auto move, load_cash_move(shop_, p.id));
            VoucherDraft d = draft_of("cash_move", p.id, move.date, move.kind == "pay_out" ? "Payment" : "Receipt");
            std::string kind = move.kind;
            std::replace(kind.begin(), kind.end(), '_', ' ');
            d.voucher.narration = fmt::format("POS counter {}: {}", kind, move.reason);
            ZPOS_LET(d.voucher.entries, cash_move_lines(move, d.ledgers_to_ensure));
            plan_.drafts.push_back(std::move(d));
        }
        return {};
    }

    Result<void> plan_day_closes() {
        ZPOS_LET(auto picks, pick(kDayClose));
        for (const auto& p : picks) {
            ZPOS_LET(auto session, get_session(shop_, p.id));
            std::int64_t difference = 0;
            if (__builtin_sub_overflow(session.counted_cash.value_or(0), session.expected_cash.value_or(0),
                                       &difference))
                return fail("amount is too large");
            VoucherDraft d = draft_of("day_close", p.id, session.date, "Journal");
            const std::uint64_t magnitude =
                difference < 0 ? 0 - static_cast<std::uint64_t>(difference) : static_cast<std::uint64_t>(difference);
            d.voucher.narration = fmt::format("POS day close, counter {}: cash {} {}", session.counter,
                                              difference < 0 ? "short" : "excess", magnitude);
            ZPOS_LET(d.voucher.entries, day_close_lines(difference, d.ledgers_to_ensure));
            plan_.drafts.push_back(std::move(d));
        }
        return {};
    }

    Shop& shop_;
    LedgerNames names_;
    std::optional<std::string> target_;
    std::string from_;
    std::string to_;
    PendingPlan* pending_;
    std::vector<std::string> open_dates_;
    std::map<std::int64_t, std::string> outlets_;
    BookPlan plan_;
};

}  // namespace

Result<BookPlan> build_book_vouchers(Shop& shop, const std::optional<std::string>& target, std::string_view from,
                                     std::string_view to) {
    ZPOS_LET(auto names, LedgerNames::of(shop));
    Planner planner(shop, std::move(names), target, from, to, nullptr);
    return planner.run("");
}

Result<PendingPlan> plan_pending(Shop& shop, std::string_view target, std::string_view books_from) {
    ZPOS_LET(auto names, LedgerNames::of(shop));
    PendingPlan pending;
    Planner planner(shop, std::move(names), std::string(target), "0000-00-00", "9999-12-31", &pending);
    ZPOS_LET(pending.plan, planner.run(books_from));
    return pending;
}

Result<void> advance_floors(Shop& shop, std::string_view target, std::string_view books_from,
                            const PendingPlan& pending, const std::vector<DocRef>& failed) {
    std::vector<std::pair<std::size_t, std::int64_t>> moved;
    for (std::size_t k = 0; k < kFlooredDocs.size(); ++k) {
        const FloorMark& mark = pending.floors[k];
        bool unknown = mark.unknown;
        std::optional<std::int64_t> held = mark.held;
        for (const auto& f : failed) {
            if (f.doc != kFlooredDocs[k]) continue;
            if (k != kCancel) {
                lower_to(held, f.doc_id);
                continue;
            }
            const auto audit_id = pending.cancel_audit_ids.find(f.doc_id);
            if (audit_id == pending.cancel_audit_ids.end()) unknown = true;
            else lower_to(held, audit_id->second);
        }
        // Without the id of every pending document the floor stays where it
        // was, and a plan without one keeps reading the whole history.
        if (unknown) continue;
        const std::int64_t floor = held ? std::min(*held, mark.top) : mark.top;
        if (!mark.stored || floor != mark.used) moved.emplace_back(k, floor);
    }
    for (const auto& [k, floor] : moved) {
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO meta(key,value) VALUES(?1,?2) "
                                          "ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
        st.bind(1, floor_key(kFlooredDocs[k], target)).bind(2, fmt::format("{}|{}", floor, books_from));
        ZPOS_TRY(st.run());
    }
    return {};
}

}  // namespace zpos
