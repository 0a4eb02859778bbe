/*
 * Checks a new shop file's schema by building it in memory and asking SQLite what it holds, what
 * it refuses and which defaults it fills in. Every test makes its own shop through schema_shop, so
 * no row or user passes from one test to the next. Two of the tests compare the catalogue and one
 * table's columns with exact lists, so a change of name, or of column order in that table, must be
 * made here too. The others run statements against the constraints and triggers and read the
 * result back.
 */
#include "shop/shop.h"

#include "shop/audit.h"
#include "shop/shop_file.h"

#include <set>

#include <gtest/gtest.h>

namespace zpos {
namespace {

// The connection options go first: SQLite leaves foreign keys unenforced unless a connection asks
// for them, and that cannot be switched inside a transaction. The steps are checked with EXPECT
// because the ASSERT macros return without a value and do not compile in a function that returns a
// Shop. The shop starts without a user, so audit rows written through it carry the name "system".
Shop schema_shop() {
    auto db = db::Connection::open_memory();
    EXPECT_TRUE(db);
    EXPECT_TRUE(set_connection_options(*db));
    EXPECT_TRUE(create_schema(*db));
    return Shop{std::move(*db), std::nullopt};
}

// Takes the names from SQLite's own catalogue, where type is "table", "index" or "trigger". The
// set drops the catalogue's order, so callers compare names only, not the order of creation.
std::set<std::string> names_of(Shop& shop, const char* type) {
    std::set<std::string> out;
    // Names starting with "sqlite_" are reserved for SQLite itself, such as the automatic indexes
    // behind UNIQUE constraints. Leaving them out keeps the expected lists to names the schema
    // chooses, plus the tables a virtual table brings with it.
    auto st = shop.db.prepare("SELECT name FROM sqlite_master WHERE type=?1 AND name NOT LIKE 'sqlite_%'");
    st->bind(1, type);
    while (st->step().value()) out.insert(st->text(0).value());
    return out;
}

// The sets must be equal, so an extra name fails as surely as a missing one. A virtual table and
// the tables SQLite keeps behind it are all listed with type "table", which is why the item_texts
// names stand among the ordinary ones.
TEST(Schema, HasTheTablesIndexesAndTriggers) {
    Shop shop = schema_shop();
    EXPECT_EQ(names_of(shop, "table"),
              (std::set<std::string>{"meta", "outlets", "users", "items", "variants", "units", "batches", "price_lists",
                                     "price_list_items", "stock_moves", "customers", "customer_txns", "suppliers",
                                     "supplier_txns", "sessions", "cash_moves", "held_bills", "bills", "bill_lines",
                                     "payments", "store_credits", "purchases", "purchase_lines", "transfers",
                                     "postings", "audit_log",
                                     // The search texts and the tables SQLite keeps them in.
                                     "item_texts", "item_texts_config", "item_texts_content", "item_texts_data",
                                     "item_texts_docsize", "item_texts_idx",
                                     // The running totals of the accounts and the stock.
                                     "customer_balances", "supplier_balances", "stock_levels",
                                     // The daily sales totals.
                                     "sales_days", "sales_day_modes"}));
    // The automatic index of a UNIQUE or PRIMARY KEY constraint never shows up here, because
    // names_of filters it out. Such keys are tested by the inserts that must fail further down.
    EXPECT_EQ(names_of(shop, "index"), (std::set<std::string>{"items_name",
                                                              "items_barcode",
                                                              "variants_barcode",
                                                              "stock_moves_item",
                                                              "customers_phone",
                                                              "customers_name",
                                                              "bills_date",
                                                              "bill_lines_bill",
                                                              "bill_lines_original",
                                                              "payments_bill",
                                                              "store_credits_bill",
                                                              "customer_txns_customer",
                                                              "customer_txns_session",
                                                              "supplier_txns_supplier",
                                                              "supplier_txns_session",
                                                              "bills_session",
                                                              "bills_original",
                                                              "cash_moves_session",
                                                              "purchase_lines_purchase",
                                                              "purchases_date",
                                                              "sessions_counter",
                                                              "units_barcode",
                                                              "variants_sku",
                                                              "items_scale",
                                                              "stock_moves_batch",
                                                              "items_name_nocase",
                                                              "bills_number",
                                                              "stock_moves_stock",
                                                              "stock_moves_ref",
                                                              "bills_outsized",
                                                              "payments_outsized",
                                                              "bills_status_date",
                                                              "customer_txns_kind_date",
                                                              "supplier_txns_kind_date",
                                                              "cash_moves_date",
                                                              "sessions_status_date",
                                                              "postings_voucher",
                                                              "bills_sale_sums",
                                                              "bills_other_sums",
                                                              "payments_bill_mode",
                                                              "bills_not_final"}));
    // Each set of search texts and each running total needs an insert, an update and a delete
    // trigger; with one missing, the copy would drift from the rows it is taken from. The audit
    // log has two only, since adding rows to it stays allowed.
    EXPECT_EQ(
        names_of(shop, "trigger"),
        (std::set<std::string>{"audit_no_update",           "audit_no_delete",           "item_texts_item_insert",
                               "item_texts_item_update",    "item_texts_item_delete",    "item_texts_variant_insert",
                               "item_texts_variant_update", "item_texts_variant_delete", "customer_balances_insert",
                               "customer_balances_update",  "customer_balances_delete",  "supplier_balances_insert",
                               "supplier_balances_update",  "supplier_balances_delete",  "stock_levels_insert",
                               "stock_levels_update",       "stock_levels_delete",       "sales_days_insert",
                               "sales_days_update",         "sales_days_delete",         "sales_day_modes_bill_moved",
                               "sales_day_modes_insert",    "sales_day_modes_update",    "sales_day_modes_delete"}));
}

// Compares a vector, not a set, so two columns that change places fail the test even though every
// name is still there.
TEST(Schema, ColumnsOfATableInOrder) {
    Shop shop = schema_shop();
    std::vector<std::string> cols;
    // cid is the column's position in the table, counted from 0; without the ORDER BY the order of
    // the rows would not be guaranteed.
    auto st = shop.db.prepare("SELECT name FROM pragma_table_info('sessions') ORDER BY cid");
    while (st->step().value()) cols.push_back(st->text(0).value());
    EXPECT_EQ(cols, (std::vector<std::string>{"id", "outlet_id", "counter", "date", "opened_at", "opened_by",
                                              "opening_cash", "status", "closed_at", "closed_by", "expected_cash",
                                              "counted_cash", "denominations", "note"}));
}

TEST(Schema, AuditLogIsAppendOnly) {
    Shop shop = schema_shop();
    // The row has to exist before the loop: SQLite triggers run once per affected row, so on an
    // empty table the UPDATE and the DELETE would both succeed without running one.
    ASSERT_TRUE(write_audit(shop, "create", "shop", std::nullopt, "Corner Store"));
    for (const char* sql : {"UPDATE audit_log SET detail='x'", "DELETE FROM audit_log"}) {
        Result<void> r = shop.db.exec(sql);
        ASSERT_FALSE(r) << sql;
        EXPECT_EQ(r.error().text(), "database error: the audit log cannot be changed");
    }
    // Reads the row back after both refusals, to show that neither statement changed or removed
    // it: detail is still "Corner Store", not "x". Result columns count from 0, whereas bound
    // parameters count from 1.
    auto st = shop.db.prepare("SELECT user,action,entity,entity_id,detail FROM audit_log");
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->text(0).value(), "system");
    EXPECT_EQ(st->text(4).value(), "Corner Store");
    // An entry without an entity id is stored as NULL, not as 0 or as text.
    EXPECT_TRUE(st->is_null(3));
}

TEST(Schema, OutletCodesCollideAcrossCaseCustomerCodesDoNot) {
    Shop shop = schema_shop();
    ASSERT_TRUE(shop.db.exec("INSERT INTO outlets(code,name,bill_prefix,return_prefix) VALUES('M','Main','A','B')"));
    // The name and both prefixes differ from the first outlet's, so only the code, "m" against
    // "M", can collide.
    auto dup = shop.db.exec("INSERT INTO outlets(code,name,bill_prefix,return_prefix) VALUES('m','Other','C','D')");
    ASSERT_FALSE(dup);
    // The mapping replaces SQLite's constraint message with the wording passed in, which is the
    // text a user can understand.
    EXPECT_EQ(map_constraint_error(dup.error(), "an outlet with that code already exists").text(),
              "an outlet with that code already exists");
    ASSERT_TRUE(shop.db.exec("INSERT INTO customers(code,name) VALUES('c1','A')"));
    EXPECT_TRUE(shop.db.exec("INSERT INTO customers(code,name) VALUES('C1','B')"));
}

TEST(Schema, ChecksAndCompositeKeysHoldAndDefaultsFillIn) {
    Shop shop = schema_shop();
    // In a new database the first row of each table gets id 1, which is what the later inserts
    // refer to. Rows that are referred to come before the rows that name them. Columns left out
    // here are the ones whose defaults are read at the end of the test.
    ASSERT_TRUE(shop.db.exec(
        "INSERT INTO outlets(code,name,bill_prefix,return_prefix) VALUES('M','Main','S1/','R1/');"
        "INSERT INTO users(name,role,pin_salt,pin_hash) VALUES('asha','owner','s','h');"
        "INSERT INTO items(code,name) VALUES('x1','Soap');"
        "INSERT INTO price_lists(name) VALUES('wholesale');"
        "INSERT INTO variants(item_id,size,colour) VALUES(1,'M','red');"
        "INSERT INTO units(item_id,unit,factor) VALUES(1,'box',12000);"
        "INSERT INTO batches(item_id,batch_no) VALUES(1,'B1');"
        "INSERT INTO price_list_items(list_id,item_id,price) VALUES(1,1,100);"
        "INSERT INTO suppliers(code,name) VALUES('s1','A');"
        "INSERT INTO sessions(outlet_id,counter,date,opened_by,opening_cash) VALUES(1,'1','2024-04-01','asha',0);"
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,sgst,"
        "igst,cess,round_off,total) VALUES('sale',1,'1','S1/1','2024-25',1,'2024-04-01','asha','intra_state',0,0,0,0,"
        "0,0,0,0,0);"
        "INSERT INTO purchases(outlet_id,supplier_id,date,tax_mode,gross,discount,taxable,cgst,sgst,igst,cess,"
        "round_off,total,user) VALUES(1,1,'2024-04-01','no_tax',0,0,0,0,0,0,0,0,0,'asha');"
        "INSERT INTO postings(doc,doc_id,target,voucher_id) VALUES('bill',1,'books',-1);"));
    // Most of these repeat a key from the rows above or break a rule on allowed values. User
    // names, item codes and price list names collide whatever their case, while a role must match
    // exactly, so "Owner" is refused. The price list row gives variant_id 0 where the first row
    // left it out: they collide because the default is 0, whereas SQLite treats NULLs in a unique
    // key as distinct and would take both. A second posting of bill 1 to "books" is refused even
    // with another voucher, 7 instead of -1.
    const char* refused[] = {
        "INSERT INTO users(name,role,pin_salt,pin_hash) VALUES('ravi','Owner','s','h')",
        "INSERT INTO users(name,role,pin_salt,pin_hash) VALUES('ASHA','cashier','s','h')",
        "INSERT INTO items(code,name) VALUES('X1','Other')",
        "INSERT INTO price_lists(name) VALUES('Wholesale')",
        "INSERT INTO variants(item_id,size,colour) VALUES(1,'M','red')",
        "INSERT INTO units(item_id,unit,factor) VALUES(1,'box',6000)",
        "INSERT INTO batches(item_id,batch_no) VALUES(1,'B1')",
        "INSERT INTO price_list_items(list_id,item_id,variant_id,price) VALUES(1,1,0,90)",
        "INSERT INTO cash_moves(session_id,kind,amount,reason,date,user) VALUES(1,'payin',1,'x','2024-04-01','a')",
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,sgst,"
        "igst,cess,round_off,total) VALUES('Sale',1,'1','S1/2','2024-25',2,'2024-04-01','a','x',0,0,0,0,0,0,0,0,0)",
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,tax_mode,gross,discount,taxable,cgst,sgst,"
        "igst,cess,round_off,total) VALUES('sale',1,'2','S1/1','2024-25',1,'2024-04-01','a','x',0,0,0,0,0,0,0,0,0)",
        "INSERT INTO postings(doc,doc_id,target,voucher_id) VALUES('bill',1,'books',7)",
        "INSERT INTO meta(key,value) VALUES('k',NULL)",
    };
    for (const char* sql : refused) {
        Result<void> r = shop.db.exec(sql);
        ASSERT_FALSE(r) << sql;
        // 19 is the primary code shared by CHECK, UNIQUE, NOT NULL and foreign key failures, so a
        // misspelt column or table, which gives another code, cannot pass for a refusal.
        EXPECT_EQ(r.error().sqlite_code(), 19) << sql << ": " << r.error().text();  // SQLITE_CONSTRAINT
    }
    // Supplier codes are unique byte for byte only.
    EXPECT_TRUE(shop.db.exec("INSERT INTO suppliers(code,name) VALUES('S1','B')"));

    // The refused inserts left nothing behind, so each table queried below still holds the single
    // row from the setup and needs no WHERE.
    auto one = [&](const char* sql) { return shop.db.prepare(sql)->one_text().value(); };
    // In SQL, joining NULL with || makes the whole text NULL, so a match also proves that none of
    // these columns defaulted to NULL. Where NULL is the expected default, as for closed_at,
    // ifnull turns it into a visible word.
    EXPECT_EQ(one("SELECT status||'|'||session_id||'|'||cost||'|'||note FROM bills"), "final|0|0|");
    EXPECT_EQ(one("SELECT status||'|'||denominations||'|'||ifnull(closed_at,'null') FROM sessions"), "open||null");
    EXPECT_EQ(one("SELECT unit||'|'||price_includes_tax||'|'||active||'|'||tax_bp FROM items"), "pcs|1|1|0");
    EXPECT_EQ(one("SELECT kind||'|'||paid||'|'||paid_mode FROM purchases"), "purchase|0|");
    EXPECT_EQ(one("SELECT max_discount_bp||'|'||ifnull(outlet_id,'null')||'|'||active FROM users"), "0|null|1");
    EXPECT_EQ(one("SELECT typeof(price)||'|'||variant_id FROM price_list_items"), "integer|0");
    // The value depends on the clock, so only its length is checked: 10 for the date, 1 for the
    // space and 8 for the time.
    EXPECT_EQ(one("SELECT at FROM postings").size(), 19u);  // YYYY-MM-DD HH:MM:SS, local time
}

// The kind "pay_in" is an allowed one and the new shop has no session 5, so the missing parent row
// is the only reason to refuse. The exact text tells this apart from a failed CHECK, which shares
// the same primary code.
TEST(Schema, ForeignKeysAreEnforced) {
    Shop shop = schema_shop();
    Result<void> r = shop.db.exec(
        "INSERT INTO cash_moves(session_id,kind,amount,reason,date,user) VALUES(5,'pay_in',1,'x','2024-01-01','a')");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "database error: FOREIGN KEY constraint failed");
}

// With no user set the name falls back to "system", the same name the audit test finds in its row.
TEST(Helpers, UserName) {
    Shop shop = schema_shop();
    EXPECT_EQ(current_user_name(shop), "system");
    shop.user = User{3, "Asha", Role::Manager, 0, std::nullopt, true};
    EXPECT_EQ(current_user_name(shop), "Asha");
}

}  // namespace
}  // namespace zpos
