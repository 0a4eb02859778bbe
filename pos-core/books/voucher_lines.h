// The ledger lines of shop documents: which ledger each amount of a sale, a
// return, a receipt, a supplier payment, a purchase, a cash move or a day
// close goes to, with which sign, under which parent group the ledger must
// exist and which ledger is the voucher's party. Amounts are signed paise, a
// positive amount a debit; the lines of one document add up to zero when
// its own figures do (the company refuses a voucher that does not balance).
//
// Ledgers, by the parent group they are made under:
//   Cash-in-Hand         "Cash" (payment mode cash; the counter's cash)
//   Bank Accounts        "Card Collections", "UPI Collections",
//                        "Bank Transfers" (modes card, upi, bank)
//   Indirect Expenses    "Loyalty Points Redeemed" (mode points), "Round Off",
//                        "Counter Expenses" (pay-outs), "Cash Short / Excess"
//   Current Liabilities  "Store Credit Vouchers" (mode voucher)
//   Suspense A/c         "Sundry Receipts" (any other mode)
//   Capital Account      "Counter Cash Introduced" (pay-ins)
//   Sundry Debtors       "{name} [{code}]" of a customer
//   Sundry Creditors     "{name} [{code}]" of a supplier
//   Sales Accounts       "Sales GST 18%", "Sales IGST 18%", "Sales VAT 5%",
//                        "Sales (Composition)", "Sales" by rate and tax mode
//   Purchase Accounts    "Purchase GST 18%" ... when input tax is claimed,
//                        else "Purchases"
//   Duties & Taxes       "Output CGST" ... "Input Cess" (Output for sales,
//                        Input for purchases)
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "billing/bill.h"
#include "books/drafts.h"
#include "shop/settings.h"
#include "shop/shop.h"

namespace zpos {

using Entries = std::vector<tq::Entry>;

// The ledger and parent group a payment mode posts to, by exact comparison.
struct ModeLedger {
    std::string_view ledger;
    std::string_view group;
};
ModeLedger mode_ledger(std::string_view mode);

// The ledgers of CGST, SGST, IGST and cess, in that order.
using TaxLedgers = std::array<std::string, 4>;

// A customer's or supplier's ledger: "{name} [{code}]", and the party's
// GSTIN when it is a valid one, else empty.
struct PartyLedger {
    std::string name;
    std::string gstin;

    bool operator==(const PartyLedger&) const = default;
};

// What names the ledgers of the documents of one plan: the shop's settings,
// read once, and the party ledgers met so far, so a plan of many documents
// reads each customer once.
class LedgerNames {
public:
    LedgerNames(Shop& shop, Settings settings);
    // With the settings as they are stored now.
    static Result<LedgerNames> of(Shop& shop);

    Shop& shop() { return shop_; }
    const Settings& settings() const { return settings_; }

    // direction "Output" for sales and returns, "Input" for purchases.
    TaxLedgers tax_ledgers(std::string_view direction) const;
    // The ledger of a taxable value at a rate under a tax mode.
    std::string rate_ledger(std::string_view base, std::int64_t rate_bp, std::string_view tax_mode) const;
    // Whether purchases post their taxes to the input tax ledgers.
    bool claims_input_tax() const { return !settings_.unregistered && !settings_.composition; }

    Result<PartyLedger> customer(std::int64_t customer_id);
    Result<PartyLedger> supplier(std::int64_t supplier_id);

private:
    Shop& shop_;
    Settings settings_;
    bool india_gst_;
    std::string tax_name_;
    std::map<std::int64_t, PartyLedger> customers_;
    std::map<std::int64_t, PartyLedger> suppliers_;
};

// The four tax ledger names under the shop's country profile: "Output
// CGST", "Output SGST", "Output IGST", "Output Cess" for Indian GST, else
// the same "Output VAT" (the profile's tax name) three times and "Output
// Cess".
Result<TaxLedgers> tax_ledger_names(Shop& shop, std::string_view direction);

// "{base} GST 18%", "{base} IGST 18%" (inter-state), "{base} VAT 12.5%"
// (another profile's tax name), the rate with as few decimals as it needs,
// at most two; a bill of tax mode "no_tax" gives "{base} (Composition)" in a
// composition shop, else the base alone.
Result<std::string> rate_ledger_name(Shop& shop, std::string_view base, std::int64_t rate_bp,
                                     std::string_view tax_mode);

// The party ledgers; the loaders' not-found errors pass through.
Result<PartyLedger> customer_ledger(Shop& shop, std::int64_t customer_id);
Result<PartyLedger> supplier_ledger(Shop& shop, std::int64_t supplier_id);

// Nothing for an amount of 0. Otherwise lists the ledger to ensure and adds
// the amount to the entry of the same name (exact bytes), or appends one.
// An entry past a 64-bit amount is refused, never wrapped.
Result<void> add_voucher_line(Entries& entries, std::vector<LedgerDraft>& ledgers, std::string_view name,
                              std::string_view group, std::int64_t amount);

// A payment of a sale or a day, or a day's payments of one mode summed.
struct PaymentLine {
    std::string mode;
    std::int64_t amount = 0;

    bool operator==(const PaymentLine&) const = default;
};

// The entries of a sale, a return (before it is negated) or a day: each
// payment debited to its mode's ledger, or the customer's for "credit"
// (which makes the customer the party; "{number}: credit bill without a
// customer" without one), the lines' taxable values credited to the sales
// ledgers of their rates, their taxes to the output tax ledgers and the
// round-off to "Round Off". Entries of one name merge in the order names
// first appear; those that come to 0 are dropped at the end, while every
// ledger named, a payment of 0 included, is listed in `ledgers`. A customer
// bill not on credit still makes the customer the party.
Result<Entries> sales_voucher_lines(LedgerNames& names, const Bill& bill, const std::vector<PaymentLine>& payments,
                                    std::vector<LedgerDraft>& ledgers, std::string& party);
Result<Entries> sales_voucher_lines(Shop& shop, const Bill& bill, const std::vector<PaymentLine>& payments,
                                    std::vector<LedgerDraft>& ledgers, std::string& party);

// The bill's own voucher: "Sales", or for a return "Credit Note" with every
// amount negated, narrated "POS bill {number} (counter {}, {user})" with
// " against {sale}" and ", GSTIN {}" where they apply. Nothing for a bill
// whose taxable value and total are both 0.
Result<std::optional<VoucherDraft>> bill_voucher(LedgerNames& names, const Bill& bill);
Result<std::optional<VoucherDraft>> bill_voucher(Shop& shop, const Bill& bill);

// ---- the other documents ----

// A row of `customer_txns` or `supplier_txns` as a receipt or payment reads
// it; `party_id` is the customer or the supplier.
struct PartyTxn {
    std::int64_t party_id = 0;
    std::string date;
    std::int64_t amount = 0;  // as recorded: minus the money moved
    std::string mode;
    std::string note;  // empty for a supplier's row

    bool operator==(const PartyTxn&) const = default;
};

// A row of `cash_moves`.
struct CashMoveRow {
    std::string kind;         // "pay_in" or "pay_out"
    std::int64_t amount = 0;  // positive
    std::string reason;
    std::string date;

    bool operator==(const CashMoveRow&) const = default;
};

// The tax figures of one purchase line.
struct PurchaseTaxLine {
    std::int64_t tax_bp = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;

    bool operator==(const PurchaseTaxLine&) const = default;
};

// A purchase or purchase return with the figures its voucher needs; amounts
// are positive for a return too.
struct BookPurchase {
    std::int64_t id = 0;
    std::string kind;  // "purchase" or "return"
    std::int64_t supplier_id = 0;
    std::string supplier_invoice;
    std::string date;
    std::string tax_mode;
    std::int64_t round_off = 0;
    std::int64_t total = 0;
    std::vector<PurchaseTaxLine> lines;  // in id order

    bool operator==(const BookPurchase&) const = default;
};

// Rows read by id; a missing row is the database's no-row error ("not found:
// purchase {}" for a purchase).
Result<PartyTxn> load_customer_txn(Shop& shop, std::int64_t id);
Result<PartyTxn> load_supplier_txn(Shop& shop, std::int64_t id);
Result<CashMoveRow> load_cash_move(Shop& shop, std::int64_t id);
Result<BookPurchase> load_book_purchase(Shop& shop, std::int64_t id);

// A receipt debits its mode's ledger and credits the customer with the
// money received; a supplier payment debits the supplier and credits the
// mode's ledger. Neither merges nor drops an entry.
Result<Entries> receipt_lines(LedgerNames& names, const PartyTxn& receipt, std::vector<LedgerDraft>& ledgers,
                              std::string& party);
Result<Entries> supplier_payment_lines(LedgerNames& names, const PartyTxn& payment, std::vector<LedgerDraft>& ledgers,
                                       std::string& party);

// A purchase debits its lines (the whole value to "Purchases" when the shop
// claims no input tax, else the taxable value by rate and each tax to its
// input ledger) and the round-off, and credits the supplier with the total,
// that entry last and never merged; a return the other way round. Entries
// of 0 are dropped.
Result<Entries> purchase_lines(LedgerNames& names, const BookPurchase& purchase, std::vector<LedgerDraft>& ledgers,
                               std::string& party);

// A pay-out debits "Counter Expenses", a pay-in credits "Counter Cash
// Introduced"; the other side is "Cash", which every company has. An amount
// whose negation has no 64-bit value is refused here and below.
Result<Entries> cash_move_lines(const CashMoveRow& move, std::vector<LedgerDraft>& ledgers);

// A closed day's cash difference (counted less expected) debited to "Cash"
// and credited to "Cash Short / Excess".
Result<Entries> day_close_lines(std::int64_t difference, std::vector<LedgerDraft>& ledgers);

}  // namespace zpos
