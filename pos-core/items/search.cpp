#include "items/search.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/rows.h"
#include "base/text.h"
#include "items/item.h"
#include "items/stock.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// ---- scan ----

// What a code's lookup found, before the item is read.
struct Found {
    std::int64_t item_id = 0;
    std::optional<std::int64_t> variant_id;
    std::optional<std::string> unit;  // none: the item's base unit
    std::int64_t qty = 0;             // 1000 (one) for a code, the weight for a label
};

// A weighing-scale label, read: the item's scale code part and the weight.
struct ScaleLabel {
    std::string_view item_part;
    std::int64_t weight = 0;
};

bool all_ascii_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A label is the prefix, the item's scale code part, the weight part and a
// check digit that is counted but never verified. The digit counts are free
// settings, so their sum is worked out with a check: a layout too long for
// 64 bits fits no code, and once the code's length equals the sum every part
// lies inside it. A weight part that reads as no signed 64-bit number (none
// at all when the weight has no digits) weighs 0.
std::optional<ScaleLabel> read_scale_label(const Settings& settings, std::string_view code) {
    const std::string& prefix = settings.scale_prefix;
    if (prefix.empty()) return std::nullopt;
    std::uint64_t length = 0;
    if (__builtin_add_overflow(std::uint64_t{prefix.size()}, settings.scale_code_digits, &length) ||
        __builtin_add_overflow(length, settings.scale_weight_digits, &length) ||
        __builtin_add_overflow(length, std::uint64_t{1}, &length))
        return std::nullopt;
    if (std::uint64_t{code.size()} != length || !code.starts_with(prefix) || !all_ascii_digits(code))
        return std::nullopt;
    const std::size_t code_digits = static_cast<std::size_t>(settings.scale_code_digits);
    const std::size_t weight_digits = static_cast<std::size_t>(settings.scale_weight_digits);
    ScaleLabel label;
    label.item_part = code.substr(prefix.size(), code_digits);
    const std::string_view weight_part = code.substr(prefix.size() + code_digits, weight_digits);
    const char* end = weight_part.data() + weight_part.size();
    std::int64_t weight = 0;
    auto [stop, error] = std::from_chars(weight_part.data(), end, weight);
    if (error == std::errc{} && stop == end) label.weight = weight;
    return label;
}

// The first lookup that finds a row, in the order that lets an item's own
// code or barcode beat a variant's, a variant's beat an extra unit's, and
// any of them beat reading the same digits as a scale label.
Result<std::optional<Found>> find_code(Shop& shop, const std::string& code) {
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT id FROM items WHERE (barcode=?1 OR code=?1) AND active=1"));
        st.bind(1, code);
        ZPOS_LET(auto id, st.maybe_int64());
        if (id) return std::optional<Found>(Found{*id, std::nullopt, std::nullopt, 1000});
    }
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT item_id,id FROM variants "
                                          "WHERE (barcode=?1 OR (sku<>'' AND sku=?1)) AND active=1"));
        st.bind(1, code);
        ZPOS_LET(bool row, st.step());
        if (row) {
            ZPOS_LET(auto item_id, st.int64(0));
            ZPOS_LET(auto variant_id, st.int64(1));
            return std::optional<Found>(Found{item_id, variant_id, std::nullopt, 1000});
        }
    }
    {
        ZPOS_LET(auto st, shop.db.prepare("SELECT item_id,unit FROM units WHERE barcode=?1"));
        st.bind(1, code);
        ZPOS_LET(bool row, st.step());
        if (row) {
            ZPOS_LET(auto item_id, st.int64(0));
            ZPOS_LET(auto unit, st.text(1));
            return std::optional<Found>(Found{item_id, std::nullopt, std::move(unit), 1000});
        }
    }
    ZPOS_LET(auto settings, load_settings(shop));
    auto label = read_scale_label(settings, code);
    if (!label) return std::optional<Found>();
    // Scale codes 42, 042 and 00042 all name the label part 00042: both sides
    // are compared without their leading zeros (00000 matches 0 and 000).
    // That comparison alone decides, since equal texts are also equal
    // without their zeros; the index items_scale holds it.
    std::string_view item_part = label->item_part;
    item_part.remove_prefix(std::min(item_part.find_first_not_of('0'), item_part.size()));
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT id FROM items WHERE active=1 AND scale_code<>'' AND ltrim(scale_code,'0')=?1"));
    st.bind(1, item_part);
    ZPOS_LET(auto id, st.maybe_int64());
    if (!id) return std::optional<Found>();
    return std::optional<Found>(Found{*id, std::nullopt, std::nullopt, label->weight});
}

// ---- search ----

// The columns of a search row in SearchRow's order, then the variant's size
// and colour for its label.
constexpr std::string_view kRowColumns =
    "i.id,COALESCE(v.id,0),i.code,i.name,i.category,i.unit,COALESCE(v.price,i.price),COALESCE(v.mrp,i.mrp),"
    "i.tax_bp,COALESCE(NULLIF(v.barcode,''),i.barcode),i.reorder_level,i.track_batches,i.loose,"
    "COALESCE(v.size,''),COALESCE(v.colour,'')";
static_assert(db::columns<SearchRow>() ==
                  "item_id,variant_id,code,name,category,unit,price,mrp,tax_bp,barcode,reorder_level,"
                  "track_batches,loose",
              "kRowColumns lists the row's columns in this order");
constexpr int kSizeColumn = 13;
constexpr int kColourColumn = 14;

// Parameters shared by the search statements: ?1 the text as "%{}%", ?2 as
// "{}%", ?3 the number of rows still wanted; ?4 and ?5 bound a range of
// names, ?6 is the text as a phrase for the trigram index. A pattern written
// +?1 is one SQLite's planner does not look into; for a bare ?1 it would
// compile the statement afresh for every new text, to read that LIKE off an
// index.
constexpr std::string_view kContains =
    "(i.name LIKE +?1 OR i.code LIKE +?1 OR i.barcode LIKE +?1 OR i.category LIKE +?1 OR i.brand LIKE +?1 OR "
    "v.barcode LIKE +?1 OR v.sku LIKE +?1 OR v.size LIKE +?1 OR v.colour LIKE +?1)";

// Rows of active items (each active variant, or the item itself when it has
// none) that pass `where`, by name in byte order, then variant, at most ?3.
// Items of one name without variants are told apart by id, so the answer
// never depends on how SQLite happens to read the rows.
std::string rows_where(std::string_view where) {
    return fmt::format(
        "SELECT {} FROM items i LEFT JOIN variants v ON v.item_id=i.id AND v.active=1 WHERE i.active=1 AND {} "
        "ORDER BY i.name,v.id,i.id LIMIT ?3",
        kRowColumns, where);
}

const std::string& every_row_sql() {
    static const std::string sql = rows_where("1");
    return sql;
}
// The names of one spelling: ?4 <= name < ?5 is a range of the items_name
// index, so it is read in order and no further than needed.
const std::string& beginning_in_range_sql() {
    static const std::string sql = rows_where("i.name>=?4 AND i.name<?5 AND i.name LIKE +?2");
    return sql;
}
// SQLite reads this off the NOCASE index items_name_nocase, for a text
// that begins with a character other than ASCII.
const std::string& beginning_sql() {
    static const std::string sql = rows_where("i.name LIKE ?2");
    return sql;
}
// Read along the items_name index until enough rows are found: quick where
// the text is common, a walk through the whole catalogue where it is rare.
const std::string& rest_sql() {
    static const std::string sql = rows_where(fmt::format("NOT (i.name LIKE +?2) AND {}", kContains));
    return sql;
}
// The items the trigram index proposes for the phrase ?6.
constexpr std::string_view kProposed = "(SELECT rowid FROM item_texts WHERE item_texts MATCH ?6)";
// Few proposals: each is looked up by id and the matches sorted.
const std::string& proposed_sql() {
    static const std::string sql =
        rows_where(fmt::format("i.id IN {} AND NOT (i.name LIKE +?2) AND {}", kProposed, kContains));
    return sql;
}
// More: read along the items_name index as rest_sql does, but look at an
// item only when it is proposed (the unary + keeps SQLite from looking the
// proposals up by id and sorting them instead).
const std::string& proposed_in_order_sql() {
    static const std::string sql =
        rows_where(fmt::format("+i.id IN {} AND NOT (i.name LIKE +?2) AND {}", kProposed, kContains));
    return sql;
}
// Every matching row at once, the beginnings first.
const std::string& plain_sql() {
    static const std::string sql = fmt::format(
        "SELECT {} FROM items i LEFT JOIN variants v ON v.item_id=i.id AND v.active=1 WHERE i.active=1 AND {} "
        "ORDER BY CASE WHEN i.name LIKE +?2 THEN 0 ELSE 1 END,i.name,v.id,i.id LIMIT ?3",
        kRowColumns, kContains);
    return sql;
}

// A text longer than this goes through the plain query: nobody types it at
// the counter, and SQL's own refusal of an over-long pattern stays the
// answer.
constexpr std::size_t kLongText = 1000;

// How the rows that do not begin with the text are found, by how many
// items the trigram index proposes: up to kFewHits they are looked up and
// sorted; up to kManyHits the names are read in order, looking only at
// proposed items, until enough rows are found; past that the text is so
// common that reading the names in order finds them soonest.
constexpr std::int64_t kFewHits = 500;
constexpr std::int64_t kManyHits = 10000;

// The spellings of a typed beginning are found through the items_name index
// only for its first four letters (16 spellings at most); the rest of the
// text is checked by LIKE inside each range.
constexpr std::size_t kSpelledLetters = 4;

bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part of the text before its first wildcard, non-ASCII byte or NUL,
// ending at its fourth letter. LIKE compares each ASCII character of it with
// exactly one byte of a name, ignoring only the case of letters, so a name
// that LIKE finds beginning with the text begins with one spelling of this
// head.
std::string_view literal_head(std::string_view text) {
    std::size_t letters = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || c == '%' || c == '_' || c == '\0') break;
        if (ascii_letter(c)) {
            if (letters == kSpelledLetters) break;
            ++letters;
        }
    }
    return text.substr(0, i);
}

// Every spelling of the head in ASCII letter case, in byte order: at each
// letter the capital sorts first, so counting up with the first letter as
// the highest bit (0 for the capital) gives them in order.
std::vector<std::string> spellings(std::string_view head) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (ascii_letter(static_cast<unsigned char>(head[i]))) at.push_back(i);
    std::vector<std::string> out;
    const std::size_t count = std::size_t{1} << at.size();
    out.reserve(count);
    for (std::size_t mask = 0; mask < count; ++mask) {
        std::string s(head);
        for (std::size_t j = 0; j < at.size(); ++j) {
            const bool lower = (mask >> (at.size() - 1 - j)) & 1;
            const char c = s[at[j]];
            s[at[j]] = lower ? static_cast<char>(c | 0x20) : static_cast<char>(c & ~0x20);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// The first text after all that begin with `spelling`; its last byte is
// ASCII, so one more never carries.
std::string after_all_beginning(std::string_view spelling) {
    std::string out(spelling);
    out.back() = static_cast<char>(out.back() + 1);
    return out;
}

// Whether the trigram index finds every row LIKE would. It holds the
// searched texts folded to one case by Unicode's rules and split into runs
// of three characters; a phrase of the text finds every text that holds it
// where LIKE matches ASCII letters in either case and every other character
// exactly, since equal characters fold alike and both decode the bytes of a
// text the same way (SQLite's one UTF-8 reader). That needs three whole
// characters, no wildcard, and no NUL (where LIKE stops reading).
bool trigrams_serve(std::string_view text) {
    if (text.find_first_of(std::string_view("%_\0", 3)) != std::string_view::npos) return false;
    if (!valid_utf8(text)) return false;
    const auto characters =
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return characters >= 3;
}

// The text as one FTS5 phrase: in quotes, a quote doubled.
std::string phrase_of(std::string_view text) {
    std::string phrase = "\"";
    for (char c : text) {
        if (c == '"') phrase += '"';
        phrase += c;
    }
    phrase += '"';
    return phrase;
}

// How many items the trigram index proposes for the phrase, counted up to
// kManyHits + 1.
Result<std::int64_t> proposals(Shop& shop, const std::string& phrase) {
    ZPOS_LET(auto st,
             shop.db.prepare("SELECT COUNT(*) FROM (SELECT 1 FROM item_texts WHERE item_texts MATCH ?1 LIMIT ?2)"));
    st.bind(1, phrase).bind(2, kManyHits + 1);
    return st.one_int64();
}

struct Patterns {
    std::string contains;   // ?1
    std::string beginning;  // ?2
};

// Appends the statement's rows.
Result<void> read_rows(db::Stmt& st, std::vector<SearchRow>& out) {
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) return {};
        ZPOS_LET(auto r, db::read_row<SearchRow>(st));
        ZPOS_LET(auto size, st.text(kSizeColumn));
        ZPOS_LET(auto colour, st.text(kColourColumn));
        r.variant = variant_label(size, colour);
        out.push_back(std::move(r));
    }
}

// The rows whose name begins with the text, in the answer's order, at most
// `wanted`.
Result<void> beginning_rows(Shop& shop, std::string_view text, const Patterns& p, std::int64_t wanted,
                            std::vector<SearchRow>& out) {
    if (text.empty()) {
        ZPOS_LET(auto st, shop.db.prepare(every_row_sql()));
        st.bind(3, wanted);
        return read_rows(st, out);
    }
    const std::string_view head = literal_head(text);
    if (head.empty()) {
        ZPOS_LET(auto st, shop.db.prepare(beginning_sql()));
        st.bind(2, p.beginning).bind(3, wanted);
        return read_rows(st, out);
    }
    // The names beginning with each spelling form one range of byte order,
    // and the ranges follow each other as the spellings do.
    const std::size_t first = out.size();
    for (const std::string& spelling : spellings(head)) {
        const auto still = wanted - static_cast<std::int64_t>(out.size() - first);
        if (still <= 0) break;
        ZPOS_LET(auto st, shop.db.prepare(beginning_in_range_sql()));
        st.bind(2, p.beginning).bind(3, still).bind(4, spelling).bind(5, after_all_beginning(spelling));
        ZPOS_TRY(read_rows(st, out));
    }
    return {};
}

// The rows that match without beginning with the text, in the answer's
// order, at most `wanted`.
Result<void> other_rows(Shop& shop, std::string_view text, const Patterns& p, std::int64_t wanted,
                        std::vector<SearchRow>& out) {
    if (trigrams_serve(text)) {
        const std::string phrase = phrase_of(text);
        ZPOS_LET(auto hits, proposals(shop, phrase));
        if (hits == 0) return {};
        if (hits <= kManyHits) {
            ZPOS_LET(auto st, shop.db.prepare(hits <= kFewHits ? proposed_sql() : proposed_in_order_sql()));
            st.bind(1, p.contains).bind(2, p.beginning).bind(3, wanted).bind(6, phrase);
            return read_rows(st, out);
        }
    }
    ZPOS_LET(auto st, shop.db.prepare(rest_sql()));
    st.bind(1, p.contains).bind(2, p.beginning).bind(3, wanted);
    return read_rows(st, out);
}

}  // namespace

Result<std::optional<ScanHit>> scan(Shop& shop, std::string_view code_text) {
    const std::string code = trim(code_text);
    if (code.empty()) return std::optional<ScanHit>();
    ZPOS_LET(auto found, find_code(shop, code));
    if (!found) return std::optional<ScanHit>();
    ZPOS_LET(Item it, item(shop, found->item_id));
    // The item's own lookups read active items only, but a variant's, SKU's
    // or extra unit's barcode still names an item taken out of use.
    if (!it.active) return fail("{} is marked inactive", it.name);
    ScanHit hit{.item_id = found->item_id,
                .variant_id = found->variant_id,
                .unit = found->unit.value_or(it.unit),
                .qty = found->qty,
                .name = it.name};
    if (found->variant_id) {
        auto v = std::find_if(it.variants.begin(), it.variants.end(),
                              [&](const Variant& x) { return x.id == *found->variant_id; });
        if (v != it.variants.end()) hit.name = fmt::format("{} ({})", it.name, variant_label(*v));
    }
    return std::optional<ScanHit>(std::move(hit));
}

Result<std::vector<SearchRow>> search_items(Shop& shop, std::string_view text_in, std::int64_t outlet_id,
                                            std::int64_t limit) {
    const std::string text = trim(text_in);
    // The patterns are bound, never spliced into SQL; a typed % or _ keeps
    // its LIKE meaning.
    const Patterns p{fmt::format("%{}%", text), fmt::format("{}%", text)};
    // As SQL's LIMIT: a negative limit sets none.
    const std::int64_t wanted = limit < 0 ? std::numeric_limits<std::int64_t>::max() : limit;
    std::vector<SearchRow> out;
    if (wanted == 0) return out;

    // The rows come in two runs: names beginning with the text, then the
    // other matches, each by name. The first run is read off a name index;
    // when it fills the limit nothing else is read.
    if (text.size() > kLongText) {
        ZPOS_LET(auto st, shop.db.prepare(plain_sql()));
        st.bind(1, p.contains).bind(2, p.beginning).bind(3, wanted);
        ZPOS_TRY(read_rows(st, out));
    } else {
        ZPOS_TRY(beginning_rows(shop, text, p, wanted, out));
        const auto still = wanted - static_cast<std::int64_t>(out.size());
        if (still > 0) ZPOS_TRY(other_rows(shop, text, p, still, out));
    }

    // Stock only for the rows answered: a sum over the ledger for every
    // match would cost more than the whole search.
    for (SearchRow& r : out) {
        ZPOS_LET(r.stock, stock_on_hand(shop, r.item_id, r.variant_id, outlet_id));
    }
    return out;
}

}  // namespace zpos
