// A generated catalogue written straight into a shop's tables, for the
// search tests and the catalogue benchmark: items with variants, extra
// units, scale codes and batches, and a stock ledger over two outlets.
// Header only, and free of any test framework, so the benchmark can use it.
//
// Names mix brands, words and pack sizes in varied case, with accented and
// Devanagari words, texts holding % and _, and names shared by several
// items, so that every rule of the search's order and matching has rows to
// work on.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/db.h"
#include "base/error.h"
#include "shop/shop.h"

namespace zpos::test {

// Sets how many rows fill_catalogue writes. Items are numbered n from 0, and n decides which of
// them get batches, variants, extra units and scale codes, while a seeded generator picks the
// rest. The items are written first, and the ledger then draws from the ids noted for them.
struct CatalogueSize {
    std::int64_t items = 0;
    std::int64_t batch_items = 0;  // the first items, five batches each
    std::int64_t moves = 0;        // stock moves, alternately at outlets 1 and 2
};

// `items` items; at 100,000 that is 2,000 batch items and 1,000,000 moves.
inline CatalogueSize catalogue_size(std::int64_t items) {
    // 1,000 items give 20 batch items and 10,000 moves; under 50 items the division gives 0 and no
    // item has batches.
    return {items, std::min<std::int64_t>(2000, items / 50), items * 10};
}

// Codes of active items the catalogue holds, one for each kind of scan hit;
// the scale label is for the default scale settings.
struct CatalogueCodes {
    // A code stays empty when no row qualifies: with fewer than 10 items, for example, there are
    // no variants and both variant codes are empty. The item code and barcode belong to one item,
    // and the variant barcode and SKU to one variant.
    std::string item_code;
    std::string item_barcode;
    std::string variant_barcode;
    std::string variant_sku;
    std::string unit_barcode;
    std::string scale_label;
};

namespace catalogue_detail {

// SplitMix64: the same catalogue for the same seed on every machine.
struct Random {
    // The only input to every draw, so adding, dropping or reordering a draw changes all the
    // values drawn after it.
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Answers 0 to n-1. n must be above 0, since the remainder by zero is undefined.
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& from) {
        return from[static_cast<std::size_t>(below(static_cast<std::int64_t>(N)))];
    }
};

// Drawn once for the name and again for the brand column, so an item's name can carry a different
// brand from its row.
inline constexpr std::array<std::string_view, 16> kBrands = {
    "Tata", "Amul", "Britannia", "Parle",  "Haldiram", "Dabur",    "Nestle", "Everest",
    "MDH",  "Surf", "Lux",       "Dettol", "Colgate",  "Himalaya", "Godrej", "Aashirvaad"};
inline constexpr std::array<std::string_view, 12> kWords = {"Premium", "Classic", "Gold",    "Fresh", "Pure", "Super",
                                                            "Daily",   "Family",  "Organic", "Royal", "Mini", "Value"};
inline constexpr std::array<std::string_view, 40> kGoods = {
    "Rice",   "Basmati rice", "Atta",       "Sugar",    "Salt",     "Tea",    "Coffee",    "Biscuits",
    "Soap",   "Shampoo",      "Toothpaste", "Oil",      "Ghee",     "Butter", "Milk",      "Paneer",
    "Dal",    "Chana",        "Masala",     "Noodles",  "Chips",    "Juice",  "Detergent", "Shirt",
    "Jeans",  "Saree",        "Kurta",      "Socks",    "Notebook", "Pen",    "Battery",   "Honey",
    "Éclair", "éclair",       "Crème",      "Jalapeño", "चावल",     "नमक",    "आटा",       "Ice cream"};
// % and _ are wildcards in SQL LIKE, so a search that passes them on unescaped matches more rows
// than the text asks for.
inline constexpr std::array<std::string_view, 10> kPacks = {"100g", "250g",   "500g",      "1kg",       "5kg",
                                                            "1L",   "500 ml", "50% extra", "pack_of_6", "x2"};
inline constexpr std::array<std::string_view, 9> kCategories = {
    "Grocery", "Staples", "Dairy", "Personal care", "Household", "Clothing", "Stationery", "Snacks", "Beverages"};

// Works byte by byte. The UTF-8 bytes of accented and Devanagari letters lie outside both ranges
// and stay as they are: "éclair" in upper case becomes "éCLAIR".
inline std::string ascii_case(std::string text, bool upper) {
    for (char& c : text) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

// The word from kGoods is the only part that is not optional, so a name is never empty and has one
// to four parts.
inline std::string item_name(Random& r) {
    std::string name;
    auto add = [&](std::string_view word) {
        if (!name.empty()) name += ' ';
        name += word;
    };
    if (r.below(10) < 7) add(r.pick(kBrands));
    if (r.below(2) == 0) add(r.pick(kWords));
    add(r.pick(kGoods));
    if (r.below(10) < 6) add(r.pick(kPacks));
    // Of 20 equally likely draws, two give lower case, one gives upper case and 17 keep the mixed
    // case.
    switch (r.below(20)) {
        case 0:
        case 1: return ascii_case(name, false);
        case 2: return ascii_case(name, true);
        default: return name;
    }
}

}  // namespace catalogue_detail

// Writes the catalogue into the shop's tables in one transaction (the
// items' and variants' search texts follow through their triggers) and
// answers codes to scan. Outlet 2 is added when the shop has none.
inline Result<CatalogueCodes> fill_catalogue(Shop& shop, const CatalogueSize& size, std::uint64_t seed = 1) {
    using catalogue_detail::Random;
    Random r{seed};
    CatalogueCodes codes;
    // Begun before the MAX(id) reads below, so the ids worked out from them are still free when
    // the rows are inserted.
    ZPOS_LET(auto tx, db::Transaction::begin(shop.db));
    // OR IGNORE leaves an outlet 2 that is already there untouched. Outlet 1, which gets half the
    // moves, is not created here.
    ZPOS_TRY(
        shop.db.exec("INSERT OR IGNORE INTO outlets(id,code,name,bill_prefix,return_prefix) "
                     "VALUES(2,'GEN2','Second outlet','S2/','R2/')"));
    // MAX over an empty table is NULL, so COALESCE makes the first id 1. In a shop that already
    // has items, numbering goes on after the highest id.
    ZPOS_LET(auto first_id, [&]() -> Result<std::int64_t> {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM items"));
        return st.one_int64();
    }());
    ZPOS_LET(auto first_variant, [&]() -> Result<std::int64_t> {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM variants"));
        return st.one_int64();
    }());
    ZPOS_LET(auto first_batch, [&]() -> Result<std::int64_t> {
        ZPOS_LET(auto st, shop.db.prepare("SELECT COALESCE(MAX(id),0)+1 FROM batches"));
        return st.one_int64();
    }());

    // Per item: its variant ids and batch ids, for the ledger.
    std::vector<std::vector<std::int64_t>> variants_of(static_cast<std::size_t>(size.items));
    // 0 marks an item without batches; the ledger loop tests for it.
    std::vector<std::int64_t> first_batch_of(static_cast<std::size_t>(size.items), 0);
    std::int64_t variant_id = first_variant;
    std::int64_t batch_id = first_batch;
    for (std::int64_t n = 0; n < size.items; ++n) {
        // Codes and barcodes are built from the id, but the patterns below follow n, so they fall
        // on the same positions whatever id the run starts at.
        const std::int64_t id = first_id + n;
        const bool active = r.below(31) != 0;
        const bool batched = n < size.batch_items;
        const std::string code = fmt::format("G{:06}", id);
        // About one item in ten has no barcode. The prefixes 89, 77 and 55 keep item, variant and
        // unit barcodes apart even where their ids are equal.
        const std::string barcode = r.below(10) != 0 ? fmt::format("89{:011}", id) : "";
        std::string scale_code;
        // n = 19 gives "1", n = 39 gives "002", n = 59 gives "3" and n = 79 gives "004".
        if (n % 20 == 19) {
            // Every other one written with leading zeros, as some scales want.
            const std::int64_t number = n / 20 + 1;
            scale_code = n % 40 == 39 ? fmt::format("{:03}", number) : fmt::format("{}", number);
        }
        {
            ZPOS_LET(auto st,
                     shop.db.prepare("INSERT INTO items(id,code,name,category,brand,unit,loose,tax_bp,price,mrp,cost,"
                                     "barcode,track_batches,reorder_level,scale_code,active) "
                                     "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)"));
            const std::int64_t price = 1000 + r.below(100000);
            st.bind(1, id).bind(2, code).bind(3, catalogue_detail::item_name(r));
            // Each bind in a chain is finished before the next one's arguments are evaluated
            // (since C++17), so draws happen in written order and a seed gives the same rows with
            // any compiler.
            st.bind(4, r.pick(catalogue_detail::kCategories)).bind(5, r.pick(catalogue_detail::kBrands));
            // Items with a scale code are the loose ones sold by kg. The tax is 0, 600, 1200 or
            // 1800 basis points, that is 0, 6, 12 or 18 %.
            st.bind(6, scale_code.empty() ? "pcs" : "kg").bind(7, !scale_code.empty()).bind(8, r.below(4) * 600);
            // The MRP is the price plus 0, 500 or 1000 paise, so it is never below the price,
            // which save_item would refuse under GST.
            st.bind(9, price).bind(10, price + r.below(3) * 500).bind(11, price * 8 / 10).bind(12, barcode);
            st.bind(13, batched).bind(14, r.below(3) == 0 ? 5000 : 0).bind(15, scale_code).bind(16, active);
            ZPOS_TRY(st.run());
        }
        if (n % 10 == 9) {
            static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kKinds = {
                {{"S", "Red"}, {"M", "Blue"}, {"L", "Green"}}};
            for (std::size_t k = 0; k < kKinds.size(); ++k, ++variant_id) {
                ZPOS_LET(auto st, shop.db.prepare("INSERT INTO variants(id,item_id,size,colour,sku,barcode,price,"
                                                  "mrp,active) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
                // Makes the middle variant of items n = 69, 139, 209 and so on inactive.
                const bool variant_active = !(n % 70 == 69 && k == 1);
                st.bind(1, variant_id).bind(2, id).bind(3, kKinds[k].first).bind(4, kKinds[k].second);
                // The three variants differ in what they lack: the third has no SKU, the second no
                // barcode, and only the first has its own price; the others leave it NULL and take
                // the item's.
                st.bind(5, k == 2 ? std::string() : fmt::format("SKU-{}", variant_id));
                st.bind(6, k == 1 ? std::string() : fmt::format("77{:011}", variant_id));
                st.bind(7, k == 0 ? std::optional<std::int64_t>(5000 + variant_id) : std::nullopt);
                st.bind(8, std::optional<std::int64_t>()).bind(9, variant_active);
                ZPOS_TRY(st.run());
                // Inactive variants are noted too, so the ledger also holds moves for them.
                variants_of[static_cast<std::size_t>(n)].push_back(variant_id);
                // Only the first variant (k == 0) has both a SKU and a barcode, so both codes are
                // taken from it.
                if (active && variant_active && codes.variant_barcode.empty() && k == 0) {
                    codes.variant_barcode = fmt::format("77{:011}", variant_id);
                    codes.variant_sku = fmt::format("SKU-{}", variant_id);
                }
            }
        }
        if (n % 7 == 6) {
            ZPOS_LET(auto st, shop.db.prepare(
                                  "INSERT INTO units(item_id,unit,factor,price,barcode) VALUES(?1,'box',12000,?2,?3)"));
            // About half the boxes have their own price; for the others NULL means it follows from
            // the base price.
            st.bind(1, id).bind(2, r.below(2) == 0 ? std::optional<std::int64_t>(100000) : std::nullopt);
            st.bind(3, fmt::format("55{:011}", id));
            ZPOS_TRY(st.run());
            if (active && codes.unit_barcode.empty()) codes.unit_barcode = fmt::format("55{:011}", id);
        }
        if (batched) {
            first_batch_of[static_cast<std::size_t>(n)] = batch_id;
            // The five ids are consecutive, and the ledger relies on this when it adds 0 to 4 to
            // the first one. A change to the count must be made there too.
            for (int b = 0; b < 5; ++b, ++batch_id) {
                ZPOS_LET(auto st, shop.db.prepare("INSERT INTO batches(id,item_id,batch_no,expiry,mrp,cost) "
                                                  "VALUES(?1,?2,?3,?4,?5,?6)"));
                st.bind(1, batch_id).bind(2, id).bind(3, fmt::format("B{}", b));
                // Batches 0 to 3 expire on the 28th of months 01, 04, 07 and 10; the last has no
                // expiry.
                st.bind(4, b == 4 ? std::string() : fmt::format("2026-{:02}-28", 1 + 3 * b));
                st.bind(5, 9000).bind(6, 7000);
                ZPOS_TRY(st.run());
            }
        }
        if (active && codes.item_code.empty() && !barcode.empty()) {
            codes.item_code = code;
            codes.item_barcode = barcode;
        }
        // The label takes the number itself, not the stored text, so a scale code "002" appears as
        // 00002. If item n = 19 is active, the label is 2100001012507.
        if (active && codes.scale_label.empty() && !scale_code.empty())
            codes.scale_label = fmt::format("21{:05}012507", n / 20 + 1);
    }
    // The test on size.items keeps below() from being called with 0 when there are moves but no
    // items.
    for (std::int64_t k = 0; k < size.moves && size.items > 0; ++k) {
        const auto n = static_cast<std::size_t>(r.below(size.items));
        const auto& variants = variants_of[n];
        // 0 stands for no variant. An item that has variants gets each of its moves on one of
        // them, never on the bare item.
        const std::int64_t variant =
            variants.empty() ? 0
                             : variants[static_cast<std::size_t>(r.below(static_cast<std::int64_t>(variants.size())))];
        const std::int64_t batch = first_batch_of[n] == 0 ? 0 : first_batch_of[n] + r.below(5);
        ZPOS_LET(auto st, shop.db.prepare("INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,cost,kind,"
                                          "date) VALUES(?1,?2,?3,?4,?5,700,'purchase','2026-01-15')"));
        st.bind(1, 1 + (k & 1)).bind(2, first_id + static_cast<std::int64_t>(n)).bind(3, variant).bind(4, batch);
        // Quantities run from -5000 to 19999, so about one move in five lowers the stock while the
        // total tends to grow.
        st.bind(5, r.below(25000) - 5000);
        ZPOS_TRY(st.run());
    }
    // The codes are answered only after the commit succeeds, so a caller never gets codes for rows
    // that were not stored.
    ZPOS_TRY(tx.commit());
    return codes;
}

}  // namespace zpos::test
