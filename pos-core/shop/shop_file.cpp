#include "shop/shop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "shop/rights.h"

namespace zpos {

namespace {

// The shop file's schema. Tables, columns and constraints never change once
// a file is made; the indexes after the first six serve the lookups the
// counter and the reports make on every bill, day and party.
constexpr const char* kSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE outlets(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE COLLATE NOCASE, name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', gstin TEXT NOT NULL DEFAULT '',
  state_code TEXT NOT NULL DEFAULT '', bill_prefix TEXT NOT NULL, return_prefix TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  role TEXT NOT NULL CHECK(role IN ('owner','manager','cashier')), pin_salt TEXT NOT NULL, pin_hash TEXT NOT NULL,
  max_discount_bp INTEGER NOT NULL DEFAULT 0, outlet_id INTEGER REFERENCES outlets(id),
  active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE items(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE COLLATE NOCASE, name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '', brand TEXT NOT NULL DEFAULT '', hsn TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT 'pcs', loose INTEGER NOT NULL DEFAULT 0, tax_bp INTEGER NOT NULL DEFAULT 0,
  cess_bp INTEGER NOT NULL DEFAULT 0, price_includes_tax INTEGER NOT NULL DEFAULT 1,
  price INTEGER NOT NULL DEFAULT 0, mrp INTEGER NOT NULL DEFAULT 0, cost INTEGER NOT NULL DEFAULT 0,
  barcode TEXT NOT NULL DEFAULT '', track_batches INTEGER NOT NULL DEFAULT 0,
  reorder_level INTEGER NOT NULL DEFAULT 0, rx_required INTEGER NOT NULL DEFAULT 0,
  warranty_months INTEGER NOT NULL DEFAULT 0, is_service INTEGER NOT NULL DEFAULT 0,
  scale_code TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1);
CREATE INDEX items_name ON items(name);
CREATE INDEX items_barcode ON items(barcode);
CREATE TABLE variants(id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL REFERENCES items(id),
  size TEXT NOT NULL DEFAULT '', colour TEXT NOT NULL DEFAULT '', sku TEXT NOT NULL DEFAULT '',
  barcode TEXT NOT NULL DEFAULT '', price INTEGER, mrp INTEGER, active INTEGER NOT NULL DEFAULT 1,
  UNIQUE(item_id,size,colour));
CREATE INDEX variants_barcode ON variants(barcode);
CREATE TABLE units(id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL REFERENCES items(id), unit TEXT NOT NULL,
  factor INTEGER NOT NULL, price INTEGER, barcode TEXT NOT NULL DEFAULT '', UNIQUE(item_id,unit));
CREATE TABLE batches(id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL REFERENCES items(id),
  batch_no TEXT NOT NULL, expiry TEXT NOT NULL DEFAULT '', mrp INTEGER NOT NULL DEFAULT 0, price INTEGER,
  cost INTEGER NOT NULL DEFAULT 0, UNIQUE(item_id,batch_no));
CREATE TABLE price_lists(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE price_list_items(list_id INTEGER NOT NULL REFERENCES price_lists(id),
  item_id INTEGER NOT NULL REFERENCES items(id), variant_id INTEGER NOT NULL DEFAULT 0, price INTEGER NOT NULL,
  PRIMARY KEY(list_id,item_id,variant_id));
CREATE TABLE stock_moves(id INTEGER PRIMARY KEY, outlet_id INTEGER NOT NULL REFERENCES outlets(id),
  item_id INTEGER NOT NULL REFERENCES items(id), variant_id INTEGER NOT NULL DEFAULT 0,
  batch_id INTEGER NOT NULL DEFAULT 0, qty INTEGER NOT NULL, cost INTEGER NOT NULL DEFAULT 0, kind TEXT NOT NULL,
  ref_id INTEGER NOT NULL DEFAULT 0, date TEXT NOT NULL, note TEXT NOT NULL DEFAULT '',
  at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE INDEX stock_moves_item ON stock_moves(item_id,variant_id,batch_id,outlet_id);
CREATE TABLE customers(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', gstin TEXT NOT NULL DEFAULT '',
  state_code TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '',
  price_list_id INTEGER REFERENCES price_lists(id), credit_limit INTEGER NOT NULL DEFAULT 0,
  points INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1);
CREATE INDEX customers_phone ON customers(phone);
CREATE TABLE customer_txns(id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers(id),
  date TEXT NOT NULL, kind TEXT NOT NULL, amount INTEGER NOT NULL, mode TEXT NOT NULL DEFAULT '',
  ref_id INTEGER NOT NULL DEFAULT 0, session_id INTEGER NOT NULL DEFAULT 0, note TEXT NOT NULL DEFAULT '',
  at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE suppliers(id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '', gstin TEXT NOT NULL DEFAULT '', state_code TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE supplier_txns(id INTEGER PRIMARY KEY, supplier_id INTEGER NOT NULL REFERENCES suppliers(id),
  date TEXT NOT NULL, kind TEXT NOT NULL, amount INTEGER NOT NULL, mode TEXT NOT NULL DEFAULT '',
  ref_id INTEGER NOT NULL DEFAULT 0, session_id INTEGER NOT NULL DEFAULT 0, note TEXT NOT NULL DEFAULT '',
  at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE sessions(id INTEGER PRIMARY KEY, outlet_id INTEGER NOT NULL REFERENCES outlets(id),
  counter TEXT NOT NULL, date TEXT NOT NULL, opened_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  opened_by TEXT NOT NULL, opening_cash INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'open',
  closed_at TEXT, closed_by TEXT, expected_cash INTEGER, counted_cash INTEGER,
  denominations TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');
CREATE TABLE cash_moves(id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL REFERENCES sessions(id),
  kind TEXT NOT NULL CHECK(kind IN ('pay_in','pay_out')), amount INTEGER NOT NULL, reason TEXT NOT NULL,
  date TEXT NOT NULL, user TEXT NOT NULL, at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE held_bills(id INTEGER PRIMARY KEY, outlet_id INTEGER NOT NULL, counter TEXT NOT NULL,
  label TEXT NOT NULL, draft TEXT NOT NULL, user TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE bills(id INTEGER PRIMARY KEY, kind TEXT NOT NULL CHECK(kind IN ('sale','return')),
  status TEXT NOT NULL DEFAULT 'final', outlet_id INTEGER NOT NULL REFERENCES outlets(id), counter TEXT NOT NULL,
  session_id INTEGER NOT NULL DEFAULT 0, number TEXT NOT NULL, fy TEXT NOT NULL, seq INTEGER NOT NULL,
  date TEXT NOT NULL, at TEXT NOT NULL DEFAULT (datetime('now','localtime')), user TEXT NOT NULL,
  customer_id INTEGER REFERENCES customers(id), customer_name TEXT NOT NULL DEFAULT '',
  customer_phone TEXT NOT NULL DEFAULT '', customer_gstin TEXT NOT NULL DEFAULT '',
  place_of_supply TEXT NOT NULL DEFAULT '', tax_mode TEXT NOT NULL, original_bill_id INTEGER REFERENCES bills(id),
  gross INTEGER NOT NULL, discount INTEGER NOT NULL, taxable INTEGER NOT NULL, cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL, igst INTEGER NOT NULL, cess INTEGER NOT NULL, round_off INTEGER NOT NULL,
  total INTEGER NOT NULL, tendered INTEGER NOT NULL DEFAULT 0, change_due INTEGER NOT NULL DEFAULT 0,
  cost INTEGER NOT NULL DEFAULT 0, points_earned INTEGER NOT NULL DEFAULT 0,
  points_used INTEGER NOT NULL DEFAULT 0, note TEXT NOT NULL DEFAULT '', rx_ref TEXT NOT NULL DEFAULT '',
  cancel_reason TEXT NOT NULL DEFAULT '', UNIQUE(outlet_id,kind,fy,seq));
CREATE INDEX bills_date ON bills(date);
CREATE TABLE bill_lines(id INTEGER PRIMARY KEY, bill_id INTEGER NOT NULL REFERENCES bills(id),
  line_no INTEGER NOT NULL, item_id INTEGER NOT NULL REFERENCES items(id), variant_id INTEGER NOT NULL DEFAULT 0,
  batch_id INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL, hsn TEXT NOT NULL DEFAULT '', unit TEXT NOT NULL,
  qty INTEGER NOT NULL, factor INTEGER NOT NULL DEFAULT 1000, base_qty INTEGER NOT NULL, price INTEGER NOT NULL,
  mrp INTEGER NOT NULL DEFAULT 0, gross INTEGER NOT NULL, discount INTEGER NOT NULL, taxable INTEGER NOT NULL,
  tax_bp INTEGER NOT NULL, cess_bp INTEGER NOT NULL DEFAULT 0, cgst INTEGER NOT NULL, sgst INTEGER NOT NULL,
  igst INTEGER NOT NULL, cess INTEGER NOT NULL, total INTEGER NOT NULL, cost INTEGER NOT NULL DEFAULT 0,
  serial TEXT NOT NULL DEFAULT '', original_line_id INTEGER NOT NULL DEFAULT 0);
CREATE TABLE payments(id INTEGER PRIMARY KEY, bill_id INTEGER NOT NULL REFERENCES bills(id),
  mode TEXT NOT NULL, amount INTEGER NOT NULL, reference TEXT NOT NULL DEFAULT '');
CREATE TABLE store_credits(code TEXT PRIMARY KEY, bill_id INTEGER NOT NULL REFERENCES bills(id),
  amount INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE purchases(id INTEGER PRIMARY KEY, kind TEXT NOT NULL DEFAULT 'purchase',
  outlet_id INTEGER NOT NULL REFERENCES outlets(id), supplier_id INTEGER NOT NULL REFERENCES suppliers(id),
  supplier_invoice TEXT NOT NULL DEFAULT '', date TEXT NOT NULL, tax_mode TEXT NOT NULL,
  gross INTEGER NOT NULL, discount INTEGER NOT NULL, taxable INTEGER NOT NULL, cgst INTEGER NOT NULL,
  sgst INTEGER NOT NULL, igst INTEGER NOT NULL, cess INTEGER NOT NULL, round_off INTEGER NOT NULL,
  total INTEGER NOT NULL, paid INTEGER NOT NULL DEFAULT 0, paid_mode TEXT NOT NULL DEFAULT '',
  user TEXT NOT NULL, at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE purchase_lines(id INTEGER PRIMARY KEY, purchase_id INTEGER NOT NULL REFERENCES purchases(id),
  item_id INTEGER NOT NULL REFERENCES items(id), variant_id INTEGER NOT NULL DEFAULT 0,
  batch_id INTEGER NOT NULL DEFAULT 0, unit TEXT NOT NULL, qty INTEGER NOT NULL,
  factor INTEGER NOT NULL DEFAULT 1000, base_qty INTEGER NOT NULL, rate INTEGER NOT NULL,
  discount INTEGER NOT NULL DEFAULT 0, taxable INTEGER NOT NULL, tax_bp INTEGER NOT NULL,
  cess_bp INTEGER NOT NULL DEFAULT 0, cgst INTEGER NOT NULL, sgst INTEGER NOT NULL, igst INTEGER NOT NULL,
  cess INTEGER NOT NULL, total INTEGER NOT NULL);
CREATE TABLE transfers(id INTEGER PRIMARY KEY, from_outlet INTEGER NOT NULL REFERENCES outlets(id),
  to_outlet INTEGER NOT NULL REFERENCES outlets(id), date TEXT NOT NULL, note TEXT NOT NULL DEFAULT '',
  user TEXT NOT NULL, at TEXT NOT NULL DEFAULT (datetime('now','localtime')));
CREATE TABLE postings(doc TEXT NOT NULL, doc_id INTEGER NOT NULL, target TEXT NOT NULL,
  voucher_id INTEGER NOT NULL, at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  PRIMARY KEY(doc,doc_id,target));
CREATE TABLE audit_log(id INTEGER PRIMARY KEY, at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  user TEXT NOT NULL, action TEXT NOT NULL, entity TEXT NOT NULL, entity_id INTEGER,
  detail TEXT NOT NULL DEFAULT '');
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit_log BEGIN SELECT RAISE(ABORT,'the audit log cannot be changed'); END;
CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit_log BEGIN SELECT RAISE(ABORT,'the audit log cannot be changed'); END;
CREATE INDEX bill_lines_bill ON bill_lines(bill_id);
CREATE INDEX bill_lines_original ON bill_lines(original_line_id);
CREATE INDEX payments_bill ON payments(bill_id);
CREATE INDEX store_credits_bill ON store_credits(bill_id);
CREATE INDEX customer_txns_session ON customer_txns(session_id);
CREATE INDEX supplier_txns_session ON supplier_txns(session_id);
CREATE INDEX bills_session ON bills(session_id);
CREATE INDEX bills_original ON bills(original_bill_id);
CREATE INDEX cash_moves_session ON cash_moves(session_id);
CREATE INDEX purchase_lines_purchase ON purchase_lines(purchase_id);
CREATE INDEX purchases_date ON purchases(date);
CREATE INDEX sessions_counter ON sessions(outlet_id,counter,status);
)SQL";

// ---- indexes of the customer and supplier lists and accounts ----
// Made with every new file, and made or widened when an older file is put
// into use. A customer search walks the names in order and stops at its
// limit; a party's balance is summed from its account index alone, without
// reading the rows. Files made before these had the account indexes on the
// party column alone, under the same names, and no name index.
constexpr const char* kPartyIndexes[][2] = {
    {"customers_name", "CREATE INDEX customers_name ON customers(name)"},
    {"customer_txns_customer", "CREATE INDEX customer_txns_customer ON customer_txns(customer_id,amount)"},
    {"supplier_txns_supplier", "CREATE INDEX supplier_txns_supplier ON supplier_txns(supplier_id,amount)"},
};

Result<void> create_party_indexes(db::Connection& db) {
    for (const auto& [name, definition] : kPartyIndexes) ZPOS_TRY(db.exec(definition));
    return {};
}

// Each party index that is missing or defined otherwise than above is
// dropped and made again, all in one transaction. SQLite keeps each index's
// definition as it was written, so a file already up to date costs three
// reads of the schema and writes nothing.
Result<void> bring_party_indexes_up_to_date(db::Connection& db) {
    std::vector<std::string_view> stale;
    for (const auto& [name, definition] : kPartyIndexes) {
        ZPOS_LET(auto st, db.prepare("SELECT sql FROM sqlite_master WHERE type='index' AND name=?1"));
        st.bind(1, name);
        ZPOS_LET(auto kept, st.maybe_text());
        if (kept != std::string_view(definition)) stale.push_back(name);
    }
    if (stale.empty()) return {};
    ZPOS_LET(auto tx, db::Transaction::begin(db));
    for (const auto& [name, definition] : kPartyIndexes) {
        if (std::find(stale.begin(), stale.end(), name) == stale.end()) continue;
        ZPOS_TRY(db.exec(fmt::format("DROP INDEX IF EXISTS {}", name)));
        ZPOS_TRY(db.exec(definition));
    }
    return tx.commit();
}
// ---- end of the party indexes ----

// What the shop file gained after its first files were made. Each is made
// with a new file and, when missing, when a file is put into use, so a file
// made before them is served as fast as a new one. None changes what any
// query answers.
struct Addition {
    std::string name;
    std::string sql;
};

// Indexes of the lookups made at the counter on every scan and search, and
// on every batch's stock: the per-batch sums filter on the batch alone, which
// the ledger's item index cannot serve.
const Addition kLaterIndexes[] = {
    {"units_barcode", "CREATE INDEX units_barcode ON units(barcode)"},
    {"variants_sku", "CREATE INDEX variants_sku ON variants(sku)"},
    // A label's scale code part is compared without its leading zeros.
    {"items_scale", "CREATE INDEX items_scale ON items(ltrim(scale_code,'0')) WHERE scale_code<>''"},
    {"stock_moves_batch", "CREATE INDEX stock_moves_batch ON stock_moves(batch_id,outlet_id,qty)"},
    // Stock on hand of an item or variant, summed from the index alone: the
    // ledger's item index does not carry the quantity, so every sum read
    // each move's row, and a much-sold item got slower to quote and to buy.
    {"stock_moves_stock", "CREATE INDEX stock_moves_stock ON stock_moves(item_id,variant_id,outlet_id,qty)"},
    // Names beginning with a typed text in any ASCII case, as LIKE finds them.
    {"items_name_nocase", "CREATE INDEX items_name_nocase ON items(name COLLATE NOCASE) WHERE active=1"},
    // The till and the return screen find a bill by its number.
    {"bills_number", "CREATE INDEX bills_number ON bills(number)"},
    // Cancelling a bill reverses the stock moves it made itself, and a
    // return puts back only what its sale took out of stock.
    {"stock_moves_ref", "CREATE INDEX stock_moves_ref ON stock_moves(ref_id,kind)"},
    // The bills and payments holding an amount that is not a whole number
    // within 2^36 paise either way: normally none. While a day has none, a
    // sale can tell from these alone that the day's figures still fit 64
    // bits, without summing the day.
    {"bills_outsized",
     "CREATE INDEX bills_outsized ON bills(session_id) WHERE NOT(typeof(total)='integer' AND total BETWEEN "
     "-68719476736 AND 68719476736 AND typeof(taxable)='integer' AND taxable BETWEEN -68719476736 AND 68719476736 "
     "AND typeof(discount)='integer' AND discount BETWEEN -68719476736 AND 68719476736 AND typeof(cgst)='integer' "
     "AND cgst BETWEEN -68719476736 AND 68719476736 AND typeof(sgst)='integer' AND sgst BETWEEN -68719476736 AND "
     "68719476736 AND typeof(igst)='integer' AND igst BETWEEN -68719476736 AND 68719476736 AND "
     "typeof(cess)='integer' AND cess BETWEEN -68719476736 AND 68719476736)"},
    {"payments_outsized",
     "CREATE INDEX payments_outsized ON payments(bill_id) WHERE NOT(typeof(amount)='integer' AND amount BETWEEN "
     "-68719476736 AND 68719476736 AND typeof(mode)='text')"},
    // The few cancelled bills, found by every posting run without reading
    // the final ones; and a period's final bills for the Tally export.
    {"bills_status_date", "CREATE INDEX bills_status_date ON bills(status,date)"},
    // A period's receipts, supplier payments, cash moves and closed days,
    // read by the Tally export without reading the rest of the history.
    {"customer_txns_kind_date", "CREATE INDEX customer_txns_kind_date ON customer_txns(kind,date)"},
    {"supplier_txns_kind_date", "CREATE INDEX supplier_txns_kind_date ON supplier_txns(kind,date)"},
    {"cash_moves_date", "CREATE INDEX cash_moves_date ON cash_moves(date)"},
    {"sessions_status_date", "CREATE INDEX sessions_status_date ON sessions(status,date)"},
    // The bills a Books voucher holds, counted when one of them is
    // cancelled; the primary key serves the lookup by document.
    {"postings_voucher", "CREATE INDEX postings_voucher ON postings(target,voucher_id)"},
    // The sales summary of a period (reports/sales.cpp), where a daily total
    // below is unknown, sums each bill's money from these two alone, never
    // reading the bills' rows: one holds
    // every final sale, the other every return and cancelled bill, so each
    // bill is in one of them. Each carries the columns the summary reads,
    // status and kind too, without which SQLite would read each row to
    // check what the index's condition already says; the id after the date
    // gives a day's bills in the order of their ids.
    {"bills_sale_sums",
     "CREATE INDEX bills_sale_sums ON bills(date,id,outlet_id,gross,discount,taxable,cgst,sgst,igst,cess,"
     "round_off,total,cost,status,kind) WHERE status='final' AND kind='sale'"},
    {"bills_other_sums",
     "CREATE INDEX bills_other_sums ON bills(date,id,outlet_id,status,kind,gross,discount,taxable,cgst,sgst,igst,"
     "cess,round_off,total,cost) WHERE kind='return' OR status='cancelled'"},
    // The summary's payments with their mode and amount, read in bill order
    // from the index alone. The id keeps one bill's payments in the order
    // they were made, as payments_bill gives them, for any read that takes
    // them from here instead.
    {"payments_bill_mode", "CREATE INDEX payments_bill_mode ON payments(bill_id,id,mode,amount)"},
    // The few bills that are not final (cancelled ones), by date: the daily
    // sales totals below count every bill, and the summary takes these back
    // out of them.
    {"bills_not_final", "CREATE INDEX bills_not_final ON bills(date,outlet_id) WHERE status<>'final'"},
};

// The search texts: per item one text holding its own searched texts and
// those of all its variants (active or not), split into trigrams by SQLite's
// FTS5 and folded to one case, so a search finds the few items holding a
// text without reading the whole catalogue. The rows are keyed by item id
// and rebuilt by the triggers whenever an item or a variant is added,
// changed in a searched text or removed. The index only proposes items; the
// search's own LIKE conditions decide.
//   item_texts(rowid = items.id, texts = name code barcode category brand
//              and each variant's barcode sku size colour, blank-separated)
// A NUL byte ends what the tokenizer reads, as it ends what LIKE reads of
// one text; in the joined text it becomes a blank, so that one text's NUL
// cannot hide the texts after it.
constexpr std::string_view kItemTextsOf =
    "replace(i.name||' '||i.code||' '||i.barcode||' '||i.category||' '||i.brand||' '||"
    "COALESCE((SELECT group_concat(v.barcode||' '||v.sku||' '||v.size||' '||v.colour,' ') "
    "FROM variants v WHERE v.item_id=i.id),''),char(0),' ')";

// The statements that make item `id`'s row of item_texts afresh (no row
// when the item is gone), when `condition` holds.
std::string rebuild_item_texts(std::string_view id, std::string_view condition = "1") {
    return fmt::format(
        "DELETE FROM item_texts WHERE rowid={0} AND {2}; "
        "INSERT INTO item_texts(rowid,texts) SELECT i.id,{1} FROM items i WHERE i.id={0} AND {2};",
        id, kItemTextsOf, condition);
}

const std::vector<Addition>& search_texts() {
    static const std::vector<Addition> all = [] {
        auto trigger = [](std::string_view name, std::string_view event, std::string_view body) {
            return Addition{std::string(name),
                            fmt::format("CREATE TRIGGER {} AFTER {} BEGIN {} END", name, event, body)};
        };
        return std::vector<Addition>{
            {"item_texts", "CREATE VIRTUAL TABLE item_texts USING fts5(texts,tokenize='trigram')"},
            trigger("item_texts_item_insert", "INSERT ON items", rebuild_item_texts("new.id")),
            trigger("item_texts_item_update", "UPDATE OF id,name,code,barcode,category,brand ON items",
                    "DELETE FROM item_texts WHERE rowid=old.id; " + rebuild_item_texts("new.id")),
            trigger("item_texts_item_delete", "DELETE ON items", "DELETE FROM item_texts WHERE rowid=old.id;"),
            trigger("item_texts_variant_insert", "INSERT ON variants", rebuild_item_texts("new.item_id")),
            trigger("item_texts_variant_update", "UPDATE OF item_id,barcode,sku,size,colour ON variants",
                    rebuild_item_texts("new.item_id") + rebuild_item_texts("old.item_id", "old.item_id<>new.item_id")),
            trigger("item_texts_variant_delete", "DELETE ON variants", rebuild_item_texts("old.item_id")),
        };
    }();
    return all;
}

// Fills the search texts of a file that had items before it had them.
std::string fill_search_texts() {
    return fmt::format("INSERT INTO item_texts(rowid,texts) SELECT i.id,{} FROM items i", kItemTextsOf);
}

// Running totals: each account's balance and each stock's quantity on hand
// kept by triggers in the transaction of every row change, as an index is,
// so the counter reads one row where it summed a ledger that grows with
// every sale. A total is kept as the sum of its ledger's positive amounts
// (`up`) and that of its negative ones (`down`): while both fit 64 bits,
// every order of adding the amounts stays between them, so any SUM over the
// ledger answers up+down without overflow. A change that would take either
// past 64 bits, or an amount that is not a whole number, leaves the total
// unknown (both NULL) for good, and its readers then sum the ledger as
// before, refusals and all. Writing never fails for a total.
//   customer_balances(customer_id, up, down)   of customer_txns.amount
//   supplier_balances(supplier_id, up, down)   of supplier_txns.amount
//   stock_levels(item_id, variant_id, outlet_id, up, down)   of stock_moves.qty
struct Totals {
    std::string_view table;   // the totals
    std::string_view ledger;  // the rows summed
    std::string_view keys;    // the key columns, comma-separated, named alike in both
    std::string_view amount;  // the ledger's summed column
};

constexpr Totals kTotals[] = {
    {"customer_balances", "customer_txns", "customer_id", "amount"},
    {"supplier_balances", "supplier_txns", "supplier_id", "amount"},
    {"stock_levels", "stock_moves", "item_id,variant_id,outlet_id", "qty"},
};

std::vector<std::string> split_keys(std::string_view keys) {
    std::vector<std::string> out;
    for (std::size_t at = 0;;) {
        const auto comma = keys.find(',', at);
        out.emplace_back(keys.substr(at, comma == std::string_view::npos ? keys.npos : comma - at));
        if (comma == std::string_view::npos) return out;
        at = comma + 1;
    }
}

// `row`'s key columns, joined with `glue`, as "{row}.{key}" or, when
// `compared`, as "{key}={row}.{key}".
std::string keys_of(const Totals& t, std::string_view row, bool compared, std::string_view glue) {
    std::string out;
    for (const auto& key : split_keys(t.keys)) {
        if (!out.empty()) out += glue;
        out += compared ? fmt::format("{0}={1}.{0}", key, row) : fmt::format("{}.{}", row, key);
    }
    return out;
}

// The assignments adding (sign "+") or taking away (sign "-") `value` to or
// from the pair of sums `up` and `down`, leaving both unknown when the
// value is not a whole number or the sum would leave 64 bits. `extra` is
// one more condition that makes them unknown ("" for none).
std::string change_sums(std::string_view up, std::string_view down, std::string_view value, char sign,
                        std::string_view extra = "") {
    // Taking away an amount added before cannot leave the range; adding one
    // leaves it when the side it joins has less room than it needs.
    const std::string unknown =
        sign == '+' ? fmt::format(
                          "({1} IS NULL OR typeof({0})<>'integer' OR ({0}>0 AND {1}>9223372036854775807-{0}) OR "
                          "({0}<0 AND {2}<(-9223372036854775807-1)-{0}){3})",
                          value, up, down, extra)
                    : fmt::format("({1} IS NULL OR typeof({0})<>'integer'{2})", value, up, extra);
    return fmt::format(
        "{0}=CASE WHEN {2} THEN NULL WHEN {3}>0 THEN {0}{4}{3} ELSE {0} END,"
        "{1}=CASE WHEN {2} THEN NULL WHEN {3}<0 THEN {1}{4}{3} ELSE {1} END",
        up, down, unknown, value, sign);
}

// The statements adding (sign "+") or taking away (sign "-") the amount of
// ledger row `row` (new or old) to or from its total.
std::string change_total(const Totals& t, std::string_view row, char sign) {
    return fmt::format(
        "INSERT INTO {0}({1},up,down) VALUES({2},0,0) ON CONFLICT DO NOTHING; "
        "UPDATE {0} SET {3} WHERE {4};",
        t.table, t.keys, keys_of(t, row, false, ","),
        change_sums("up", "down", fmt::format("{}.{}", row, t.amount), sign), keys_of(t, row, true, " AND "));
}

const std::vector<Addition>& running_totals() {
    static const std::vector<Addition> all = [] {
        std::vector<Addition> out;
        for (const auto& t : kTotals) {
            out.push_back({std::string(t.table),
                           fmt::format("CREATE TABLE {}({}, up INTEGER, down INTEGER, PRIMARY KEY({})) WITHOUT ROWID",
                                       t.table, t.keys, t.keys)});
            auto trigger = [&](std::string_view event, std::string_view when, std::string body) {
                const std::string name = fmt::format("{}_{}", t.table, when);
                out.push_back(
                    {name, fmt::format("CREATE TRIGGER {} AFTER {} ON {} BEGIN {} END", name, event, t.ledger, body)});
            };
            trigger("INSERT", "insert", change_total(t, "new", '+'));
            trigger(fmt::format("UPDATE OF {},{}", t.keys, t.amount), "update",
                    change_total(t, "old", '-') + " " + change_total(t, "new", '+'));
            trigger("DELETE", "delete", change_total(t, "old", '-'));
        }
        return out;
    }();
    return all;
}

// The condition on a group under which the exact sums of the positive and
// of the negative values of `value` cannot overflow: all are whole numbers
// and each sum, judged first in floating point, is within 64 bits with room
// to spare.
std::string plainly_summable(std::string_view value) {
    return fmt::format("SUM(typeof({0})<>'integer')=0 AND total(max({0},0))<9.0e18 AND total(min({0},0))>-9.0e18",
                       value);
}

// Fills the totals of a file that had ledger rows before it had them: the
// exact sums where the positive and the negative amounts of a key are
// plainly summable, unknown elsewhere.
std::vector<std::string> fill_running_totals() {
    std::vector<std::string> out;
    for (const auto& t : kTotals) {
        out.push_back(fmt::format(
            "INSERT INTO {0}({1},up,down) SELECT {1},SUM(max({3},0)),SUM(min({3},0)) FROM {2} WHERE ({1}) IN "
            "(SELECT {1} FROM {2} GROUP BY {1} HAVING {4}) GROUP BY {1}",
            t.table, t.keys, t.ledger, t.amount, plainly_summable(t.amount)));
        out.push_back(fmt::format("INSERT OR IGNORE INTO {0}({1},up,down) SELECT {1},NULL,NULL FROM {2} GROUP BY {1}",
                                  t.table, t.keys, t.ledger));
    }
    return out;
}

// Daily sales totals: per outlet, day and kind of bill, how many bills
// there are and the positive and negative sums of each money column the
// sales summary reads, and per mode the payments of those bills, kept by
// triggers as the running totals above are and with the same rule for
// what is unknown (NULL). They count every bill whatever its status, so a
// cancellation, which changes only the status, changes nothing here: the
// summary takes the few bills that are not final back out by reading them
// (bills_not_final). A year's summary then reads a few thousand rows where
// it read every bill and payment of the year.
//   sales_days(outlet_id, date, kind, bills, {column}_up, {column}_down...)
//       of each bill, keyed by its date, outlet and kind
//   sales_day_modes(outlet_id, date, kind, mode, payments, up, down)
//       of payments.amount, keyed by its bill's date, outlet and kind
// The date leads each key, so a period's summary reads only its own days.
// A payment's key is its bill's, so a bill whose key changes, which no save
// does, or that comes or goes while payments name it, leaves the totals of
// those payments' modes unknown.

// The row values naming the key of bill row `row` in sales_days.
std::string day_key(std::string_view row) { return fmt::format("{0}.outlet_id,{0}.date,{0}.kind", row); }

// The statements adding (sign "+") or taking away (sign "-") bill row
// `row` to or from its day.
std::string change_sales_day(std::string_view row, char sign) {
    std::string columns;
    std::string zeros;
    std::string sums;
    for (const auto column : kDailySummedColumns) {
        columns += fmt::format(",{0}_up,{0}_down", column);
        zeros += ",0,0";
        sums += "," + change_sums(fmt::format("{}_up", column), fmt::format("{}_down", column),
                                  fmt::format("{}.{}", row, column), sign);
    }
    return fmt::format(
        "INSERT INTO sales_days(outlet_id,date,kind,bills{1}) VALUES({3},0{2}) ON CONFLICT DO NOTHING; "
        "UPDATE sales_days SET bills=bills{4}1{5} WHERE outlet_id={0}.outlet_id AND date={0}.date AND kind={0}.kind;",
        row, columns, zeros, day_key(row), sign, sums);
}

// The statements adding (sign "+") or taking away (sign "-") payment row
// `row` to or from its bill's day, under its mode. A mode that is not text
// leaves the total unknown; a bill named by anything but a whole number
// names no bill here but stands among the bills' ids for a reader of the
// payments, so it leaves every mode total unknown.
std::string change_sales_day_mode(std::string_view row, char sign) {
    const std::string bill = fmt::format("(SELECT {{0}} FROM bills WHERE id={}.bill_id)", row);
    return fmt::format(
        "UPDATE sales_day_modes SET up=NULL,down=NULL WHERE typeof({0}.bill_id)<>'integer'; "
        "INSERT INTO sales_day_modes(outlet_id,date,kind,mode,payments,up,down) "
        "SELECT outlet_id,date,kind,{0}.mode,0,0,0 FROM bills WHERE id={0}.bill_id ON CONFLICT DO NOTHING; "
        "UPDATE sales_day_modes SET payments=payments{1}1,{2} WHERE mode={0}.mode AND outlet_id={3} AND date={4} "
        "AND kind={5};",
        row, sign,
        change_sums("up", "down", fmt::format("{}.amount", row), sign, fmt::format(" OR typeof({}.mode)<>'text'", row)),
        fmt::format(fmt::runtime(bill), "outlet_id"), fmt::format(fmt::runtime(bill), "date"),
        fmt::format(fmt::runtime(bill), "kind"));
}

// The statement leaving unknown the mode totals of the payments naming bill
// row `row`, at the bill's day.
std::string unknown_payments_of(std::string_view row) {
    return fmt::format(
        "INSERT INTO sales_day_modes(outlet_id,date,kind,mode,payments,up,down) "
        "SELECT {1},mode,0,NULL,NULL FROM payments WHERE bill_id={0}.id "
        "ON CONFLICT DO UPDATE SET up=NULL,down=NULL;",
        row, day_key(row));
}

const std::vector<Addition>& sales_days() {
    static const std::vector<Addition> all = [] {
        std::string columns;
        for (const auto column : kDailySummedColumns)
            columns += fmt::format(", {0}_up INTEGER, {0}_down INTEGER", column);
        auto trigger = [](std::string name, std::string_view event, std::string body) {
            return Addition{name, fmt::format("CREATE TRIGGER {} AFTER {} BEGIN {} END", name, event, body)};
        };
        std::string key_changed =
            "old.id IS NOT new.id OR old.outlet_id IS NOT new.outlet_id OR old.date IS NOT "
            "new.date OR old.kind IS NOT new.kind";
        // A bill's id can also be set under the names SQLite gives every
        // rowid, and a trigger fires only for the names written.
        std::string moved_columns = "id,rowid,_rowid_,oid,outlet_id,date,kind";
        std::string summed_columns = "outlet_id,date,kind";
        for (const auto column : kDailySummedColumns) summed_columns += fmt::format(",{}", column);
        return std::vector<Addition>{
            {"sales_days",
             fmt::format("CREATE TABLE sales_days(outlet_id INTEGER, date TEXT, kind TEXT, bills INTEGER{}, "
                         "PRIMARY KEY(date,outlet_id,kind)) WITHOUT ROWID",
                         columns)},
            {"sales_day_modes",
             "CREATE TABLE sales_day_modes(outlet_id INTEGER, date TEXT, kind TEXT, mode TEXT, payments INTEGER, "
             "up INTEGER, down INTEGER, PRIMARY KEY(date,outlet_id,kind,mode)) WITHOUT ROWID"},
            trigger("sales_days_insert", "INSERT ON bills", change_sales_day("new", '+') + unknown_payments_of("new")),
            trigger("sales_days_update", fmt::format("UPDATE OF {} ON bills", summed_columns),
                    change_sales_day("old", '-') + " " + change_sales_day("new", '+')),
            trigger("sales_days_delete", "DELETE ON bills", change_sales_day("old", '-') + unknown_payments_of("old")),
            trigger("sales_day_modes_bill_moved",
                    fmt::format("UPDATE OF {} ON bills WHEN {}", moved_columns, key_changed),
                    unknown_payments_of("old") + " " + unknown_payments_of("new")),
            trigger("sales_day_modes_insert", "INSERT ON payments", change_sales_day_mode("new", '+')),
            trigger("sales_day_modes_update", "UPDATE OF bill_id,mode,amount ON payments",
                    change_sales_day_mode("old", '-') + " " + change_sales_day_mode("new", '+')),
            trigger("sales_day_modes_delete", "DELETE ON payments", change_sales_day_mode("old", '-')),
        };
    }();
    return all;
}

// Fills the daily totals of a file that had bills before it had them, as
// the running totals are filled: exact where every sum of a key's amounts
// is plainly within 64 bits, unknown elsewhere.
std::vector<std::string> fill_sales_days() {
    std::string sums;
    std::string safe;
    std::string columns;
    std::string nulls;
    for (const auto column : kDailySummedColumns) {
        columns += fmt::format(",{0}_up,{0}_down", column);
        sums += fmt::format(",SUM(max({0},0)),SUM(min({0},0))", column);
        safe += " AND " + plainly_summable(column);
        nulls += ",NULL,NULL";
    }
    return {
        fmt::format("INSERT INTO sales_days(outlet_id,date,kind,bills{0}) SELECT outlet_id,date,kind,COUNT(*){1} "
                    "FROM bills WHERE (outlet_id,date,kind) IN (SELECT outlet_id,date,kind FROM bills "
                    "GROUP BY 1,2,3 HAVING 1{2}) GROUP BY 1,2,3",
                    columns, sums, safe),
        fmt::format("INSERT OR IGNORE INTO sales_days(outlet_id,date,kind,bills{0}) "
                    "SELECT outlet_id,date,kind,COUNT(*){1} FROM bills GROUP BY 1,2,3",
                    columns, nulls),
        fmt::format("INSERT INTO sales_day_modes(outlet_id,date,kind,mode,payments,up,down) "
                    "SELECT b.outlet_id,b.date,b.kind,p.mode,COUNT(*),SUM(max(p.amount,0)),SUM(min(p.amount,0)) "
                    "FROM payments p JOIN bills b ON b.id=p.bill_id WHERE (b.outlet_id,b.date,b.kind,p.mode) IN "
                    "(SELECT b.outlet_id,b.date,b.kind,p.mode FROM payments p JOIN bills b ON b.id=p.bill_id "
                    "GROUP BY 1,2,3,4 HAVING {} AND SUM(typeof(p.mode)<>'text')=0) GROUP BY 1,2,3,4",
                    plainly_summable("p.amount")),
        "INSERT OR IGNORE INTO sales_day_modes(outlet_id,date,kind,mode,payments,up,down) "
        "SELECT b.outlet_id,b.date,b.kind,p.mode,COUNT(*),NULL,NULL FROM payments p JOIN bills b ON b.id=p.bill_id "
        "GROUP BY 1,2,3,4",
        "UPDATE sales_day_modes SET up=NULL,down=NULL WHERE EXISTS(SELECT 1 FROM payments WHERE "
        "typeof(bill_id)<>'integer')",
    };
}

constexpr const char* kNotAShopFile = "this file is not an ZAVRELO POS shop file, or was made by a different version";

// The stored version text, read as a signed 64-bit decimal: an optional
// sign, then digits only.
bool is_version_one(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        if (value > (INT64_MAX - (c - '0')) / 10) return false;  // out of range: not an integer
        value = value * 10 + (c - '0');
    }
    return !negative && value == kSchemaVersion;
}

Result<bool> in_schema(db::Connection& db, std::string_view name) {
    ZPOS_LET(auto st, db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name=?1"));
    st.bind(1, name);
    ZPOS_LET(auto count, st.one_int64());
    return count > 0;
}

template <typename Additions>
Result<bool> all_in_schema(db::Connection& db, const Additions& additions) {
    for (const auto& a : additions) {
        ZPOS_LET(bool there, in_schema(db, a.name));
        if (!there) return false;
    }
    return true;
}

// Makes a group of additions that must be whole or not at all: with any
// part of it missing, rows may have changed unseen, so all its parts are
// made afresh and filled from the rows they cover.
Result<void> remake_if_partial(db::Connection& db, const std::vector<Addition>& parts,
                               const std::vector<std::string>& fills) {
    ZPOS_LET(bool whole, all_in_schema(db, parts));
    if (whole) return {};
    for (const auto& part : parts) {
        const bool trigger = part.sql.starts_with("CREATE TRIGGER");
        ZPOS_TRY(db.exec(fmt::format("DROP {} IF EXISTS {}", trigger ? "TRIGGER" : "TABLE", part.name)));
    }
    for (const auto& part : parts) ZPOS_TRY(db.exec(part.sql));
    for (const auto& fill : fills) ZPOS_TRY(db.exec(fill));
    return {};
}

// Makes what a file lacks of the later additions: each missing index, and
// the search texts, the running totals and the daily sales totals each
// whole.
Result<void> add_missing(db::Connection& db) {
    for (const auto& index : kLaterIndexes) {
        ZPOS_LET(bool there, in_schema(db, index.name));
        if (!there) ZPOS_TRY(db.exec(index.sql));
    }
    ZPOS_TRY(remake_if_partial(db, search_texts(), {fill_search_texts()}));
    ZPOS_TRY(remake_if_partial(db, running_totals(), fill_running_totals()));
    return remake_if_partial(db, sales_days(), fill_sales_days());
}

}  // namespace

Result<Shop> open_shop_file(const std::string& path) {
    ZPOS_LET(auto db, db::Connection::open(path, false));
    Shop shop{std::move(db), std::nullopt};
    ZPOS_TRY(set_connection_options(shop.db));
    ZPOS_LET(auto st, shop.db.prepare("SELECT value FROM meta WHERE key='schema_version'"));
    ZPOS_LET(bool row, st.step());
    if (!row) return fail(kNotAShopFile);
    Result<std::string> version = st.text(0);
    if (!version) return std::unexpected(version.error());
    if (!is_version_one(*version)) return fail(kNotAShopFile);
    return shop;
}

Result<void> start_using(Shop& shop) {
    ZPOS_TRY(set_wal(shop.db));
    ZPOS_TRY(bring_party_indexes_up_to_date(shop.db));
    // A file that has everything is only read here.
    ZPOS_LET(bool indexed, all_in_schema(shop.db, kLaterIndexes));
    ZPOS_LET(bool searchable, all_in_schema(shop.db, search_texts()));
    ZPOS_LET(bool totalled, all_in_schema(shop.db, running_totals()));
    ZPOS_LET(bool days, all_in_schema(shop.db, sales_days()));
    if (indexed && searchable && totalled && days) return {};
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    ZPOS_TRY(add_missing(shop.db));
    return tx.commit();
}

PosError cannot_make_shop_file() { return PosError(sql::cannot_open_error()); }

Result<void> create_schema(db::Connection& db) {
    ZPOS_TRY(db.exec(kSchema));
    ZPOS_TRY(create_party_indexes(db));
    for (const auto& index : kLaterIndexes) ZPOS_TRY(db.exec(index.sql));
    for (const auto& part : search_texts()) ZPOS_TRY(db.exec(part.sql));
    for (const auto& part : running_totals()) ZPOS_TRY(db.exec(part.sql));
    for (const auto& part : sales_days()) ZPOS_TRY(db.exec(part.sql));
    return {};
}

Result<void> set_connection_options(db::Connection& db) {
    return db.exec(
        "PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000; PRAGMA cache_size=-65536; PRAGMA recursive_triggers=ON;");
}

Result<void> set_wal(db::Connection& db) {
    ZPOS_LET(auto st, db.prepare("PRAGMA journal_mode=WAL"));
    ZPOS_LET(auto mode, st.one_text());
    if (ascii_lower(mode) != "wal") return db_fail(fmt::format("could not switch the journal to WAL (it is {})", mode));
    return {};
}

Result<void> execute_with_path(db::Connection& db, std::string_view sql, std::string_view text) {
    ZPOS_LET(auto st, db.prepare(sql));
    if (int n = st.parameter_count(); n != 1)
        return db_fail(fmt::format("wrong number of parameters: the statement takes {}, 1 was given", n));
    st.bind(1, text);
    return st.run();
}

Result<void> backup(Shop& shop, std::string_view destination) {
    // A copy of the shop file holds every bill, customer and PIN hash.
    ZPOS_TRY(require_role(shop, Action::Reports));
    // The file system reads a name only up to a NUL byte: the copy would be
    // written under another name than the one asked for.
    if (destination.find('\0') != std::string_view::npos) return fail("file name contained an unexpected NUL byte");
    std::string path(destination);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return fail("the backup file already exists");
    // SQLite reads an empty name as a temporary database, ":memory:" as one
    // in memory and a "file:" name as a URI whose options may keep the copy
    // in memory too: each would answer success with no copy on disk.
    if (destination.empty() || destination == ":memory:" || destination.starts_with("file:"))
        return fail("the backup needs the path of a new file");
    // The copy can fail after its file is made (SQLite cannot always make
    // its journal beside it), and an empty file left there would refuse
    // every retry as taken. So the file is made here, exclusively, and
    // removed again if the copy fails: this call provably made it, and
    // anything that appeared since the test above is left alone. VACUUM INTO
    // writes into an empty file as into a new one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) return fail("the backup file already exists");
    // The path goes in as a bound value, never as SQL text, so no quote or
    // other character in it can change the statement. When the file could
    // not be made at all (no such folder, no right to write there), SQLite
    // fails the same way and its answer says why.
    if (fd < 0) return execute_with_path(shop.db, "VACUUM INTO ?1", destination);
    struct stat made;
    const bool known = ::fstat(fd, &made) == 0;
    ::close(fd);
    auto copied = execute_with_path(shop.db, "VACUUM INTO ?1", destination);
    struct stat now;
    if (!copied && known && ::lstat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
        ::unlink(path.c_str());
    return copied;
}

}  // namespace zpos
