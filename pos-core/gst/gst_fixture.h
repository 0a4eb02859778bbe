// The report shop (reports/report_fixture.h) with a way to write a bill
// straight into the file, figures as given, for the cases the GST documents
// route by amount, mode or number: a total of exactly Rs 1,00,000.00, a
// bill without tax, a number past 99999, a return whose sale is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/record.h"
#include "gst/gst_json.h"
#include "gst/hsn.h"
#include "reports/report_fixture.h"

namespace zpos {

// A failed comparison shows the row as the page gets it.
inline void PrintTo(const HsnRow& row, std::ostream* os) { *os << rec::dump_compact(rec::to_reply(row)); }

}  // namespace zpos

namespace zpos::test {

// One line: the item (its name, HSN code and unit are copied from the
// catalogue), the quantity in thousandths, the rate and the amounts in paise.
// The total is the taxable value and the taxes.
struct LineRow {
    std::int64_t item_id = 1;
    std::int64_t qty = 1000;
    std::int64_t tax_bp = 1800;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

// A bill's row; the totals are the sums of its lines.
struct BillRow {
    std::string kind = "sale";
    std::string status = "final";
    std::int64_t outlet_id = 1;
    std::string number{};
    std::string fy = "2526";
    std::int64_t seq = 0;
    std::string date = "2025-05-05";
    std::string customer_gstin{};
    std::string place_of_supply = "29";
    std::string tax_mode = "intra_state";
    std::optional<std::int64_t> original_bill_id{};
    std::vector<LineRow> lines{};
};

class GstShop : public ReportShop {
protected:
    // Writes the bill and its lines as they are given; answers its id.
    std::int64_t write_bill(const BillRow& b) {
        std::int64_t taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0;
        for (const auto& l : b.lines) {
            taxable += l.taxable;
            cgst += l.cgst;
            sgst += l.sgst;
            igst += l.igst;
            cess += l.cess;
        }
        const std::int64_t total = taxable + cgst + sgst + igst + cess;
        auto st = must(shop.db.prepare(
            "INSERT INTO bills(kind,status,outlet_id,counter,number,fy,seq,date,user,customer_gstin,place_of_supply,"
            "tax_mode,original_bill_id,gross,discount,taxable,cgst,sgst,igst,cess,round_off,total) VALUES(?1,?2,?3,"
            "'1',?4,?5,?6,?7,'Asha',?8,?9,?10,?11,?12,0,?12,?13,?14,?15,?16,0,?17)"));
        st.bind(1, b.kind).bind(2, b.status).bind(3, b.outlet_id).bind(4, b.number).bind(5, b.fy).bind(6, b.seq);
        st.bind(7, b.date).bind(8, b.customer_gstin).bind(9, b.place_of_supply).bind(10, b.tax_mode);
        st.bind(11, b.original_bill_id).bind(12, taxable).bind(13, cgst).bind(14, sgst).bind(15, igst);
        st.bind(16, cess).bind(17, total);
        must_do(st.run());
        const std::int64_t id = shop.db.last_insert_rowid();
        std::int64_t line_no = 0;
        for (const auto& l : b.lines) {
            auto ins = must(shop.db.prepare(
                "INSERT INTO bill_lines(bill_id,line_no,item_id,name,hsn,unit,qty,base_qty,price,gross,discount,"
                "taxable,tax_bp,cgst,sgst,igst,cess,total) SELECT ?1,?2,id,name,hsn,unit,?3,?3,0,?4,0,?4,?5,?6,?7,"
                "?8,?9,?4+?6+?7+?8+?9 FROM items WHERE id=?10"));
            ins.bind(1, id).bind(2, ++line_no).bind(3, l.qty).bind(4, l.taxable).bind(5, l.tax_bp).bind(6, l.cgst);
            ins.bind(7, l.sgst).bind(8, l.igst).bind(9, l.cess).bind(10, l.item_id);
            must_do(ins.run());
        }
        return id;
    }

    // A sale numbered S{outlet}/{fy}/{seq:05}.
    std::int64_t write_sale(BillRow b) {
        if (b.number.empty()) b.number = fmt::format("S{}/{}/{:05}", b.outlet_id, b.fy, b.seq);
        return write_bill(b);
    }

    // Changes the stored settings as they are, without the checks of a save.
    template <typename Change>
    void change_settings(Change change) {
        auto s = must(load_settings(shop));
        change(s);
        must_do(save_settings_json(shop, s));
    }
};

// A document's text read back, and one part of it as compact text, so a
// test states the part it is about.
inline rec::Json parsed(const GstDocument& doc) { return rec::Json::parse(doc.text); }
inline std::string part(const rec::Json& doc, const rec::Json::json_pointer& at) { return doc.at(at).dump(); }

}  // namespace zpos::test
