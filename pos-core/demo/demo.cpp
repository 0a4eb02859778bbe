/*
 * Builds a sample shop file by running a fixed table of steps through the shop's own save
 * functions, so that its bills, purchases and stock are saved the way real ones are. One DemoBuild
 * passes through every step, carrying the open shop and the ids that later steps need, so the
 * order matters: items come before prices and purchases, purchases before sales, and bill 6 before
 * its return. Quantities are in thousandths of a unit and money is in hundredths of a rupee. The
 * first step that fails ends the build with its error. Steps 6 to 21 run with the owner as the
 * shop's user, and the last one clears that user again.
 */
#include "demo/demo.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "billing/finalise.h"
#include "billing/held_bills.h"
#include "billing/quote.h"
#include "billing/returns.h"
#include "items/adjust.h"
#include "items/item.h"
#include "items/price_lists.h"
#include "parties/accounts.h"
#include "parties/parties.h"
#include "purchase/purchases.h"
#include "shop/counter_day.h"
#include "shop/create_shop.h"
#include "shop/outlets.h"
#include "shop/settings.h"
#include "shop/users.h"

namespace zpos {

namespace {

// The first outlet, the one create_shop makes.
constexpr std::int64_t kMainOutlet = 1;
// The day is opened at this counter, and the drafts, the return, the receipt and the pay-out all
// name it too.
constexpr std::string_view kCounter = "1";

// The PAN-shaped ids in the GSTINs of the shop, the wholesaler and the
// hotel; the other parties' stand where they are used.
constexpr std::string_view kShopPan = "ABCDE1234F";
constexpr std::string_view kWholesalePan = "FGHIJ1234K";
constexpr std::string_view kHotelPan = "SAVOR2345H";

// One item of the catalogue, and how it differs from the defaults every
// item starts from (none: it does not).
struct ItemRow {
    // Also the key of DemoBuild::items, so the price, purchase and sale tables must spell it
    // exactly the same.
    std::string_view code;
    std::string_view name;
    std::string_view category;
    std::string_view hsn;
    std::string_view unit;
    // In basis points: 500 is 5 %, 1800 is 18 %.
    std::int64_t tax_bp = 0;
    // For one base unit with the tax included, as catalogue_item sets it: 6200 for RICE5 is 62
    // rupees a kg.
    std::int64_t price = 0;
    // 0 in the rows of the loose goods, which carry no printed price.
    std::int64_t mrp = 0;
    // Empty for goods without one; the T-shirt's row is empty because its variants carry the
    // barcodes.
    std::string_view barcode;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*change)(Item&) = nullptr;
};

// The sizes and colours of the T-shirt and the box of soap come with the
// item; everything else about an item is one of these.
constexpr ItemRow kItems[] = {
    {"RICE5", "Sona Masoori Rice (loose)", "Grocery", "1006", "kg", 500, 6200, 0, "", [](Item& i) { i.loose = true; }},
    {"TOOR", "Toor Dal (loose)", "Grocery", "0713", "kg", 500, 14800, 0, "", [](Item& i) { i.loose = true; }},
    {"SUGAR", "Sugar (loose)", "Grocery", "1701", "kg", 500, 4600, 0, "", [](Item& i) { i.loose = true; }},
    {"OIL1L", "Sunflower Oil 1 L pouch", "Grocery", "1512", "pcs", 500, 15500, 16500, "8900000000011", nullptr},
    {"SOAP", "Bath Soap 100 g", "Personal care", "3401", "pcs", 1800, 3500, 3800, "8900000000028", nullptr},
    {"BISC", "Glucose Biscuits 200 g", "Snacks", "1905", "pcs", 500, 3000, 3000, "8900000000042", nullptr},
    {"TEA250", "Tea Powder 250 g", "Beverages", "0902", "pcs", 500, 14000, 15000, "8900000000059", nullptr},
    {"MILK", "Toned Milk 500 ml", "Dairy", "0401", "pcs", 0, 2700, 2700, "8900000000066",
     [](Item& i) { i.reorder_level = 10000; }},
    {"COLA", "Cola 750 ml", "Beverages", "2202", "pcs", 4000, 4000, 4000, "8900000000073",
     [](Item& i) { i.cess_bp = 1200; }},
    {"PARA", "Paracetamol 500 mg (strip of 10)", "Pharmacy", "3004", "strip", 500, 3000, 3000, "8900000000080",
     [](Item& i) { i.track_batches = true; }},
    {"AMOX", "Amoxicillin 500 mg (strip of 10)", "Pharmacy", "3004", "strip", 500, 9500, 9800, "8900000000097",
     [](Item& i) {
         // The purchase of the medicines gives a batch number and an expiry for this item and for
         // PARA.
         i.track_batches = true;
         // Bill 4 sells this item, which is why its draft carries an rx_ref.
         i.rx_required = true;
     }},
    {"TSH", "Cotton T-shirt", "Garments", "6109", "pcs", 500, 49900, 59900, "", nullptr},
    {"EARBT", "Bluetooth Earphones", "Electronics", "8518", "pcs", 1800, 129900, 199900, "8900000000202",
     [](Item& i) {
         i.reorder_level = 2000;
         i.warranty_months = 12;
     }},
    {"CHG20", "20 W Phone Charger", "Electronics", "8504", "pcs", 1800, 69900, 99900, "8900000000219",
     [](Item& i) {
         i.reorder_level = 2000;
         i.warranty_months = 6;
     }},
    {"BAG", "Carry Bag", "Others", "3923", "pcs", 1800, 500, 500, "",
     [](Item& i) {
         // Replaces the default level of 5000 that catalogue_item sets.
         i.reorder_level = 0;
         // No purchase in the build brings in bags, so this item has no stock bought for it.
         i.is_service = true;
     }},
};

// The T-shirt's sizes and colours, in the order it lists them; each sells
// under "89000000011" and its position in two digits.
constexpr std::array<std::array<std::string_view, 2>, 5> kShirtVariants = {{
    {"M", "Navy"},
    {"L", "Navy"},
    {"M", "White"},
    {"L", "White"},
    {"XL", "White"},
}};

// One item's price on the wholesale list, in the same unit as ItemRow::price.
struct ListPriceRow {
    std::string_view code;
    std::int64_t price = 0;
};
// Bill 5 buys exactly these three items, so each of its lines has a list price: rice at 5800, say,
// in place of the catalogue's 6200.
constexpr ListPriceRow kWholesalePrices[] = {{"RICE5", 5800}, {"SUGAR", 4400}, {"OIL1L", 14800}};

// One purchase line of an item itself, in its base unit unless named.
struct BuyRow {
    std::string_view code;
    std::int64_t qty = 0;
    std::int64_t rate = 0;
    // Empty means the base unit. A name here must be one of the item's alternative units, and qty
    // and rate then count that unit.
    std::string_view unit;
};

// SOAP is the one row with a named unit: 5000 at 30000 is five boxes at 300 rupees a box. Every
// item that the bills sell must be bought here or in the tables below, apart from the T-shirt,
// which is bought per variant.
constexpr BuyRow kWholesaleBuys[] = {
    {"RICE5", 100000, 5400, ""},  {"TOOR", 50000, 12500, ""},   {"SUGAR", 50000, 3900, ""},
    {"OIL1L", 40000, 13000, ""},  {"SOAP", 5000, 30000, "box"}, {"BISC", 60000, 2400, ""},
    {"TEA250", 20000, 11500, ""}, {"MILK", 30000, 2400, ""},    {"COLA", 24000, 2100, ""},
};
constexpr BuyRow kGadgetBuys[] = {{"EARBT", 10000, 85000, ""}, {"CHG20", 15000, 42000, ""}};

// One batch bought; its expiry month is that many years after today's.
struct BatchBuyRow {
    // The two PARA rows share a code but not a batch number or an expiry, which gives that item
    // two batches in stock, one expiring a year after the other.
    std::string_view code;
    std::string_view batch_no;
    int expiry_years = 0;
    std::int64_t mrp = 0;
    std::int64_t qty = 0;
    std::int64_t rate = 0;
};
constexpr BatchBuyRow kPharmaBuys[] = {
    {"PARA", "PB2401", 1, 3000, 30000, 1900},
    {"PARA", "PB2409", 2, 3000, 40000, 1950},
    {"AMOX", "AX118", 1, 9800, 20000, 6800},
};

// Bought per T-shirt variant.
constexpr std::int64_t kShirtQty = 6000;
// With five variants of six shirts each, the purchase has 30 shirts at 260 rupees.
constexpr std::int64_t kShirtRate = 26000;

// A line of a draft in its short form. It has no place for a variant, so the T-shirt's line in
// bill 3 is built by hand.
struct SaleLineRow {
    std::string_view code;
    std::int64_t qty = 0;
    // Given only for the earphones in bill 6; empty elsewhere.
    std::string_view serial;
};

// What the demo has built so far, and the ids one step hands to the next.
struct DemoBuild {
    std::string path;
    std::string today;
    NewShop form;
    // Empty until create_the_shop has run; the steps before it must not call s().
    std::optional<Shop> shop;
    // The second outlet's id, set by add_branch and used as the target of the stock transfer.
    std::int64_t branch = 0;
    std::map<std::string, std::int64_t, std::less<>> items;  // by code
    std::vector<std::int64_t> shirt_variants;                // as the T-shirt lists them
    // Must be set before add_customers, which gives this list to the hotel.
    std::int64_t wholesale_list = 0;
    // In the order add_suppliers lists them: 0 sells groceries, 1 medicines, 2 garments and
    // gadgets. The purchase steps pick by this position.
    std::array<std::int64_t, 3> suppliers{};
    // In the order add_customers lists them: bill 2 goes to 0, bill 5 to 1 and bill 6 to 2, so
    // reordering that list changes who buys what.
    std::array<std::int64_t, 3> customers{};
    // Kept as saved, because the return needs the id of the bill and of one of its lines.
    std::optional<Bill> bill6;

    Shop& s() { return *shop; }
    // The code must be one that add_items has already saved: the result of find is used without a
    // test for a missing entry.
    std::int64_t item_id(std::string_view code) const { return items.find(code)->second; }
};

// The expiry month a number of years after today's, from the text alone:
// "2026-12-27" and 1 give "2027-12". The date has passed the first
// purchase's check by then.
std::string expiry_after(std::string_view today, int years) {
    int year = 0;
    // Reads four characters at most. Text that does not start with a digit leaves the year at 0.
    std::from_chars(today.data(), today.data() + std::min<std::size_t>(4, today.size()), year);
    // Text too short to hold a month gives an empty one: "2026" and 1 would give "2027-".
    return fmt::format("{}-{}", year + years, today.size() >= 7 ? today.substr(5, 2) : std::string_view());
}

// The item must have been saved already, since the line refers to it by id. No batch, expiry or
// MRP is set here; the overload below fills those.
PurchaseLineIn purchase_line(const DemoBuild& b, const BuyRow& row) {
    PurchaseLineIn line;
    line.item_id = b.item_id(row.code);
    line.unit = row.unit;
    line.qty = row.qty;
    line.rate = row.rate;
    return line;
}

// The expiry is worked out from the build's own date, so the batches lie one or two years ahead
// whenever the demo is made.
PurchaseLineIn purchase_line(const DemoBuild& b, const BatchBuyRow& row) {
    PurchaseLineIn line;
    line.item_id = b.item_id(row.code);
    line.batch_no = row.batch_no;
    line.expiry = expiry_after(b.today, row.expiry_years);
    line.mrp = row.mrp;
    line.qty = row.qty;
    line.rate = row.rate;
    return line;
}

// Everything is bought into the main outlet on the build's date; the branch gets its goods by
// transfer afterwards. A paid amount of 0 goes with an empty mode.
Result<std::int64_t> buy(DemoBuild& b, std::int64_t supplier, std::string_view invoice, std::int64_t paid,
                         std::string_view paid_mode, std::vector<PurchaseLineIn> lines) {
    PurchaseInput in;
    in.outlet_id = kMainOutlet;
    in.supplier_id = supplier;
    in.supplier_invoice = invoice;
    in.date = b.today;
    in.lines = std::move(lines);
    in.paid = paid;
    in.paid_mode = paid_mode;
    return save_purchase(b.s(), in);
}

// Leaves the payments empty: sell adds them after quoting, while bill 4 and the held bill go on
// without any. An empty span of rows gives a draft with no lines, to which bill 3 adds its own.
Draft counter_draft(const DemoBuild& b, std::optional<std::int64_t> customer, std::span<const SaleLineRow> rows) {
    Draft d;
    d.outlet_id = kMainOutlet;
    d.counter = kCounter;
    d.date = b.today;
    d.customer_id = customer;
    for (const auto& row : rows) {
        DraftLine line;
        line.item_id = b.item_id(row.code);
        line.qty = row.qty;
        line.serial = row.serial;
        d.lines.push_back(std::move(line));
    }
    return d;
}

// The payments of a bill, worked out from its quoted total.
using PayFromTotal = std::vector<PaymentIn> (*)(std::int64_t total);

// Quotes the draft without payments, pays it from the quoted total as the
// customer would, and saves it.
Result<Bill> sell(DemoBuild& b, Draft draft, PayFromTotal pay) {
    // The total has to be known before the payments can be worked out. Only the payments change
    // between the quote and the save, so both work from the same lines and discounts.
    ZPOS_LET(auto priced, quote(b.s(), draft));
    draft.payments = pay(priced.total);
    return finalise_bill(b.s(), draft);
}

// --- the steps, in order ---

Result<void> assemble_shop(DemoBuild& b) {
    b.form = NewShop{.shop_name = "Demo Supermarket (sample data)",
                     .country = "IN",
                     .state_code = "29",
                     .tax_id = sample_gstin("29", kShopPan),
                     .address = "12 Sample Road, Jayanagar\nBengaluru 560041",
                     .phone = "080 0000 0000",
                     .owner_name = "Owner",
                     .owner_pin = std::string(kDemoOwnerPin),
                     .outlet_name = "Jayanagar"};
    return {};
}

// Nothing may be built over a file that holds anything: the path is free,
// or holds the empty file its caller has just made for the build.
Result<void> require_new_file(DemoBuild& b) {
    // lstat does not follow a symbolic link, so a link at the path is itself examined and refused,
    // even one that points to an empty file. A path that lstat cannot read passes here and is left
    // to the opening in the next step.
    struct stat info;
    if (::lstat(b.path.c_str(), &info) != 0) return {};
    if (S_ISREG(info.st_mode) && info.st_size == 0) return {};
    return fail("a shop file already exists at that location");
}

// Needs the form from the first step. From here on b.shop is set and s() may be used.
Result<void> create_the_shop(DemoBuild& b) {
    ZPOS_LET(auto db, db::Connection::open(b.path, true));
    ZPOS_LET(auto shop, create_shop(std::move(db), b.form));
    b.shop = std::move(shop);
    return {};
}

// The builder's one statement of its own, outside any transaction.
Result<void> mark_as_demo(DemoBuild& b) {
    // If the key is already there its value is set to '1', so the statement does not fail on a
    // duplicate.
    return b.s().db.exec("INSERT INTO meta(key,value) VALUES('demo','1') ON CONFLICT(key) DO UPDATE SET value='1'");
}

Result<void> act_as_owner(DemoBuild& b) {
    // Takes the active owner with the lowest id, which relies on create_shop having made one from
    // the form's owner name and PIN.
    ZPOS_LET(auto st, b.s().db.prepare("SELECT id FROM users WHERE role='owner' AND active=1 ORDER BY id LIMIT 1"));
    ZPOS_LET(auto owner_id, st.one_int64());
    ZPOS_LET(auto owner, get_user(b.s(), owner_id));
    // The later steps pass this same Shop to the save functions, so they act with the owner as
    // user until log_out.
    b.s().user = std::move(owner);
    return {};
}

Result<void> change_settings(DemoBuild& b) {
    // Loaded first and then saved whole, so the settings not named here keep the values the new
    // shop started with.
    ZPOS_LET(auto settings, load_settings(b.s()));
    settings.upi_vpa = "your-shop@upi";
    settings.upi_name = "Demo Supermarket";
    settings.receipt_footer = "Sample bill from the ZAVRELO POS demo.\nThank you, visit again!";
    settings.points_per_100 = 1;
    settings.point_value = 100;
    return save_settings(b.s(), settings);
}

Result<void> add_cashier(DemoBuild& b) {
    UserIn cashier;
    cashier.name = "Tavi";
    cashier.role = Role::Cashier;
    cashier.pin = kDemoCashierPin;
    // 5 %, in the same basis points as the 10 % off bill 3, which is sold while the owner is the
    // user.
    cashier.max_discount_bp = 500;
    cashier.active = true;
    ZPOS_TRY(save_user(b.s(), cashier));
    return {};
}

Result<void> add_branch(DemoBuild& b) {
    // The new outlet's id is kept for the transfer. Its bill and return prefixes are its own, so
    // its numbers can be told apart from each other.
    ZPOS_LET(b.branch, save_outlet(b.s(), Outlet{.id = 0,
                                                 .code = "B",
                                                 .name = "Koramangala",
                                                 .address = "5 Example Street, Koramangala\nBengaluru 560034",
                                                 .phone = "",
                                                 .gstin = "",
                                                 .state_code = "29",
                                                 .bill_prefix = "S2/",
                                                 .return_prefix = "R2/",
                                                 .active = true}));
    return {};
}

Item catalogue_item(const ItemRow& row) {
    Item it;
    it.code = row.code;
    it.name = row.name;
    it.category = row.category;
    it.hsn = row.hsn;
    it.unit = row.unit;
    it.tax_bp = row.tax_bp;
    it.price_includes_tax = true;
    it.price = row.price;
    it.mrp = row.mrp;
    it.barcode = row.barcode;
    // Every item starts from this level; MILK, EARBT, CHG20 and BAG replace it through their
    // change function.
    it.reorder_level = 5000;  // five units
    it.active = true;
    // The unit name must match the one in the SOAP row of kWholesaleBuys, which buys by the box.
    if (row.code == "SOAP") it.units.push_back(AltUnit{"box", 12000, 39600, "8900000000035"});
    if (row.code == "TSH") {
        for (std::size_t i = 0; i < kShirtVariants.size(); ++i) {
            Variant v;
            v.size = kShirtVariants[i][0];
            v.colour = kShirtVariants[i][1];
            // The position counts from 0, so the first variant gets "8900000001100" and the fifth
            // "8900000001104".
            v.barcode = fmt::format("89000000011{:02}", i);
            v.active = true;
            it.variants.push_back(std::move(v));
        }
    }
    // Runs last so that the row's differences win over the defaults above; called earlier, MILK's
    // level of 10000 would be overwritten with 5000.
    if (row.change) row.change(it);
    return it;
}

Result<void> add_items(DemoBuild& b) {
    for (const auto& row : kItems) {
        // The id goes into the map under the row's code; the steps that follow find their items
        // only through that map.
        ZPOS_LET(auto id, save_item(b.s(), catalogue_item(row)));
        b.items.emplace(std::string(row.code), id);
    }
    return {};
}

Result<void> add_price_list(DemoBuild& b) {
    // The list must exist before its prices are set, and the items too, since each price is stored
    // by list id and item id.
    ZPOS_LET(b.wholesale_list, save_price_list(b.s(), "Wholesale"));
    for (const auto& row : kWholesalePrices)
        ZPOS_TRY(set_list_price(b.s(), b.wholesale_list, b.item_id(row.code), std::nullopt, row.price));
    return {};
}

Supplier supplier(std::string_view name, std::string_view phone, std::string gstin) {
    Supplier v;
    v.name = name;
    v.phone = phone;
    v.gstin = std::move(gstin);
    v.active = true;
    return v;
}

Result<void> add_suppliers(DemoBuild& b) {
    const std::array<Supplier, 3> suppliers = {
        supplier("Sample Wholesale Traders", "080 0000 0001", sample_gstin("29", kWholesalePan)),
        supplier("Sample Pharma Distributors", "", sample_gstin("33", "LMNOP4321Q")),
        supplier("Sample Apparel & Gadgets", "", sample_gstin("27", "VWXYZ9876R")),
    };
    // Each id lands at the same index as its supplier above.
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        ZPOS_LET(b.suppliers[i], save_supplier(b.s(), suppliers[i]));
    }
    return {};
}

Result<void> buy_groceries_and_medicines(DemoBuild& b) {
    std::vector<PurchaseLineIn> groceries;
    for (const auto& row : kWholesaleBuys) groceries.push_back(purchase_line(b, row));
    // Pays only part of the purchase: the lines come to 2526400 at their rates, against 500000
    // paid by bank. The other two purchases are saved with nothing paid.
    ZPOS_TRY(buy(b, b.suppliers[0], "SWT/1001", 500000, "bank", std::move(groceries)));
    std::vector<PurchaseLineIn> medicines;
    for (const auto& row : kPharmaBuys) medicines.push_back(purchase_line(b, row));
    ZPOS_TRY(buy(b, b.suppliers[1], "SPD/552", 0, "", std::move(medicines)));
    return {};
}

// The variants' ids as the item lists them (by id), which is the order the
// purchase and bill 3 rely on.
Result<void> buy_garments_and_gadgets(DemoBuild& b) {
    // Read back from the shop because the variants' ids exist only once the item is saved.
    ZPOS_LET(auto shirt, item(b.s(), b.item_id("TSH")));
    std::vector<PurchaseLineIn> lines;
    for (const auto& v : shirt.variants) {
        b.shirt_variants.push_back(v.id);
        PurchaseLineIn line;
        line.item_id = shirt.id;
        line.variant_id = v.id;
        line.qty = kShirtQty;
        line.rate = kShirtRate;
        lines.push_back(std::move(line));
    }
    // The gadgets come from the same supplier, so they join the shirts on one invoice.
    for (const auto& row : kGadgetBuys) lines.push_back(purchase_line(b, row));
    ZPOS_TRY(buy(b, b.suppliers[2], "SAG/77", 0, "", std::move(lines)));
    return {};
}

Result<void> stock_the_branch(DemoBuild& b) {
    std::vector<StockLineIn> lines;
    // Moves part of what was just bought: 20 of the 100 kg of rice and 10 of the 40 pouches of
    // oil. After bills 1 and 5 the main outlet still holds 100 - 20 - 2.5 - 25 = 52.5 kg of rice
    // and 40 - 10 - 1 - 5 = 24 pouches.
    for (auto [code, qty] : {std::pair{"RICE5", 20000}, std::pair{"OIL1L", 10000}}) {
        StockLineIn line;
        line.item_id = b.item_id(code);
        line.qty = qty;
        lines.push_back(line);
    }
    ZPOS_TRY(transfer_stock(b.s(), kMainOutlet, b.branch, b.today, lines, "Opening stock for branch"));
    return {};
}

Customer customer(std::string_view name, std::string_view phone, std::string gstin, std::string_view address,
                  std::optional<std::int64_t> price_list, std::int64_t credit_limit) {
    Customer c;
    c.name = name;
    c.phone = phone;
    c.gstin = std::move(gstin);
    c.address = address;
    c.price_list_id = price_list;
    c.credit_limit = credit_limit;
    c.active = true;
    return c;
}

Result<void> add_customers(DemoBuild& b) {
    // The hotel alone gets a price list. The third customer's GSTIN starts with 27, against the
    // shop's 29, and is the only state code given for that customer.
    const std::array<Customer, 3> customers = {
        customer("Orin Palvek (sample)", "9000000001", "", "", std::nullopt, 500000),
        customer("Savora Hotel (sample)", "9000000002", sample_gstin("29", kHotelPan),
                 "8 Market Road, Bengaluru 560002", b.wholesale_list, 0),
        customer("Brindel Traders Pune (sample)", "9000000003", sample_gstin("27", "BRIND5678M"),
                 "21 Camp Road, Pune 411001", std::nullopt, 0),
    };
    for (std::size_t i = 0; i < customers.size(); ++i) {
        ZPOS_LET(b.customers[i], save_customer(b.s(), customers[i]));
    }
    return {};
}

Result<void> open_the_day(DemoBuild& b) {
    // Opens with 2000 rupees, on the same date that the bills, the return and the receipt carry.
    ZPOS_TRY(open_day(b.s(), kMainOutlet, kCounter, b.today, 200000));
    return {};
}

PaymentIn pay(std::string_view mode, std::int64_t amount) { return PaymentIn{std::string(mode), amount, ""}; }

Result<void> sell_the_bills(DemoBuild& b) {
    // Bill 1: cash in the next whole 100 rupees at or above the total, the
    // rest given back as change.
    constexpr SaleLineRow bill1[] = {{"RICE5", 2500, ""}, {"OIL1L", 1000, ""}, {"BISC", 2000, ""}};
    // Adding 9999 before the division rounds up without passing an exact hundred: 46250 gives
    // 50000, and 50000 stays 50000.
    ZPOS_TRY(sell(b, counter_draft(b, std::nullopt, bill1),
                  [](std::int64_t total) { return std::vector{pay("cash", (total + 9999) / 10000 * 10000)}; }));
    // Bill 2: part by UPI, the rest on the customer's account.
    constexpr SaleLineRow bill2[] = {{"TOOR", 1000, ""}, {"SUGAR", 2000, ""}, {"TEA250", 1000, ""}, {"MILK", 4000, ""}};
    ZPOS_TRY(sell(b, counter_draft(b, b.customers[0], bill2), [](std::int64_t total) {
        // The total must be above 20000 for the credit part to be positive. At catalogue prices
        // the lines are 14800 + 9200 + 14000 + 10800 = 48800, which leaves 28800 on account.
        return std::vector{pay("upi", 20000), pay("credit", total - 20000)};
    }));
    // Bill 3: one size and colour of the T-shirt, 10 % off the bill.
    {
        Draft d = counter_draft(b, std::nullopt, {});
        DraftLine line;
        line.item_id = b.item_id("TSH");
        // The second variant in id order: L in Navy, as kShirtVariants lists it. It needs
        // buy_garments_and_gadgets to have filled the ids; at() throws if the list is shorter.
        line.variant_id = b.shirt_variants.at(1);
        line.qty = 2000;
        d.lines.push_back(std::move(line));
        // In basis points: two shirts at 49900 are 99800, less 9980.
        d.bill_discount_bp = 1000;
        ZPOS_TRY(sell(b, std::move(d), [](std::int64_t total) { return std::vector{pay("card", total)}; }));
    }
    // Bill 4: a prescription, settled in cash by finalise_bill itself.
    {
        constexpr SaleLineRow bill4[] = {{"PARA", 2000, ""}, {"AMOX", 1000, ""}};
        Draft d = counter_draft(b, std::nullopt, bill4);
        d.rx_ref = "Dr. Sample, Rx 17";
        ZPOS_TRY(finalise_bill(b.s(), d));
    }
    // Bill 5: the hotel buys at the wholesale prices, on account.
    constexpr SaleLineRow bill5[] = {{"RICE5", 25000, ""}, {"SUGAR", 10000, ""}, {"OIL1L", 5000, ""}};
    // The draft does not name the wholesale list; the prices depend on the customer it names, who
    // was saved with that list.
    ZPOS_TRY(sell(b, counter_draft(b, b.customers[1], bill5),
                  [](std::int64_t total) { return std::vector{pay("credit", total)}; }));
    // Bill 6: a customer in another state, taxed inter-state.
    constexpr SaleLineRow bill6[] = {{"EARBT", 1000, "SN-SAMPLE-0001"}, {"CHG20", 2000, ""}};
    // The saved bill is kept, not just checked for failure as with the others, because
    // take_a_return looks up its lines.
    ZPOS_LET(b.bill6, sell(b, counter_draft(b, b.customers[2], bill6),
                           [](std::int64_t total) { return std::vector{pay("upi", total)}; }));
    return {};
}

// One charger of bill 6 comes back as store credit.
Result<void> take_a_return(DemoBuild& b) {
    // Stays 0 if no line matches; bill 6 has a CHG20 line, and the two must be kept in step if its
    // rows change.
    std::int64_t line_id = 0;
    for (const auto& line : b.bill6->lines) {
        if (line.item_id == b.item_id("CHG20")) {
            line_id = line.id;
            break;
        }
    }
    ReturnInput in;
    in.original_bill_id = b.bill6->id;
    in.outlet_id = kMainOutlet;
    in.counter = kCounter;
    in.date = b.today;
    // One of the two chargers sold on that line, so the bill is only partly returned.
    in.lines = {ReturnLineIn{line_id, 1000}};
    in.refund_mode = "voucher";
    in.reason = "Sample return";
    ZPOS_TRY(create_return(b.s(), in));
    return {};
}

Result<void> receive_part_payment(DemoBuild& b) {
    ZPOS_TRY(
        receive_from_customer(b.s(), b.customers[0], 10000, "cash", b.today, kMainOutlet, kCounter, "Part payment"));
    return {};
}

Result<void> pay_out(DemoBuild& b) {
    // 50 rupees out of the same counter's cash.
    ZPOS_TRY(cash_move(b.s(), kMainOutlet, kCounter, "pay_out", 5000, "Tea for staff"));
    return {};
}

Result<void> hold_a_bill(DemoBuild& b) {
    // This draft is put aside as it stands: it does not go through sell, so it has no payments and
    // is not finalised.
    constexpr SaleLineRow held[] = {{"SOAP", 3000, ""}, {"COLA", 2000, ""}};
    ZPOS_TRY(hold_bill(b.s(), counter_draft(b, std::nullopt, held), "Customer went to get wallet"));
    return {};
}

// The demo opens at the login screen.
Result<void> log_out(DemoBuild& b) {
    // Must stay the last step, since the ones before it work with the owner as user.
    b.s().user.reset();
    return {};
}

// The build in the order it runs; a step's number is its place here, from 1.
using Step = Result<void> (*)(DemoBuild&);
constexpr Step kBuildSteps[] = {
    assemble_shop,
    require_new_file,
    create_the_shop,
    mark_as_demo,
    act_as_owner,
    change_settings,
    add_cashier,
    add_branch,
    add_items,
    add_price_list,
    add_suppliers,
    buy_groceries_and_medicines,
    buy_garments_and_gadgets,
    stock_the_branch,
    add_customers,
    open_the_day,
    sell_the_bills,
    take_a_return,
    receive_part_payment,
    pay_out,
    hold_a_bill,
    log_out,
};
// The build loop counts to kDemoSteps and uses it to index the table, so a step added or removed
// here needs the constant changed too.
static_assert(std::size(kBuildSteps) == kDemoSteps);

// A character's value in the GSTIN alphabet: digits, then capital letters.
int gstin_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Any other character, small letters included, counts as 0 and raises no error.
    return 0;
}

}  // namespace

// The result has 15 characters when the state code has two and the PAN ten: those twelve, "1Z" and
// a check character. Neither length is tested.
std::string sample_gstin(std::string_view state_code, std::string_view pan) {
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string gstin = fmt::format("{}{}1Z", state_code, pan);
    int sum = 0;
    for (std::size_t i = 0; i < gstin.size(); ++i) {
        // Every second character counts double, starting with the second. A product of 36 or more
        // is folded into its two base-36 digits: Z in the last place gives 35 * 2 = 70, which adds
        // 1 + 34 = 35.
        const int product = gstin_value(gstin[i]) * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    // For "29ABCDE1234F1Z" the sum is 184, which leaves 4, so the character at 32 is added: W. The
    // outer remainder matters when the sum is a multiple of 36: it turns 36, one past the end of
    // the alphabet, into 0.
    gstin += kAlphabet[(36 - sum % 36) % 36];
    return gstin;
}

// The hook may be empty. Otherwise it is called with each step's number, from 1, before that step
// runs, and an error from it stops the build just as a failed step does. A build that stops after
// the shop has been created leaves its file behind, and require_new_file refuses that path next
// time unless the file is empty.
Result<Shop> create_demo_shop(const std::string& path, std::string_view today, const DemoStepHook& before_step) {
    DemoBuild b;
    b.path = path;
    b.today = today;
    for (int n = 1; n <= kDemoSteps; ++n) {
        if (before_step) ZPOS_TRY(before_step(n));
        ZPOS_TRY(kBuildSteps[n - 1](b));
    }
    // The shop is set by now, because the loop ends normally only if create_the_shop succeeded.
    return std::move(*b.shop);
}

}  // namespace zpos
