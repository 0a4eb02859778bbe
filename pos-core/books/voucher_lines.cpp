/*
 * Turns bills, receipts, supplier payments, purchases, cash moves and day-close differences into
 * voucher entries, together with the ledgers those entries need. A positive amount is a debit and
 * a negative one a credit. LedgerNames holds the settings and the parties already looked up, so
 * one object can serve many documents, while the overloads taking a Shop build one for a single
 * call. The load functions read rows into plain structs; the line functions turn such structs into
 * entries and append to `ledgers`. Whether debits equal credits is not checked here.
 */
#include "books/voucher_lines.h"

#include <fmt/format.h>

#include "base/rows.h"
#include "parties/parties.h"
#include "shop/country.h"

namespace zpos {

// The voucher's fields are listed one by one, so a field added to it takes no part in the
// comparison until it is named here.
bool operator==(const VoucherDraft& a, const VoucherDraft& b) {
    const auto& v = a.voucher;
    const auto& w = b.voucher;
    return a.action == b.action && a.cancel_id == b.cancel_id && a.docs == b.docs && a.date == b.date &&
           v.type_name == w.type_name && v.date == w.date && v.number == w.number && v.narration == w.narration &&
           v.party == w.party && v.entries == w.entries && a.ledgers_to_ensure == b.ledgers_to_ensure &&
           a.cancel_number == b.cancel_number;
}

namespace {

// These are groups that Tally has predefined, so they are spelled as Tally spells them.
constexpr std::string_view kDebtors = "Sundry Debtors";
constexpr std::string_view kCreditors = "Sundry Creditors";
constexpr std::string_view kTaxGroup = "Duties & Taxes";

std::unexpected<PosError> too_large() { return fail("amount is too large"); }

// Minus an amount; the most negative amount has no 64-bit counterpart.
Result<std::int64_t> negated(std::int64_t amount) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(std::int64_t(0), amount, &out)) return too_large();
    return out;
}

// Adds the amount to the entry of that exact name, or appends one.
Result<void> merge_entry(Entries& entries, std::string_view name, std::int64_t amount) {
    for (auto& e : entries) {
        if (e.ledger != name) continue;
        // On overflow the entry already holds the wrapped sum, so a caller must drop the entries
        // when this fails.
        if (__builtin_add_overflow(e.amount, amount, &e.amount)) return too_large();
        return {};
    }
    entries.push_back(tq::Entry{std::string(name), amount});
    return {};
}

// Zeros can arise from merging: 500 and -500 on the same ledger leave an entry of 0.
void drop_zeros(Entries& entries) {
    std::erase_if(entries, [](const tq::Entry& e) { return e.amount == 0; });
}

// A failure part way leaves the earlier entries already negated, so the entries are of no use
// after an error.
Result<void> negate_all(Entries& entries) {
    for (auto& e : entries) {
        ZPOS_LET(e.amount, negated(e.amount));
    }
    return {};
}

// The rate in percent with as few decimals as it needs, at most two.
std::string rate_text(std::int64_t rate_bp) {
    // 1800 gives "18%", 1250 gives "12.5%", 1205 gives "12.05%" and 25 gives "0.25%".
    const bool minus = rate_bp < 0;
    // Subtracting in unsigned arithmetic is defined even for the most negative rate, where a
    // signed minus would overflow.
    const std::uint64_t magnitude = minus ? 0 - static_cast<std::uint64_t>(rate_bp) : std::uint64_t(rate_bp);
    const std::uint64_t whole = magnitude / 100;
    const std::uint64_t part = magnitude % 100;
    std::string out = minus ? "-" : "";
    if (part == 0) out += fmt::format("{}", whole);
    else if (part % 10 == 0) out += fmt::format("{}.{}", whole, part / 10);
    else out += fmt::format("{}.{:02}", whole, part);
    return out + "%";
}

// The code in brackets keeps two parties of the same name on separate ledgers. A GSTIN that fails
// the check is left empty, and the ledger is still made.
PartyLedger party_ledger(std::string_view name, std::string_view code, std::string_view gstin) {
    return PartyLedger{fmt::format("{} [{}]", name, code), gstin_valid(gstin) ? std::string(gstin) : std::string()};
}

}  // namespace

// A mode not listed lands in "Sundry Receipts" under suspense and raises no error. "credit" is not
// listed either: a sale on credit is booked to the customer before this is asked.
ModeLedger mode_ledger(std::string_view mode) {
    if (mode == "cash") return {"Cash", "Cash-in-Hand"};
    if (mode == "card") return {"Card Collections", "Bank Accounts"};
    if (mode == "upi") return {"UPI Collections", "Bank Accounts"};
    if (mode == "bank") return {"Bank Transfers", "Bank Accounts"};
    if (mode == "points") return {"Loyalty Points Redeemed", "Indirect Expenses"};
    if (mode == "voucher") return {"Store Credit Vouchers", "Current Liabilities"};
    return {"Sundry Receipts", "Suspense A/c"};
}

LedgerNames::LedgerNames(Shop& shop, Settings settings) : shop_(shop), settings_(std::move(settings)) {
    // Read from the member, because the parameter has been moved from by now.
    const CountryProfile& profile = country_profile(settings_);
    india_gst_ = profile.india_gst;
    tax_name_ = profile.tax_name;
}

// The settings are read once, here. A change to the shop's settings shows only in an object made
// afterwards.
Result<LedgerNames> LedgerNames::of(Shop& shop) {
    ZPOS_LET(auto settings, load_settings(shop));
    return LedgerNames(shop, std::move(settings));
}

// The order CGST, SGST, IGST, cess is fixed: callers pair these names by index with an array of
// amounts in the same order.
TaxLedgers LedgerNames::tax_ledgers(std::string_view direction) const {
    if (india_gst_)
        return {fmt::format("{} CGST", direction), fmt::format("{} SGST", direction), fmt::format("{} IGST", direction),
                fmt::format("{} Cess", direction)};
    // One name three times, so amounts in the first three places merge into a single entry. With
    // the tax name "VAT" and direction "Output" that is "Output VAT", with "Output Cess" beside
    // it.
    const std::string tax = fmt::format("{} {}", direction, tax_name_);
    return {tax, tax, tax, fmt::format("{} Cess", direction)};
}

// For India, "Sales" at 1800 gives "Sales IGST 18%" for an inter-state document and "Sales GST
// 18%" for other taxed ones.
std::string LedgerNames::rate_ledger(std::string_view base, std::int64_t rate_bp, std::string_view tax_mode) const {
    // The rate plays no part here: the result is the bare base, or "Sales (Composition)" for a
    // composition shop.
    if (tax_mode == "no_tax") return settings_.composition ? fmt::format("{} (Composition)", base) : std::string(base);
    std::string_view word = tax_name_;
    if (india_gst_) word = tax_mode == "inter_state" ? "IGST" : "GST";
    return fmt::format("{} {} {}", base, word, rate_text(rate_bp));
}

// Looks in the map first, so a customer is read from the shop once per object. A failed read is
// not stored, and the next call tries again.
Result<PartyLedger> LedgerNames::customer(std::int64_t customer_id) {
    if (auto known = customers_.find(customer_id); known != customers_.end()) return known->second;
    ZPOS_LET(auto c, zpos::customer(shop_, customer_id));
    return customers_[customer_id] = party_ledger(c.name, c.code, c.gstin);
}

// Works as for customers but with its own map, so a supplier and a customer with the same id
// cannot be mixed up.
Result<PartyLedger> LedgerNames::supplier(std::int64_t supplier_id) {
    if (auto known = suppliers_.find(supplier_id); known != suppliers_.end()) return known->second;
    ZPOS_LET(auto s, supplier_by_id(shop_, supplier_id));
    return suppliers_[supplier_id] = party_ledger(s.name, s.code, s.gstin);
}

// Loads the settings on each call; for many documents, keep one LedgerNames instead.
Result<TaxLedgers> tax_ledger_names(Shop& shop, std::string_view direction) {
    ZPOS_LET(auto names, LedgerNames::of(shop));
    return names.tax_ledgers(direction);
}

Result<std::string> rate_ledger_name(Shop& shop, std::string_view base, std::int64_t rate_bp,
                                     std::string_view tax_mode) {
    ZPOS_LET(auto names, LedgerNames::of(shop));
    return names.rate_ledger(base, rate_bp, tax_mode);
}

// Needs no LedgerNames, since a party's ledger does not depend on the settings. It reads the party
// afresh each time.
Result<PartyLedger> customer_ledger(Shop& shop, std::int64_t customer_id) {
    ZPOS_LET(auto c, customer(shop, customer_id));
    return party_ledger(c.name, c.code, c.gstin);
}

Result<PartyLedger> supplier_ledger(Shop& shop, std::int64_t supplier_id) {
    ZPOS_LET(auto s, supplier_by_id(shop, supplier_id));
    return party_ledger(s.name, s.code, s.gstin);
}

Result<void> add_voucher_line(Entries& entries, std::vector<LedgerDraft>& ledgers, std::string_view name,
                              std::string_view group, std::int64_t amount) {
    // A zero amount leaves no trace at all, so no ledger is asked for that the voucher would not
    // use.
    if (amount == 0) return {};
    // Listed once per call, even when the entry is merged, so the same ledger can stand in the
    // list several times.
    ledgers.push_back(LedgerDraft{std::string(name), std::string(group), ""});
    return merge_entry(entries, name, amount);
}

// Payments are debited; sales, tax and round-off are credited. A line of 10000 with CGST 900 and
// SGST 900 at 18%, paid with 11800 cash, gives Cash 11800, Sales GST 18% -10000, Output CGST -900
// and Output SGST -900, which add up to 0. `party` should come in empty, as a name already in it
// stops the customer from being filled in at the end.
Result<Entries> sales_voucher_lines(LedgerNames& names, const Bill& bill, const std::vector<PaymentLine>& payments,
                                    std::vector<LedgerDraft>& ledgers, std::string& party) {
    Entries entries;
    for (const auto& p : payments) {
        if (p.mode == "credit") {
            // The unpaid part needs a customer's ledger to stand on, so without a customer the
            // bill cannot be booked.
            if (!bill.customer_id) return fail("{}: credit bill without a customer", bill.number);
            ZPOS_LET(auto c, names.customer(*bill.customer_id));
            ledgers.push_back(LedgerDraft{c.name, std::string(kDebtors), c.gstin});
            party = c.name;
            // Only the entry depends on the amount: the ledger and the party are recorded for a
            // zero credit line too.
            if (p.amount != 0) ZPOS_TRY(merge_entry(entries, c.name, p.amount));
            continue;
        }
        const ModeLedger m = mode_ledger(p.mode);
        ledgers.push_back(LedgerDraft{std::string(m.ledger), std::string(m.group), ""});
        if (p.amount != 0) ZPOS_TRY(merge_entry(entries, m.ledger, p.amount));
    }

    const TaxLedgers tax = names.tax_ledgers("Output");
    for (const auto& line : bill.lines) {
        const std::int64_t rate = bill.tax_mode == "no_tax" ? 0 : line.tax_bp;
        std::string sales = names.rate_ledger("Sales", rate, bill.tax_mode);
        // Listed even when the taxable value is 0, unlike the tax ledgers below, which are listed
        // only with an amount.
        ledgers.push_back(LedgerDraft{sales, "Sales Accounts", ""});
        if (line.taxable != 0) {
            ZPOS_LET(auto credit, negated(line.taxable));
            ZPOS_TRY(merge_entry(entries, sales, credit));
        }
        const std::int64_t taxes[] = {line.cgst, line.sgst, line.igst, line.cess};
        for (std::size_t i = 0; i < tax.size(); ++i) {
            if (taxes[i] == 0) continue;
            ledgers.push_back(LedgerDraft{tax[i], std::string(kTaxGroup), ""});
            ZPOS_LET(auto credit, negated(taxes[i]));
            ZPOS_TRY(merge_entry(entries, tax[i], credit));
        }
    }
    // A positive round-off raises what the customer pays, so it is credited: 11796 of goods and
    // tax with a round-off of 4 balances a payment of 11800.
    if (bill.round_off != 0) {
        ledgers.push_back(LedgerDraft{"Round Off", "Indirect Expenses", ""});
        ZPOS_LET(auto credit, negated(bill.round_off));
        ZPOS_TRY(merge_entry(entries, "Round Off", credit));
    }
    // A customer who paid in full has no credit line, yet the voucher still names them as party.
    // Their ledger is asked for although it gets no entry.
    if (party.empty() && bill.customer_id) {
        ZPOS_LET(auto c, names.customer(*bill.customer_id));
        ledgers.push_back(LedgerDraft{c.name, std::string(kDebtors), c.gstin});
        party = c.name;
    }
    // Left until the end, because an entry at 0 can still change while lines are being merged.
    drop_zeros(entries);
    return entries;
}

Result<Entries> sales_voucher_lines(Shop& shop, const Bill& bill, const std::vector<PaymentLine>& payments,
                                    std::vector<LedgerDraft>& ledgers, std::string& party) {
    ZPOS_LET(auto names, LedgerNames::of(shop));
    return sales_voucher_lines(names, bill, payments, ledgers, party);
}

Result<std::optional<VoucherDraft>> bill_voucher(LedgerNames& names, const Bill& bill) {
    // Both must be 0 for the bill to give no voucher; with only one of them 0 it is still booked.
    if (bill.taxable == 0 && bill.total == 0) return std::optional<VoucherDraft>();
    std::vector<PaymentLine> payments;
    payments.reserve(bill.payments.size());
    for (const auto& p : bill.payments) payments.push_back(PaymentLine{p.mode, p.amount});

    const bool is_return = bill.kind == "return";
    VoucherDraft d;
    d.docs.push_back(DocRef{"bill", bill.id});
    d.date = bill.date;
    // Also fills the ledger list and the party of the draft, not just its entries.
    ZPOS_LET(d.voucher.entries, sales_voucher_lines(names, bill, payments, d.ledgers_to_ensure, d.voucher.party));
    // A return takes back what the sale recorded: the sales and tax ledgers
    // are debited and the refund's ledgers credited.
    if (is_return) ZPOS_TRY(negate_all(d.voucher.entries));
    d.voucher.type_name = is_return ? "Credit Note" : "Sales";
    d.voucher.date = bill.date;
    d.voucher.narration =
        fmt::format("POS {} {} (counter {}, {})", is_return ? "return" : "bill", bill.number, bill.counter, bill.user);
    // The original bill's number and the customer's GSTIN are added only when present, as in "POS
    // return S1/7 (counter 1, ...) against S1/2".
    if (!bill.original_number.empty()) d.voucher.narration += fmt::format(" against {}", bill.original_number);
    if (!bill.customer_gstin.empty()) d.voucher.narration += fmt::format(", GSTIN {}", bill.customer_gstin);
    return std::optional<VoucherDraft>(std::move(d));
}

Result<std::optional<VoucherDraft>> bill_voucher(Shop& shop, const Bill& bill) {
    ZPOS_LET(auto names, LedgerNames::of(shop));
    return bill_voucher(names, bill);
}

// ---- the other documents ----

namespace {

// The database's own answer to a row read by an id no row has.
std::unexpected<PosError> no_row() { return db_fail("query returned no rows"); }

// Columns are read by position, so each query must give party, date, amount and mode in that
// order, with the note fifth when `with_note` is set.
Result<PartyTxn> load_party_txn(Shop& shop, std::string_view sql, std::int64_t id, bool with_note) {
    ZPOS_LET(auto st, shop.db.prepare(sql));
    st.bind(1, id);
    ZPOS_LET(bool row, st.step());
    if (!row) return no_row();
    PartyTxn t;
    ZPOS_LET(t.party_id, st.int64(0));
    ZPOS_LET(t.date, st.text(1));
    ZPOS_LET(t.amount, st.int64(2));
    ZPOS_LET(t.mode, st.text(3));
    if (with_note) {
        ZPOS_LET(t.note, st.text(4));
    }
    return t;
}

}  // namespace

Result<PartyTxn> load_customer_txn(Shop& shop, std::int64_t id) {
    return load_party_txn(shop, "SELECT customer_id,date,amount,mode,note FROM customer_txns WHERE id=?1", id, true);
}

Result<PartyTxn> load_supplier_txn(Shop& shop, std::int64_t id) {
    // Selects no note, so the reader is told not to look for a fifth column and the note keeps its
    // initial value.
    return load_party_txn(shop, "SELECT supplier_id,date,amount,mode FROM supplier_txns WHERE id=?1", id, false);
}

// The fields follow the column order of the query; a column added in the middle shifts the
// positions below it.
Result<CashMoveRow> load_cash_move(Shop& shop, std::int64_t id) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT kind,amount,reason,date FROM cash_moves WHERE id=?1"));
    st.bind(1, id);
    ZPOS_LET(bool row, st.step());
    if (!row) return no_row();
    CashMoveRow m;
    ZPOS_LET(m.kind, st.text(0));
    ZPOS_LET(m.amount, st.int64(1));
    ZPOS_LET(m.reason, st.text(2));
    ZPOS_LET(m.date, st.text(3));
    return m;
}

Result<BookPurchase> load_book_purchase(Shop& shop, std::int64_t id) {
    BookPurchase p;
    {
        // The inner block ends this statement's life before the query for the lines is prepared.
        ZPOS_LET(auto st, shop.db.prepare("SELECT kind,supplier_id,supplier_invoice,date,tax_mode,round_off,total "
                                          "FROM purchases WHERE id=?1"));
        st.bind(1, id);
        ZPOS_LET(bool row, st.step());
        // A missing purchase is reported by its id, while the loaders above give the database's
        // general text.
        if (!row) return not_found("purchase {}", id);
        p.id = id;
        ZPOS_LET(p.kind, st.text(0));
        ZPOS_LET(p.supplier_id, st.int64(1));
        ZPOS_LET(p.supplier_invoice, st.text(2));
        ZPOS_LET(p.date, st.text(3));
        ZPOS_LET(p.tax_mode, st.text(4));
        ZPOS_LET(p.round_off, st.int64(5));
        ZPOS_LET(p.total, st.int64(6));
    }
    // Ordering by id keeps the entries built from these lines in the same order on each load. A
    // purchase without lines gives an empty list.
    ZPOS_LET(auto st, shop.db.prepare("SELECT tax_bp,taxable,cgst,sgst,igst,cess FROM purchase_lines "
                                      "WHERE purchase_id=?1 ORDER BY id"));
    st.bind(1, id);
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        PurchaseTaxLine l;
        ZPOS_LET(l.tax_bp, st.int64(0));
        ZPOS_LET(l.taxable, st.int64(1));
        ZPOS_LET(l.cgst, st.int64(2));
        ZPOS_LET(l.sgst, st.int64(3));
        ZPOS_LET(l.igst, st.int64(4));
        ZPOS_LET(l.cess, st.int64(5));
        p.lines.push_back(l);
    }
    return p;
}

// The amount counts as a change in what the customer owes, so a receipt that lowers the debt is
// negative: -5000 by "upi" debits UPI Collections 5000 and credits the customer 5000.
Result<Entries> receipt_lines(LedgerNames& names, const PartyTxn& receipt, std::vector<LedgerDraft>& ledgers,
                              std::string& party) {
    ZPOS_LET(auto c, names.customer(receipt.party_id));
    const ModeLedger m = mode_ledger(receipt.mode);
    ZPOS_LET(auto received, negated(receipt.amount));
    ledgers.push_back(LedgerDraft{std::string(m.ledger), std::string(m.group), ""});
    ledgers.push_back(LedgerDraft{c.name, std::string(kDebtors), c.gstin});
    party = c.name;
    return Entries{{std::string(m.ledger), received}, {c.name, receipt.amount}};
}

// The sign works as for receipts: -5000 by "bank" debits the supplier 5000 and credits Bank
// Transfers 5000.
Result<Entries> supplier_payment_lines(LedgerNames& names, const PartyTxn& payment, std::vector<LedgerDraft>& ledgers,
                                       std::string& party) {
    ZPOS_LET(auto s, names.supplier(payment.party_id));
    const ModeLedger m = mode_ledger(payment.mode);
    ZPOS_LET(auto paid, negated(payment.amount));
    ledgers.push_back(LedgerDraft{std::string(m.ledger), std::string(m.group), ""});
    ledgers.push_back(LedgerDraft{s.name, std::string(kCreditors), s.gstin});
    party = s.name;
    return Entries{{s.name, paid}, {std::string(m.ledger), payment.amount}};
}

// Goods of 10000 with CGST 900 and SGST 900 and a total of 11800 credit the supplier 11800. With
// input tax claimed, the debits are 10000 to the rate's purchase ledger and 900 to each tax
// ledger; otherwise a single 11800 goes to "Purchases".
Result<Entries> purchase_lines(LedgerNames& names, const BookPurchase& purchase, std::vector<LedgerDraft>& ledgers,
                               std::string& party) {
    ZPOS_LET(auto s, names.supplier(purchase.supplier_id));
    ledgers.push_back(LedgerDraft{s.name, std::string(kCreditors), s.gstin});
    party = s.name;

    Entries entries;
    const bool input_tax = names.claims_input_tax();
    const TaxLedgers tax = names.tax_ledgers("Input");
    for (const auto& l : purchase.lines) {
        const std::int64_t taxes[] = {l.cgst, l.sgst, l.igst, l.cess};
        if (!input_tax) {
            // Without input tax credit the taxes are part of what the goods
            // cost the shop.
            std::int64_t value = l.taxable;
            for (std::int64_t t : taxes)
                if (__builtin_add_overflow(value, t, &value)) return too_large();
            ZPOS_TRY(add_voucher_line(entries, ledgers, "Purchases", "Purchase Accounts", value));
            continue;
        }
        ZPOS_TRY(add_voucher_line(entries, ledgers, names.rate_ledger("Purchase", l.tax_bp, purchase.tax_mode),
                                  "Purchase Accounts", l.taxable));
        for (std::size_t i = 0; i < tax.size(); ++i)
            ZPOS_TRY(add_voucher_line(entries, ledgers, tax[i], kTaxGroup, taxes[i]));
    }
    // Debited as it stands, the opposite of a sale, because here a positive round-off adds to what
    // the shop owes.
    ZPOS_TRY(add_voucher_line(entries, ledgers, "Round Off", "Indirect Expenses", purchase.round_off));
    ZPOS_LET(auto owed, negated(purchase.total));
    entries.push_back(tq::Entry{s.name, owed});
    // Done after the supplier's entry is added, so that both sides change sign and the voucher
    // keeps its balance.
    if (purchase.kind == "return") ZPOS_TRY(negate_all(entries));
    drop_zeros(entries);
    return entries;
}

Result<Entries> cash_move_lines(const CashMoveRow& move, std::vector<LedgerDraft>& ledgers) {
    // Negated before the kind is looked at, so an amount that has no negative is refused for both
    // kinds.
    ZPOS_LET(auto minus, negated(move.amount));
    if (move.kind == "pay_out") {
        ledgers.push_back(LedgerDraft{"Counter Expenses", "Indirect Expenses", ""});
        return Entries{{"Counter Expenses", move.amount}, {"Cash", minus}};
    }
    // Reached by every kind other than "pay_out", so a new kind would be booked as cash put in.
    ledgers.push_back(LedgerDraft{"Counter Cash Introduced", "Capital Account", ""});
    return Entries{{"Counter Cash Introduced", minus}, {"Cash", move.amount}};
}

// A positive difference is cash in excess and debits Cash. A shortage of 200 comes in as -200:
// Cash is credited 200 and "Cash Short / Excess" debited 200. A difference of 0 gives two zero
// entries, which are not dropped here.
Result<Entries> day_close_lines(std::int64_t difference, std::vector<LedgerDraft>& ledgers) {
    ZPOS_LET(auto minus, negated(difference));
    ledgers.push_back(LedgerDraft{"Cash Short / Excess", "Indirect Expenses", ""});
    return Entries{{"Cash", difference}, {"Cash Short / Excess", minus}};
}

}  // namespace zpos
