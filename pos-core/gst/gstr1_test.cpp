#include "gst/gstr1.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gst/gst_fixture.h"

namespace zpos {
namespace {

using rec::Json;
using test::BillRow;
using test::LineRow;
using test::must;
using test::part;
using Pointer = Json::json_pointer;

class Gstr1Month : public test::ReportTest {};

// The month of the report shop, section by section; the figures are those
// of the fixture's table, in rupees.
TEST_F(Gstr1Month, EachSectionOfTheMonth) {
    const auto doc = must(gstr1_json(shop, test::kFrom, test::kTo, "052025"));
    const Json j = test::parsed(doc);
    const struct {
        const char* at;
        const char* json;
    } cases[] = {
        // Registered buyers by GSTIN: Deccan (27…) before Metro (29…). Metro's
        // bill is all 18 %: 50000 + 50000 + 90000 taxable, CGST 4500 + 4500 + 8100.
        {"/b2b",
         R"([{"ctin":"27AACCD5678B1ZP","inv":[{"idt":"03-05-2025","inum":"S2/2526/00001","inv_typ":"R","itms":[)"
         R"({"itm_det":{"csamt":0.0,"iamt":90.0,"rt":18.0,"txval":500.0},"num":118}],"pos":"27","rchrg":"N",)"
         R"("val":590.0}]},{"ctin":"29AABCM1234A1Z3","inv":[{"idt":"02-05-2025","inum":"S1/2526/00003",)"
         R"("inv_typ":"R","itms":[{"itm_det":{"camt":171.0,"csamt":0.0,"rt":18.0,"samt":171.0,"txval":1900.0},)"
         R"("num":118}],"pos":"29","rchrg":"N","val":2242.0}]}])"},
        // The Laptop to Maharashtra, Rs 1,41,600.00, is large.
        {"/b2cl",
         R"([{"inv":[{"idt":"10-05-2025","inum":"S2/2526/00002","itms":[{"itm_det":{"csamt":0.0,"iamt":21600.0,)"
         R"("rt":18.0,"txval":120000.0},"num":118}],"val":141600.0}],"pos":"27"}])"},
        // INTER before INTRA; within Karnataka the Soap is 2 sold less 1
        // returned (20000 - 10000), the 5 % row Rice and Shirts (40000 + 210000).
        {"/b2cs",
         R"([{"csamt":0.0,"iamt":3.38,"pos":"33","rt":5.0,"sply_ty":"INTER","txval":67.5,"typ":"OE"},)"
         R"({"csamt":36.0,"iamt":84.0,"pos":"33","rt":28.0,"sply_ty":"INTER","txval":300.0,"typ":"OE"},)"
         R"({"camt":62.5,"csamt":0.0,"pos":"29","rt":5.0,"samt":62.5,"sply_ty":"INTRA","txval":2500.0,"typ":"OE"},)"
         R"({"camt":9.0,"csamt":0.0,"pos":"29","rt":18.0,"samt":9.0,"sply_ty":"INTRA","txval":100.0,"typ":"OE"}])"},
        // Metro's return keeps its own positive amounts.
        {"/cdnr",
         R"([{"ctin":"29AABCM1234A1Z3","nt":[{"inv_typ":"R","itms":[{"itm_det":{"camt":9.0,"csamt":0.0,"rt":18.0,)"
         R"("samt":9.0,"txval":100.0},"num":118}],"nt_dt":"21-05-2025","nt_num":"R1/2526/00002","ntty":"C",)"
         R"("pos":"29","rchrg":"N","val":118.0}]}])"},
        {"/cdnur", "[]"},
        // Hand Wash (nos) and Soap (pcs) are one unit code under 3401 at 18 %:
        // one row, 8 + 6 units, 40000 + 140000 taxable, under the greater name.
        {"/hsn/hsn_b2b",
         R"([{"camt":117.0,"csamt":0.0,"desc":"Soap","hsn_sc":"3401","iamt":90.0,"num":1,"qty":14.0,"rt":18.0,)"
         R"("samt":117.0,"txval":1800.0,"uqc":"NOS"},{"camt":45.0,"csamt":0.0,"desc":"Repair","hsn_sc":"9987",)"
         R"("iamt":0.0,"num":2,"qty":1.0,"rt":18.0,"samt":45.0,"txval":500.0,"uqc":"OTH"}])"},
        {"/hsn/hsn_b2c",
         R"([{"camt":0.0,"csamt":0.0,"desc":"Loose Sugar","hsn_sc":"","iamt":3.38,"num":1,"qty":1.5,"rt":5.0,)"
         R"("samt":0.0,"txval":67.5,"uqc":"KGS"},{"camt":10.0,"csamt":0.0,"desc":"Rice 5kg","hsn_sc":"1006",)"
         R"("iamt":0.0,"num":2,"qty":1.0,"rt":5.0,"samt":10.0,"txval":400.0,"uqc":"BAG"},{"camt":0.0,)"
         R"("csamt":36.0,"desc":"Cola","hsn_sc":"2202","iamt":84.0,"num":3,"qty":3.0,"rt":28.0,"samt":0.0,)"
         R"("txval":300.0,"uqc":"BTL"},{"camt":9.0,"csamt":0.0,"desc":"Soap","hsn_sc":"3401","iamt":0.0,)"
         R"("num":4,"qty":1.0,"rt":18.0,"samt":9.0,"txval":100.0,"uqc":"NOS"},{"camt":52.5,"csamt":0.0,)"
         R"("desc":"Shirt","hsn_sc":"6105","iamt":0.0,"num":5,"qty":2.0,"rt":5.0,"samt":52.5,"txval":2100.0,)"
         R"("uqc":"NOS"},{"camt":0.0,"csamt":0.0,"desc":"Laptop","hsn_sc":"8471","iamt":21600.0,"num":6,)"
         R"("qty":1.0,"rt":18.0,"samt":0.0,"txval":120000.0,"uqc":"NOS"}])"},
        // The cancelled Rice sale S1/2526/00005 is counted and cancelled.
        {"/doc_issue",
         R"({"doc_det":[{"doc_num":1,"doc_typ":"Invoices for outward supply","docs":[{"cancel":1,)"
         R"("from":"S1/2526/00002","net_issue":3,"num":1,"to":"S1/2526/00005","totnum":4},{"cancel":0,)"
         R"("from":"S2/2526/00001","net_issue":2,"num":2,"to":"S2/2526/00002","totnum":2}]},{"doc_num":5,)"
         R"("doc_typ":"Credit Note","docs":[{"cancel":0,"from":"R1/2526/00001","net_issue":2,"num":1,)"
         R"("to":"R1/2526/00002","totnum":2}]}]})"},
        {"/fp", R"("052025")"},
        {"/gstin", R"("29AAGCK4321Q1Z1")"},
        {"/hash", R"("hash")"},
        {"/version", R"("GST3.2")"},
    };
    for (const auto& c : cases) EXPECT_EQ(part(j, Pointer(c.at)), c.json) << c.at;
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(doc.warnings, std::vector<std::string>{"HSN code missing on items such as Loose Sugar"});
}

class Gstr1 : public test::GstShop {
protected:
    GstDocument may() { return must(gstr1_json(shop, test::kFrom, test::kTo, "052025")); }
    Json doc() { return test::parsed(may()); }

    // An inter-state Laptop sale to an unregistered buyer in Maharashtra.
    std::int64_t laptop_to_27(std::int64_t seq, std::int64_t taxable, std::int64_t igst) {
        return write_sale({.seq = seq,
                           .place_of_supply = "27",
                           .tax_mode = "inter_state",
                           .lines = {{.item_id = 5, .taxable = taxable, .igst = igst}}});
    }
};

TEST_F(Gstr1, APeriodWithoutBillsIsAnEmptyReturn) {
    const auto empty = may();
    EXPECT_EQ(empty.text,
              "{\n"
              "  \"b2b\": [],\n"
              "  \"b2cl\": [],\n"
              "  \"b2cs\": [],\n"
              "  \"cdnr\": [],\n"
              "  \"cdnur\": [],\n"
              "  \"doc_issue\": {\n"
              "    \"doc_det\": []\n"
              "  },\n"
              "  \"fp\": \"052025\",\n"
              "  \"gstin\": \"29AAGCK4321Q1Z1\",\n"
              "  \"hash\": \"hash\",\n"
              "  \"hsn\": {\n"
              "    \"hsn_b2b\": [],\n"
              "    \"hsn_b2c\": []\n"
              "  },\n"
              "  \"version\": \"GST3.2\"\n"
              "}");
    EXPECT_TRUE(empty.warnings.empty());
}

// The gate, first failure first: each case also fails every later test.
TEST_F(Gstr1, TheGateInOrder) {
    const struct {
        const char* country;
        bool composition;
        const char* tax_id;
        const char* answer;
    } cases[] = {
        {"AE", true, "", "GSTR-1 is for Indian GST only"},
        {"XX", false, "29AAGCK4321Q1Z1", "GSTR-1 is for Indian GST only"},
        {"IN", true, "", "composition dealers do not file GSTR-1; use the CMP-08 summary"},
        {"in", false, "", "enter the shop's GSTIN in Settings first"},
    };
    for (const auto& c : cases) {
        change_settings([&](Settings& s) {
            s.country = c.country;
            s.composition = c.composition;
            s.tax_id = c.tax_id;
        });
        auto answer = gstr1_json(shop, test::kFrom, test::kTo, "052025");
        ASSERT_FALSE(answer) << c.answer;
        EXPECT_EQ(answer.error().text(), c.answer);
    }
}

// Registered buyers go to b2b whatever the size; an inter-state invoice to
// an unregistered buyer goes to b2cl only above Rs 1,00,000.00; an
// intra-state one of any size is summed in b2cs.
TEST_F(Gstr1, SalesGoByBuyerAndSize) {
    laptop_to_27(1, 8474576, 1525424);  // Rs 1,00,000.00 exactly
    laptop_to_27(2, 8474577, 1525424);  // one paisa more
    write_sale({.seq = 3, .lines = {{.item_id = 5, .taxable = 50000000, .cgst = 4500000, .sgst = 4500000}}});
    write_sale({.seq = 4,
                .customer_gstin = test::kDeccanGstin,
                .place_of_supply = "27",
                .tax_mode = "inter_state",
                .lines = {{.item_id = 1, .taxable = 1000, .igst = 180}}});
    const Json j = doc();
    EXPECT_EQ(part(j, Pointer("/b2cl")),
              R"([{"inv":[{"idt":"05-05-2025","inum":"S1/2526/00002","itms":[{"itm_det":{"csamt":0.0,)"
              R"("iamt":15254.24,"rt":18.0,"txval":84745.77},"num":118}],"val":100000.01}],"pos":"27"}])");
    EXPECT_EQ(part(j, Pointer("/b2cs")),
              R"([{"csamt":0.0,"iamt":15254.24,"pos":"27","rt":18.0,"sply_ty":"INTER","txval":84745.76,)"
              R"("typ":"OE"},{"camt":45000.0,"csamt":0.0,"pos":"29","rt":18.0,"samt":45000.0,"sply_ty":"INTRA",)"
              R"("txval":500000.0,"typ":"OE"}])");
    EXPECT_EQ(part(j, Pointer("/b2b")),
              R"([{"ctin":"27AACCD5678B1ZP","inv":[{"idt":"05-05-2025","inum":"S1/2526/00004","inv_typ":"R",)"
              R"("itms":[{"itm_det":{"csamt":0.0,"iamt":1.8,"rt":18.0,"txval":10.0},"num":118}],"pos":"27",)"
              R"("rchrg":"N","val":11.8}]}])");
}

// A return to a registered buyer is a cdnr note; one against a large
// inter-state sale is a cdnur note; any other is taken off b2cs under its
// own supply type, place and rates, and a row that nets to zero is left out.
TEST_F(Gstr1, ReturnsFollowTheirBuyerAndTheirSale) {
    const auto small = laptop_to_27(1, 8474576, 1525424);
    const auto large = laptop_to_27(2, 8474577, 1525424);
    // Sold in April, outside the period: still the sale a return is tested by.
    const auto april =
        write_sale({.seq = 3,
                    .date = "2025-04-20",
                    .lines = {{.item_id = 3, .tax_bp = 500, .taxable = 40000, .cgst = 1000, .sgst = 1000}}});
    const auto rice =
        write_sale({.seq = 4, .lines = {{.item_id = 3, .tax_bp = 500, .taxable = 40000, .cgst = 1000, .sgst = 1000}}});
    const auto to_metro = write_sale({.seq = 5,
                                      .customer_gstin = test::kMetroGstin,
                                      .lines = {{.item_id = 1, .taxable = 10000, .cgst = 900, .sgst = 900}}});
    auto ret = [&](std::int64_t seq, std::int64_t original, BillRow r) {
        r.kind = "return";
        r.number = fmt::format("R1/2526/{:05}", seq);
        r.seq = seq;
        r.date = "2025-05-20";
        r.original_bill_id = original;
        return write_bill(r);
    };
    ret(1, large,
        {.place_of_supply = "27",
         .tax_mode = "inter_state",
         .lines = {{.item_id = 5, .taxable = 847458, .igst = 152542}}});
    ret(2, small,
        {.place_of_supply = "27",
         .tax_mode = "inter_state",
         .lines = {{.item_id = 5, .taxable = 847458, .igst = 152542}}});
    ret(3, rice, {.lines = {{.item_id = 3, .tax_bp = 500, .taxable = 40000, .cgst = 1000, .sgst = 1000}}});
    ret(4, april, {.lines = {{.item_id = 3, .tax_bp = 500, .taxable = 20000, .cgst = 500, .sgst = 500}}});
    ret(5, to_metro,
        {.customer_gstin = test::kMetroGstin, .lines = {{.item_id = 1, .taxable = 10000, .cgst = 900, .sgst = 900}}});
    const Json j = doc();
    EXPECT_EQ(part(j, Pointer("/cdnur")),
              R"([{"itms":[{"itm_det":{"csamt":0.0,"iamt":1525.42,"rt":18.0,"txval":8474.58},"num":118}],)"
              R"("nt_dt":"20-05-2025","nt_num":"R1/2526/00001","ntty":"C","pos":"27","typ":"B2CL","val":10000.0}])");
    EXPECT_EQ(part(j, Pointer("/cdnr")),
              R"([{"ctin":"29AABCM1234A1Z3","nt":[{"inv_typ":"R","itms":[{"itm_det":{"camt":9.0,"csamt":0.0,)"
              R"("rt":18.0,"samt":9.0,"txval":100.0},"num":118}],"nt_dt":"20-05-2025","nt_num":"R1/2526/00005",)"
              R"("ntty":"C","pos":"29","rchrg":"N","val":118.0}]}])");
    // 8474576 - 847458 across states; within Karnataka the Rice sold and
    // returned nets to nothing and April's Rice is taken off (-20000).
    EXPECT_EQ(part(j, Pointer("/b2cs")),
              R"([{"csamt":0.0,"iamt":13728.82,"pos":"27","rt":18.0,"sply_ty":"INTER","txval":76271.18,)"
              R"("typ":"OE"},{"camt":-5.0,"csamt":0.0,"pos":"29","rt":5.0,"samt":-5.0,"sply_ty":"INTRA",)"
              R"("txval":-200.0,"typ":"OE"}])");
    EXPECT_EQ(part(j, Pointer("/b2cl/0/inv/0/inum")), R"("S1/2526/00002")");
}

TEST_F(Gstr1, ARateNumberedWhereItFirstOccursOnTheBill) {
    write_sale({.seq = 1,
                .customer_gstin = test::kMetroGstin,
                .lines = {{.item_id = 3, .tax_bp = 500, .taxable = 40000, .cgst = 1000, .sgst = 1000},
                          {.item_id = 1, .tax_bp = 1800, .taxable = 10000, .cgst = 900, .sgst = 900},
                          {.item_id = 3, .tax_bp = 500, .taxable = 20000, .cgst = 500, .sgst = 500},
                          {.item_id = 6, .tax_bp = 250, .taxable = 100, .cgst = 1, .sgst = 2}}});
    EXPECT_EQ(part(doc(), Pointer("/b2b/0/inv/0/itms")),
              R"([{"itm_det":{"camt":15.0,"csamt":0.0,"rt":5.0,"samt":15.0,"txval":600.0},"num":105},)"
              R"({"itm_det":{"camt":9.0,"csamt":0.0,"rt":18.0,"samt":9.0,"txval":100.0},"num":218},)"
              R"({"itm_det":{"camt":0.01,"csamt":0.0,"rt":2.5,"samt":0.02,"txval":1.0},"num":302}])");
    // The bill's line order counts, not the order the rows were written in.
    exec("UPDATE bill_lines SET line_no=5-line_no");
    EXPECT_EQ(part(doc(), Pointer("/b2b/0/inv/0/itms")),
              R"([{"itm_det":{"camt":0.01,"csamt":0.0,"rt":2.5,"samt":0.02,"txval":1.0},"num":102},)"
              R"({"itm_det":{"camt":15.0,"csamt":0.0,"rt":5.0,"samt":15.0,"txval":600.0},"num":205},)"
              R"({"itm_det":{"camt":9.0,"csamt":0.0,"rt":18.0,"samt":9.0,"txval":100.0},"num":318}])");
}

// Bills without GST are in no section and draw no warning, even without a
// place of supply; like cancelled bills they are still documents issued.
TEST_F(Gstr1, BillsWithoutTaxOrCancelledCountOnlyAsDocuments) {
    // The return's sale is not in the file: a return without tax is left
    // out before its sale is looked for.
    exec("PRAGMA foreign_keys=OFF");
    write_sale({.seq = 1,
                .customer_gstin = test::kMetroGstin,
                .place_of_supply = "",
                .tax_mode = "no_tax",
                .lines = {{.item_id = 3, .tax_bp = 0, .taxable = 42000}}});
    write_sale(
        {.status = "cancelled", .seq = 2, .lines = {{.item_id = 1, .taxable = 10000, .cgst = 900, .sgst = 900}}});
    write_bill({.kind = "return",
                .number = "R1/2526/00001",
                .seq = 1,
                .place_of_supply = "",
                .tax_mode = "no_tax",
                .original_bill_id = 999,
                .lines = {{.item_id = 3, .tax_bp = 0, .taxable = 42000}}});
    const auto d = may();
    const Json j = test::parsed(d);
    for (const char* at : {"/b2b", "/b2cl", "/b2cs", "/cdnr", "/cdnur", "/hsn/hsn_b2b", "/hsn/hsn_b2c"})
        EXPECT_EQ(part(j, Pointer(at)), "[]") << at;
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_EQ(part(j, Pointer("/doc_issue")),
              R"({"doc_det":[{"doc_num":1,"doc_typ":"Invoices for outward supply","docs":[{"cancel":1,)"
              R"("from":"S1/2526/00001","net_issue":1,"num":1,"to":"S1/2526/00002","totnum":2}]},{"doc_num":5,)"
              R"("doc_typ":"Credit Note","docs":[{"cancel":0,"from":"R1/2526/00001","net_issue":1,"num":1,)"
              R"("to":"R1/2526/00001","totnum":1}]}]})");
}

// The warnings in the order they arise: sales without a place of supply in
// bill order (still listed, with an empty one), then one per HSN summary row
// without a code, B2B rows first, even where the return's table merges them.
TEST_F(Gstr1, WarningsInTheOrderTheyArise) {
    exec("INSERT INTO items(id,code,name,hsn,unit,tax_bp) VALUES(9,'SALT','Salt','','kgs',500)");
    write_sale({.seq = 2,
                .date = "2025-05-03",
                .customer_gstin = test::kMetroGstin,
                .place_of_supply = "",
                .lines = {{.item_id = 9, .tax_bp = 500, .taxable = 2000, .cgst = 50, .sgst = 50}}});
    write_sale({.seq = 1,
                .date = "2025-05-04",
                .place_of_supply = "",
                .lines = {{.item_id = 7, .tax_bp = 500, .taxable = 4500, .cgst = 112, .sgst = 113},
                          {.item_id = 9, .tax_bp = 500, .taxable = 2000, .cgst = 50, .sgst = 50}}});
    const auto d = may();
    EXPECT_EQ(d.warnings, (std::vector<std::string>{
                              "S1/2526/00002: place of supply missing",
                              "S1/2526/00001: place of supply missing",
                              "HSN code missing on items such as Salt",
                              "HSN code missing on items such as Loose Sugar",
                              "HSN code missing on items such as Salt",
                          }));
    const Json j = test::parsed(d);
    EXPECT_EQ(part(j, Pointer("/b2b/0/inv/0/pos")), R"("")");
    // Sugar (kg) and Salt (kgs) are one unit code with no HSN code.
    EXPECT_EQ(part(j, Pointer("/hsn/hsn_b2c")),
              R"([{"camt":1.62,"csamt":0.0,"desc":"Salt","hsn_sc":"","iamt":0.0,"num":1,"qty":2.0,"rt":5.0,)"
              R"("samt":1.63,"txval":65.0,"uqc":"KGS"}])");
}

// Rows of one HSN code, unit code and rate are merged where the first
// stood, summed in paise before they become rupees (0.1 + 0.2 in doubles is
// not 0.3), the greater name cut to 30 characters, numbered after merging.
TEST_F(Gstr1, HsnRowsOfOneCodeUnitAndRateAreOne) {
    exec(
        "INSERT INTO items(id,code,name,hsn,unit,tax_bp) VALUES"
        "(9,'OIL','Virgin Coconut Hair Oil — Cold Pressed 500 ml','3401','pc',1800)");
    write_sale({.seq = 1,
                .lines = {{.item_id = 2, .qty = 2000, .taxable = 10, .cgst = 1, .sgst = 1, .cess = 10},
                          {.item_id = 3, .tax_bp = 500, .taxable = 40000, .cgst = 1000, .sgst = 1000},
                          {.item_id = 1, .taxable = 20, .cgst = 2, .sgst = 2, .cess = 20},
                          {.item_id = 9, .taxable = 30000, .cgst = 2700, .sgst = 2700}}});
    EXPECT_EQ(part(doc(), Pointer("/hsn/hsn_b2c")),
              R"([{"camt":10.0,"csamt":0.0,"desc":"Rice 5kg","hsn_sc":"1006","iamt":0.0,"num":1,"qty":1.0,)"
              R"("rt":5.0,"samt":10.0,"txval":400.0,"uqc":"BAG"},{"camt":27.03,"csamt":0.3,)"
              R"("desc":"Virgin Coconut Hair Oil — Cold","hsn_sc":"3401","iamt":0.0,"num":2,"qty":4.0,"rt":18.0,)"
              R"("samt":27.03,"txval":300.3,"uqc":"NOS"}])");
    // The summary itself keeps a row per unit text.
    EXPECT_EQ(must(hsn_summary(shop, test::kFrom, test::kTo)).size(), 4u);
}

// One entry per outlet and financial year, by outlet; from and to are the
// bills of the lowest and highest sequence numbers, so a series past 99999
// runs from 99999 to 100003 and not from 100000 to 99999.
TEST_F(Gstr1, DocumentSeriesByOutletAndYear) {
    for (std::int64_t seq : {99999, 100000, 100001, 100002, 100003})
        write_sale({.fy = "2425", .seq = seq, .date = "2025-03-30", .lines = {}});
    for (std::int64_t seq : {1, 2}) write_sale({.seq = seq, .date = "2025-04-02", .lines = {}});
    write_sale({.status = "cancelled", .outlet_id = branch, .seq = 1, .date = "2025-04-01", .lines = {}});
    const auto d = must(gstr1_json(shop, "2025-03-01", "2025-04-30", "042025"));
    EXPECT_EQ(part(test::parsed(d), Pointer("/doc_issue/doc_det")),
              R"([{"doc_num":1,"doc_typ":"Invoices for outward supply","docs":[)"
              R"({"cancel":0,"from":"S1/2425/99999","net_issue":5,"num":1,"to":"S1/2425/100003","totnum":5},)"
              R"({"cancel":0,"from":"S1/2526/00001","net_issue":2,"num":2,"to":"S1/2526/00002","totnum":2},)"
              R"({"cancel":1,"from":"S2/2526/00001","net_issue":0,"num":3,"to":"S2/2526/00001","totnum":1}]}])");
}

// A return whose sale is not in the file fails the return as loading that
// sale would, naming it.
TEST_F(Gstr1, AReturnWhoseSaleIsGone) {
    exec("PRAGMA foreign_keys=OFF");
    write_bill({.kind = "return",
                .number = "R1/2526/00001",
                .seq = 1,
                .original_bill_id = 77,
                .lines = {{.item_id = 1, .taxable = 10000, .cgst = 900, .sgst = 900}}});
    auto answer = gstr1_json(shop, test::kFrom, test::kTo, "052025");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), "not found: bill 77");
}

}  // namespace
}  // namespace zpos
