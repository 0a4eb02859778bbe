#include "gst/gstr1.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/record.h"
#include "base/rows.h"
#include "gst/hsn.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

// One line of a bill of the period: what the return declares of it.
struct PeriodLine {
    std::int64_t bill_id = 0;
    std::int64_t line_no = 0;
    std::int64_t tax_bp = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

// A final sale or return of the period with what the return reads of the
// sale it takes back.
struct PeriodBill {
    std::int64_t id = 0;
    std::string kind;
    std::string number;
    std::string date;
    std::string customer_gstin;
    std::string place_of_supply;
    std::string tax_mode;
    std::optional<std::int64_t> original_bill_id;
    std::int64_t total = 0;
    std::optional<std::int64_t> original_id;  // none when the sale's row is not there
    std::string original_tax_mode;
    std::int64_t original_total = 0;
    std::vector<PeriodLine> lines;  // by line_no
};

}  // namespace

}  // namespace zpos

template <>
struct zpos::rec::Describe<zpos::PeriodLine> {
    using L = zpos::PeriodLine;
    static constexpr std::string_view name = "PeriodLine";
    static constexpr auto fields =
        std::make_tuple(field("bill_id", &L::bill_id), field("line_no", &L::line_no), field("tax_bp", &L::tax_bp),
                        field("taxable", &L::taxable), field("cgst", &L::cgst), field("sgst", &L::sgst),
                        field("igst", &L::igst), field("cess", &L::cess));
};

template <>
struct zpos::rec::Describe<zpos::PeriodBill> {
    using B = zpos::PeriodBill;
    static constexpr std::string_view name = "PeriodBill";
    static constexpr auto fields = std::make_tuple(
        field("id", &B::id), field("kind", &B::kind), field("number", &B::number), field("date", &B::date),
        field("customer_gstin", &B::customer_gstin), field("place_of_supply", &B::place_of_supply),
        field("tax_mode", &B::tax_mode), field("original_bill_id", &B::original_bill_id), field("total", &B::total),
        field("original_id", &B::original_id), field("original_tax_mode", &B::original_tax_mode),
        field("original_total", &B::original_total), computed("lines", &B::lines));
};

namespace zpos {

namespace {

using rec::Json;

// Sums past 64 bits are refused as the database refuses its own.
std::unexpected<PosError> overflow() { return db_fail("integer overflow"); }

[[nodiscard]] bool add_signed(std::int64_t& sum, std::int64_t value, std::int64_t sign) {
    std::int64_t signed_value = 0;
    return !__builtin_mul_overflow(value, sign, &signed_value) && !__builtin_add_overflow(sum, signed_value, &sum);
}

// Taxable value and taxes, in paise.
struct TaxSums {
    std::int64_t taxable = 0;
    std::int64_t igst = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t cess = 0;

    [[nodiscard]] bool add(std::int64_t t, std::int64_t i, std::int64_t c, std::int64_t s, std::int64_t ce,
                           std::int64_t sign) {
        return add_signed(taxable, t, sign) && add_signed(igst, i, sign) && add_signed(cgst, c, sign) &&
               add_signed(sgst, s, sign) && add_signed(cess, ce, sign);
    }
    [[nodiscard]] bool add(const PeriodLine& l, std::int64_t sign) {
        return add(l.taxable, l.igst, l.cgst, l.sgst, l.cess, sign);
    }
};

bool inter_state(const PeriodBill& bill) { return bill.tax_mode == "inter_state"; }

// Whether a return takes back a large inter-state sale to an unregistered
// buyer; a return without its sale never does.
bool is_b2cl_original(const PeriodBill& ret) {
    return ret.original_id && ret.original_tax_mode == "inter_state" && ret.original_total > kB2clThreshold;
}

// The taxes of one rate: IGST across states, CGST and SGST within one.
void put_taxes(Json& out, const TaxSums& sums, bool inter) {
    if (inter) {
        out["iamt"] = paise_to_json_rounded(sums.igst);
    } else {
        out["camt"] = paise_to_json_rounded(sums.cgst);
        out["samt"] = paise_to_json_rounded(sums.sgst);
    }
}

// The bill's lines summed by rate, each rate numbered by where it first
// occurs on the bill: 18 % first is 118, 5 % second is 205.
Result<Json> gstr1_itms(const PeriodBill& bill) {
    std::vector<std::pair<std::int64_t, TaxSums>> by_rate;
    for (const auto& line : bill.lines) {
        auto at = std::find_if(by_rate.begin(), by_rate.end(), [&](const auto& g) { return g.first == line.tax_bp; });
        if (at == by_rate.end()) at = by_rate.insert(by_rate.end(), {line.tax_bp, TaxSums{}});
        if (!at->second.add(line, 1)) return overflow();
    }
    Json items = Json::array();
    std::int64_t k = 0;
    for (const auto& [rate, sums] : by_rate) {
        ++k;
        Json det = Json::object();
        det["txval"] = paise_to_json_rounded(sums.taxable);
        det["rt"] = paise_to_json(rate);
        det["csamt"] = paise_to_json_rounded(sums.cess);
        put_taxes(det, sums, inter_state(bill));
        Json item = Json::object();
        item["num"] = 100 * k + rate / 100;
        item["itm_det"] = std::move(det);
        items.push_back(std::move(item));
    }
    return items;
}

// The b2cs sums, keyed by supply type ("INTER" or "INTRA"), place of supply
// and rate, in that order.
using B2csKey = std::tuple<std::string, std::string, std::int64_t>;
using B2csSums = std::map<B2csKey, TaxSums>;

Result<void> add_to_b2cs(B2csSums& sums, const PeriodBill& bill, std::int64_t sign) {
    const std::string type = inter_state(bill) ? "INTER" : "INTRA";
    for (const auto& line : bill.lines) {
        if (!sums[B2csKey{type, bill.place_of_supply, line.tax_bp}].add(line, sign)) return overflow();
    }
    return {};
}

// A sale fully taken back within the period leaves nothing to declare.
Json gstr1_b2cs_section(const B2csSums& sums) {
    Json rows = Json::array();
    for (const auto& [key, s] : sums) {
        const auto& [type, place, rate] = key;
        if (s.taxable == 0) continue;
        Json row = Json::object();
        row["sply_ty"] = type;
        row["pos"] = place;
        row["typ"] = "OE";
        row["rt"] = paise_to_json(rate);
        row["txval"] = paise_to_json_rounded(s.taxable);
        row["csamt"] = paise_to_json_rounded(s.cess);
        put_taxes(row, s, type == "INTER");
        rows.push_back(std::move(row));
    }
    return rows;
}

// Groups of invoices or notes under their key, in the key's byte order.
Json grouped_section(const std::map<std::string, Json>& groups, const char* key_name, const char* list_name) {
    Json out = Json::array();
    for (const auto& [key, list] : groups) {
        Json group = Json::object();
        group[key_name] = key;
        group[list_name] = list;
        out.push_back(std::move(group));
    }
    return out;
}

// One HSN row of the return's table: the summary's rows of one B2B flag
// that share HSN code, unit code and rate, merged where the first of them
// stood. The summary keeps a row per unit text, and "pcs" and "nos" are one
// unit code, which the table may list only once.
struct HsnEntry {
    std::string hsn;
    std::string_view uqc;
    std::int64_t rate_bp = 0;
    std::string description;  // the greatest of the merged rows'
    std::int64_t qty = 0;
    TaxSums sums;
};

Result<Json> gstr1_hsn_section(const std::vector<HsnRow>& rows, bool b2b) {
    std::vector<HsnEntry> entries;
    std::map<std::tuple<std::string_view, std::string_view, std::int64_t>, std::size_t> index;
    for (const auto& row : rows) {
        if (row.b2b != b2b) continue;
        const std::string_view uqc = unit_to_uqc(row.unit);
        // The key views the row's own HSN text, which outlives the index.
        auto [at, added] = index.try_emplace({row.hsn, uqc, row.rate_bp}, entries.size());
        if (added)
            entries.push_back(
                HsnEntry{.hsn = row.hsn, .uqc = uqc, .rate_bp = row.rate_bp, .description = {}, .qty = 0, .sums = {}});
        HsnEntry& e = entries[at->second];
        e.description = std::max(e.description, row.description);
        if (!add_signed(e.qty, row.qty, 1) || !e.sums.add(row.taxable, row.igst, row.cgst, row.sgst, row.cess, 1))
            return overflow();
    }
    Json out = Json::array();
    std::int64_t num = 0;
    for (const auto& e : entries) {
        Json row = Json::object();
        row["num"] = ++num;
        row["hsn_sc"] = e.hsn;
        row["desc"] = first_chars(e.description, 30);
        row["uqc"] = e.uqc;
        row["qty"] = qty_to_json(e.qty);
        row["rt"] = paise_to_json(e.rate_bp);
        row["txval"] = paise_to_json_rounded(e.sums.taxable);
        row["iamt"] = paise_to_json_rounded(e.sums.igst);
        row["camt"] = paise_to_json_rounded(e.sums.cgst);
        row["samt"] = paise_to_json_rounded(e.sums.sgst);
        row["csamt"] = paise_to_json_rounded(e.sums.cess);
        out.push_back(std::move(row));
    }
    return out;
}

// The final bills of the period with their lines, read as two sets rather
// than bill by bill. The lines are read for every bill of the period,
// whatever its status: a bill cancelled between the two reads then keeps
// the lines it was read with, and a bill saved in between, absent from the
// first read, is left out of both.
Result<std::vector<PeriodBill>> period_bills(Shop& shop, std::string_view from, std::string_view to) {
    std::vector<PeriodBill> bills;
    {
        ZPOS_LET(auto st,
                 shop.db.prepare("SELECT b.id,b.kind,b.number,b.date,b.customer_gstin,b.place_of_supply,b.tax_mode,"
                                 "b.original_bill_id,b.total,o.id,COALESCE(o.tax_mode,''),COALESCE(o.total,0) "
                                 "FROM bills b LEFT JOIN bills o ON o.id=b.original_bill_id "
                                 "WHERE b.status='final' AND b.date BETWEEN ?1 AND ?2 ORDER BY b.date,b.id"));
        st.bind(1, from).bind(2, to);
        ZPOS_LET(bills, db::read_all<PeriodBill>(st));
    }
    std::unordered_map<std::int64_t, std::size_t> at;
    at.reserve(bills.size());
    for (std::size_t i = 0; i < bills.size(); ++i) at.emplace(bills[i].id, i);
    ZPOS_LET(auto st, shop.db.prepare("SELECT l.bill_id,l.line_no,l.tax_bp,l.taxable,l.cgst,l.sgst,l.igst,l.cess "
                                      "FROM bills b JOIN bill_lines l ON l.bill_id=b.id "
                                      "WHERE b.date BETWEEN ?1 AND ?2"));
    st.bind(1, from).bind(2, to);
    for (;;) {
        ZPOS_LET(bool row, st.step());
        if (!row) break;
        ZPOS_LET(auto line, db::read_row<PeriodLine>(st));
        auto found = at.find(line.bill_id);
        if (found != at.end()) bills[found->second].lines.push_back(line);
    }
    for (auto& bill : bills) {
        auto by_line_no = [](const PeriodLine& a, const PeriodLine& b) { return a.line_no < b.line_no; };
        if (!std::is_sorted(bill.lines.begin(), bill.lines.end(), by_line_no))
            std::stable_sort(bill.lines.begin(), bill.lines.end(), by_line_no);
    }
    return bills;
}

// The two series of documents the shop issues, in the order listed.
struct Series {
    std::int64_t doc_num;
    std::string_view kind;
    std::string_view name;
};
constexpr Series kSeries[] = {
    {1, "sale", "Invoices for outward supply"},
    {5, "return", "Credit Note"},
};

// One entry per outlet and financial year, cancelled bills counted. The
// first and last numbers are those of the lowest and highest sequence
// numbers: compared as text, number 100000 would come before 99999.
Result<Json> gstr1_doc_issue(Shop& shop, std::string_view from, std::string_view to) {
    Json det = Json::array();
    for (const auto& series : kSeries) {
        ZPOS_LET(auto st,
                 shop.db.prepare("SELECT g.n,g.cancelled,"
                                 "(SELECT number FROM bills WHERE outlet_id=g.outlet_id AND kind=?1 AND fy=g.fy "
                                 "AND seq=g.lo),"
                                 "(SELECT number FROM bills WHERE outlet_id=g.outlet_id AND kind=?1 AND fy=g.fy "
                                 "AND seq=g.hi) "
                                 "FROM (SELECT outlet_id,fy,MIN(seq) AS lo,MAX(seq) AS hi,COUNT(*) AS n,"
                                 "SUM(status='cancelled') AS cancelled FROM bills "
                                 "WHERE kind=?1 AND date BETWEEN ?2 AND ?3 GROUP BY outlet_id,fy) g "
                                 "ORDER BY g.outlet_id,g.fy"));
        st.bind(1, series.kind).bind(2, from).bind(3, to);
        Json docs = Json::array();
        std::int64_t num = 0;
        for (;;) {
            ZPOS_LET(bool row, st.step());
            if (!row) break;
            ZPOS_LET(auto count, st.int64(0));
            ZPOS_LET(auto cancelled, st.int64(1));
            ZPOS_LET(auto first, st.text(2));
            ZPOS_LET(auto last, st.text(3));
            Json entry = Json::object();
            entry["num"] = ++num;
            entry["from"] = first;
            entry["to"] = last;
            entry["totnum"] = count;
            entry["cancel"] = cancelled;
            entry["net_issue"] = count - cancelled;
            docs.push_back(std::move(entry));
        }
        if (docs.empty()) continue;
        Json s = Json::object();
        s["doc_num"] = series.doc_num;
        s["doc_typ"] = series.name;
        s["docs"] = std::move(docs);
        det.push_back(std::move(s));
    }
    Json out = Json::object();
    out["doc_det"] = std::move(det);
    return out;
}

}  // namespace

Result<GstDocument> gstr1_json(Shop& shop, std::string_view from, std::string_view to, std::string_view fp) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    ZPOS_LET(const auto settings, load_settings(shop));
    if (!country_profile(settings).india_gst) return fail("GSTR-1 is for Indian GST only");
    if (settings.composition) return fail("composition dealers do not file GSTR-1; use the CMP-08 summary");
    if (settings.tax_id.empty()) return fail("enter the shop's GSTIN in Settings first");

    ZPOS_LET(const auto bills, period_bills(shop, from, to));
    std::vector<std::string> warnings;
    std::map<std::string, Json> b2b, b2cl, cdnr;
    Json cdnur = Json::array();
    B2csSums b2cs;

    // Only the bills listed one by one are built as objects; the many small
    // ones to unregistered buyers are only summed.
    for (const auto& bill : bills) {
        if (bill.kind != "sale" || bill.tax_mode == "no_tax") continue;
        if (bill.place_of_supply.empty()) warnings.push_back(fmt::format("{}: place of supply missing", bill.number));
        const bool registered = !bill.customer_gstin.empty();
        if (!registered && !(inter_state(bill) && bill.total > kB2clThreshold)) {
            ZPOS_TRY(add_to_b2cs(b2cs, bill, 1));
            continue;
        }
        ZPOS_LET(auto itms, gstr1_itms(bill));
        Json inv = Json::object();
        inv["inum"] = bill.number;
        inv["idt"] = gst_date(bill.date);
        inv["val"] = paise_to_json_rounded(bill.total);
        inv["itms"] = std::move(itms);
        if (registered) {
            inv["pos"] = bill.place_of_supply;
            inv["rchrg"] = "N";
            inv["inv_typ"] = "R";
            b2b.try_emplace(bill.customer_gstin, Json::array()).first->second.push_back(std::move(inv));
        } else {
            b2cl.try_emplace(bill.place_of_supply, Json::array()).first->second.push_back(std::move(inv));
        }
    }

    for (const auto& ret : bills) {
        if (ret.kind == "sale" || ret.tax_mode == "no_tax") continue;
        if (ret.original_bill_id && !ret.original_id) return not_found("bill {}", *ret.original_bill_id);
        const bool registered = !ret.customer_gstin.empty();
        if (!registered && !is_b2cl_original(ret)) {
            ZPOS_TRY(add_to_b2cs(b2cs, ret, -1));
            continue;
        }
        ZPOS_LET(auto itms, gstr1_itms(ret));
        Json note = Json::object();
        note["ntty"] = "C";
        note["nt_num"] = ret.number;
        note["nt_dt"] = gst_date(ret.date);
        note["val"] = paise_to_json_rounded(ret.total);
        note["pos"] = ret.place_of_supply;
        note["itms"] = std::move(itms);
        if (registered) {
            note["rchrg"] = "N";
            note["inv_typ"] = "R";
            cdnr.try_emplace(ret.customer_gstin, Json::array()).first->second.push_back(std::move(note));
        } else {
            note["typ"] = "B2CL";
            cdnur.push_back(std::move(note));
        }
    }

    ZPOS_LET(const auto hsn_rows, hsn_summary(shop, from, to));
    for (const auto& row : hsn_rows) {
        if (row.hsn.empty()) warnings.push_back(fmt::format("HSN code missing on items such as {}", row.description));
    }
    ZPOS_LET(auto hsn_b2b, gstr1_hsn_section(hsn_rows, true));
    ZPOS_LET(auto hsn_b2c, gstr1_hsn_section(hsn_rows, false));
    ZPOS_LET(auto doc_issue, gstr1_doc_issue(shop, from, to));

    Json doc = Json::object();
    doc["gstin"] = settings.tax_id;
    doc["fp"] = fp;
    doc["version"] = "GST3.2";
    doc["hash"] = "hash";
    doc["b2b"] = grouped_section(b2b, "ctin", "inv");
    doc["b2cl"] = grouped_section(b2cl, "pos", "inv");
    doc["b2cs"] = gstr1_b2cs_section(b2cs);
    doc["cdnr"] = grouped_section(cdnr, "ctin", "nt");
    doc["cdnur"] = std::move(cdnur);
    doc["hsn"] = Json::object();
    doc["hsn"]["hsn_b2b"] = std::move(hsn_b2b);
    doc["hsn"]["hsn_b2c"] = std::move(hsn_b2c);
    doc["doc_issue"] = std::move(doc_issue);
    ZPOS_LET(auto text, json_pretty(doc));
    return GstDocument{.text = std::move(text), .warnings = std::move(warnings)};
}

}  // namespace zpos
