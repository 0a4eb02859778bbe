// A ZAVRELO Books company file: its records, how a company is made and a
// file is opened, and the small readers every other part of the core shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "tq/error.h"

namespace tq {

// How a group's balance counts; stored as the lower-case word.
enum class GroupNature { Asset, Liability, Income, Expense };

// The base of a voucher type, in the order types are made in a new company.
enum class VoucherBase { Contra, Payment, Receipt, Journal, Sales, Purchase, CreditNote, DebitNote };

// An open company: the connection (closed with the handle) and the user
// text written into every edit-log row the handle writes.
struct BookHandle {
    sql::Connection db;
    std::string user = "owner";
};

// An account group. The companion product writes the flags too, so any
// non-zero value reads as set.
struct Group {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> parent_id;  // none for a primary group
    GroupNature nature = GroupNature::Liability;
    bool affects_gross = false;  // its balance belongs to the gross profit
    bool reserved = false;       // predefined, or the Profit & Loss A/c group
};

// A ledger; its `reserved` column stays in the file.
struct Ledger {
    std::int64_t id = 0;
    std::string name;
    std::int64_t group_id = 0;
    std::int64_t opening = 0;  // paise, + debit
    std::string gstin;
    std::string pan;
    std::string address;  // lines separated by line feeds
    bool bill_wise = false;
    std::int64_t closing_stock = 0;  // paise
};

// A voucher type as vouchers name it.
struct VoucherType {
    std::int64_t id = 0;
    std::string name;
    VoucherBase base = VoucherBase::Journal;
};

// One line of a voucher: a ledger by name and its amount in paise, + debit.
struct Entry {
    std::string ledger;
    std::int64_t amount = 0;
    bool operator==(const Entry&) const = default;
};

// A voucher as the file holds it, its entries in line order.
struct Voucher {
    std::int64_t id = 0;
    std::string type_name;
    VoucherBase base = VoucherBase::Journal;
    std::string number;
    std::string date;
    std::string narration;
    std::string party;
    bool cancelled = false;
    std::string guid;
    std::vector<Entry> entries;
};

// The ledger columns in the order `read_ledger` reads them.
inline constexpr std::string_view kLedgerColumns = "id,name,group_id,opening,gstin,pan,address,bill_wise,closing_stock";
// The group columns in the order `read_group` reads them.
inline constexpr std::string_view kGroupColumns = "id,name,parent_id,nature,affects_gross,reserved";

// The group and ledger that close the books each year; no voucher may use
// the ledger and no ledger may sit under the group.
inline constexpr std::string_view kProfitAndLoss = "Profit & Loss A/c";

// Makes a company in the empty database `db`: the schema, then in one
// transaction the meta rows, the predefined groups, the Profit & Loss A/c
// group and ledger, "Cash", the eight voucher types and the log row.
// Refuses an empty name ("company name is required") and a bad first date.
Result<BookHandle> create_company(sql::Connection db, std::string_view name, std::string_view books_from,
                                  std::string_view state, std::string_view gstin, std::string_view guid_prefix);

// Opens an existing company file to post into; never makes one. A file that
// is not a company file of this version is refused before anything in it
// changes.
Result<BookHandle> open_company_file(const std::string& path);

// A `meta` value; the empty text when the key is absent.
Result<std::string> company_meta(BookHandle& book, std::string_view key);

// Lookups by name, trimmed and without regard to ASCII case; not found
// "group '{}'" or "ledger '{}'" with the trimmed name.
Result<Group> group_by_name(BookHandle& book, std::string_view name);
Result<Ledger> ledger_by_name(BookHandle& book, std::string_view name);

// A voucher with its entries; not found "voucher {}".
Result<Voucher> load_voucher(BookHandle& book, std::int64_t id);

// Appends one edit-log row under the handle's user.
Result<void> write_edit_log(BookHandle& book, std::string_view action, std::string_view entity,
                            std::optional<std::int64_t> entity_id, std::string_view before, std::string_view after);

// Rows read with kGroupColumns and kLedgerColumns, in those orders.
Result<Group> read_group(const sql::Stmt& st);
Result<Ledger> read_ledger(const sql::Stmt& st);

// Exactly "asset", "income" or "expense"; any other text is a liability.
GroupNature group_nature_from_text(std::string_view text);
std::string_view group_nature_text(GroupNature nature);

// The base a type's text names, trimmed and without regard to ASCII case;
// none when it names no base.
std::optional<VoucherBase> voucher_base_from_text(std::string_view text);
std::string_view voucher_base_text(VoucherBase base);

// Paise as rupees: "-9.87", "0.05", "123456.00"; no digit grouping.
std::string book_money_text(std::int64_t paise);

// A "YYYY-MM-DD" date from the year 1900 on.
Result<void> check_book_date(std::string_view text);

}  // namespace tq
