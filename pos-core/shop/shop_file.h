// The shop file itself: its version, its connection options, its schema and
// its backup copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/db.h"
#include "base/error.h"
#include "shop/shop.h"

namespace zpos {

// The version stored under `meta` key schema_version; a file with any other
// value is not opened.
inline constexpr std::int64_t kSchemaVersion = 1;

// The money columns of the bills whose daily sums the file keeps (the
// sales summary's figures), in the summary's order.
inline constexpr std::string_view kDailySummedColumns[] = {"gross", "discount", "taxable",   "cgst",  "sgst",
                                                           "igst",  "cess",     "round_off", "total", "cost"};

// Opens an existing shop file and sets its connection options; refuses
// "this file is not an ZAVRELO POS shop file, or was made by a different
// version" when its stored schema_version is not 1. Writes nothing: a
// refused file stays exactly as it was.
Result<Shop> open_shop_file(const std::string& path);

// Puts a shop file that proved to be one into use: the WAL journal, which
// lets a second counter read while this one writes, and the indexes and
// search texts a file made before them lacks (the search texts filled from
// its rows; account indexes made narrower by an earlier version widened),
// the running totals of the accounts and the stock, filled from their
// ledgers, and the daily sales totals, filled from the bills.
// A file that has them all is only read.
Result<void> start_using(Shop& shop);

// The refusal of a new shop file that cannot be made where the user chose.
PosError cannot_make_shop_file();

// Foreign-key enforcement, the 5 s busy wait, a page cache of 64 MiB
// (SQLite's own is 2 MiB: the ledger indexes a sale reads outgrow it within
// months, and each page read again is a system call) and recursive triggers
// (without them a row replaced in place goes without running its delete
// triggers, and the totals those keep would still count it) hold per
// connection, so every connection to a shop file sets them first, outside a
// transaction (where foreign-key enforcement cannot be switched).
Result<void> set_connection_options(db::Connection& db);

// Switches the file to write-ahead logging (kept in the file itself).
Result<void> set_wal(db::Connection& db);

// Creates every table, index and trigger of a new shop file, the search
// texts among them. The caller sets
// the journal mode first and runs this inside its transaction.
Result<void> create_schema(db::Connection& db);

// Runs one cached statement with its single parameter ?1 bound to text; a
// statement with any other number of parameters is refused.
Result<void> execute_with_path(db::Connection& db, std::string_view sql, std::string_view text);

// Writes a consistent copy of the open shop file to a new file at
// destination; refuses a name with a NUL byte, a path where anything exists
// and a name SQLite would not take as a plain file (empty, ":memory:", a
// "file:" URI). A copy that fails leaves no file behind. Owners and managers
// only.
Result<void> backup(Shop& shop, std::string_view destination);

}  // namespace zpos
