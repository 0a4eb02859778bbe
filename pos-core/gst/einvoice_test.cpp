#include "gst/einvoice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gst/gst_fixture.h"

namespace zpos {
namespace {

using rec::Json;
using test::must;
using test::part;
using Pointer = Json::json_pointer;

TEST(EInvoiceAddress, PinCodesLinesAndLocalities) {
    const struct {
        const char* address;
        const char* pin;
        const char* line1;
        const char* locality;
    } cases[] = {
        {"Shop 4, MG Road\nIndiranagar\nBengaluru 560034", "560034", "Shop 4", "Indiranagar"},
        {"Plot 7 MIDC Bhosari", "", "Plot 7 MIDC Bhosari", "Plot 7 MIDC Bhosari"},
        // Seven digits are no PIN code; the search goes on past them.
        {"Unit 1234567, Peenya 560058", "560058", "Unit 1234567", "Unit 1234567"},
        // A phone number holds no PIN code, so its piece is a locality.
        {"Near Bus Stand, 9845012345", "", "Near Bus Stand", "9845012345"},
        {"PIN560001, Hubli", "560001", "PIN560001", "Hubli"},
        {" , \n , Bengaluru 560001", "560001", "", ""},
        {"", "", "", ""},
        // Cuts count characters: 101 of them in the first piece, 51 in the last.
        {"\xE0\xA4\x95\xE0\xA4\xBE"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,"
         " \xE0\xA4\x95\xE0\xA4\xBE"
         "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb ",
         "",
         "\xE0\xA4\x95\xE0\xA4\xBE"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "\xE0\xA4\x95\xE0\xA4\xBE"
         "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_pin_code(c.address), c.pin) << c.address;
        EXPECT_EQ(address_line1(c.address), c.line1) << c.address;
        EXPECT_EQ(address_locality(c.address), c.locality) << c.address;
    }
    EXPECT_EQ(vehicle_number(" KA 05\tMN 2468 "), "KA05\tMN2468");
}

class EInvoice : public test::ReportTest {
protected:
    Json doc(std::int64_t bill_id, std::string_view vehicle = "", std::int64_t distance = 0) {
        return test::parsed(must(einvoice_json(shop, bill_id, vehicle, distance)))[0];
    }
    std::vector<std::string> warnings(std::int64_t bill_id) {
        return must(einvoice_json(shop, bill_id, "", 0)).warnings;
    }
};

// The seller is the outlet, with the shop's address and GSTIN where the
// outlet has none of its own (the first outlet is made with the shop's); the buyer is the customer's record, or the
// name on a walk-in bill with no address at all.
TEST_F(EInvoice, SellerAndBuyer) {
    EXPECT_EQ(part(doc(b2b_intra.id), Pointer("/SellerDtls")),
              R"({"Addr1":"12 MG Road","Gstin":"29AAGCK4321Q1Z1","LglNm":"Kaveri Mart Private Limited",)"
              R"("Loc":"12 MG Road","Pin":560001,"Stcd":"29","TrdNm":"Kaveri Mart"})");
    EXPECT_EQ(part(doc(b2b_intra.id), Pointer("/BuyerDtls")),
              R"({"Addr1":"45 Industrial Area","Gstin":"29AABCM1234A1Z3","LglNm":"Metro Traders","Loc":"Peenya",)"
              R"("Pin":560058,"Pos":"29","Stcd":"29"})");
    EXPECT_EQ(part(doc(b2b_inter.id), Pointer("/SellerDtls")),
              R"({"Addr1":"4 Station Road","Gstin":"29AAGCK4321Q1Z1","LglNm":"Kaveri Mart Private Limited",)"
              R"("Loc":"4 Station Road","Pin":570001,"Stcd":"29","TrdNm":"Kaveri Mart"})");
    EXPECT_EQ(part(doc(b2b_inter.id), Pointer("/BuyerDtls")),
              R"({"Addr1":"Plot 7","Gstin":"27AACCD5678B1ZP","LglNm":"Deccan Supplies","Loc":"MIDC Bhosari",)"
              R"("Pin":411026,"Pos":"27","Stcd":"27"})");
    EXPECT_EQ(warnings(b2b_intra.id), std::vector<std::string>{});

    exec("UPDATE outlets SET gstin='29AAGCK4321Q2Z0' WHERE id=2");
    EXPECT_EQ(part(doc(b2b_inter.id), Pointer("/SellerDtls/Gstin")), R"("29AAGCK4321Q2Z0")");

    const auto walk_in_b2b =
        sell("2025-05-06", "10:00:00", 1,
             fmt::format(R"({{"customer_name":"Lakshmi Stores","customer_gstin":"{}","place_of_supply":"33",)"
                         R"("lines":[[2,null,null,"",1000]]}})",
                         test::kChennaiGstin));
    // Without an address of its own the outlet is at the shop's address.
    exec("UPDATE outlets SET address='' WHERE id=1");
    auto settings = must(load_settings(shop));
    settings.address = "9 Residency Road, Bengaluru";
    ASSERT_TRUE(save_settings_json(shop, settings));
    EXPECT_EQ(part(doc(walk_in_b2b.id), Pointer("/BuyerDtls")),
              R"({"Addr1":"","Gstin":"33AAACT1111C1ZC","LglNm":"Lakshmi Stores","Loc":"","Pin":0,"Pos":"33",)"
              R"("Stcd":"33"})");
    EXPECT_EQ(part(doc(walk_in_b2b.id), Pointer("/SellerDtls")),
              R"({"Addr1":"9 Residency Road","Gstin":"29AAGCK4321Q1Z1","LglNm":"Kaveri Mart Private Limited",)"
              R"("Loc":"Bengaluru","Pin":0,"Stcd":"29","TrdNm":"Kaveri Mart"})");
    EXPECT_EQ(warnings(walk_in_b2b.id),
              (std::vector<std::string>{"shop address needs a 6-digit PIN code",
                                        "customer address with a 6-digit PIN code is required"}));
}

// Each line priced per selling unit before tax and discount. A price that
// included tax has its discount including tax too, so the tax (and cess) is
// taken out of the gross value: 3 Cola at Rs 140.00 including 28 % and 12 %
// cess with Rs 14.00 off are Rs 100.00 each and Rs 10.00 off, not Rs 101.33.
TEST_F(EInvoice, ItemValuesIncludingAndExcludingTax) {
    const auto bill = sell("2025-05-06", "10:00:00", 1,
                           fmt::format(R"({{"customer_id":{},"lines":[[1,null,null,"",1000],)"
                                       R"([2,null,null,"",2000,null,0,1000],[7,null,null,"",1500],)"
                                       R"([6,null,null,"",3000,null,0,1400],[4,null,null,"",1000]]}})",
                                       metro));
    const auto e = must(einvoice_json(shop, bill.id, "", 0));
    const Json j = test::parsed(e)[0];
    const struct {
        const char* at;
        const char* json;
    } cases[] = {
        // Soap at Rs 118.00 including 18 %, nothing off.
        {"/ItemList/0",
         R"({"AssAmt":100.0,"CesAmt":0.0,"CesRt":0.0,"CgstAmt":9.0,"Discount":0.0,"GstRt":18.0,"HsnCd":"3401",)"
         R"("IgstAmt":0.0,"IsServc":"N","PrdDesc":"Soap","Qty":1.0,"SgstAmt":9.0,"SlNo":"1","TotAmt":100.0,)"
         R"("TotItemVal":118.0,"Unit":"NOS","UnitPrice":100.0})"},
        // 2 Hand Wash at Rs 50.00 before tax, Rs 10.00 off.
        {"/ItemList/1",
         R"({"AssAmt":90.0,"CesAmt":0.0,"CesRt":0.0,"CgstAmt":8.1,"Discount":10.0,"GstRt":18.0,"HsnCd":"3401",)"
         R"("IgstAmt":0.0,"IsServc":"N","PrdDesc":"Hand Wash","Qty":2.0,"SgstAmt":8.1,"SlNo":"2","TotAmt":100.0,)"
         R"("TotItemVal":106.2,"Unit":"NOS","UnitPrice":50.0})"},
        // 1.5 kg of Sugar at Rs 45.00 a kg.
        {"/ItemList/2",
         R"({"AssAmt":67.5,"CesAmt":0.0,"CesRt":0.0,"CgstAmt":1.69,"Discount":0.0,"GstRt":5.0,"HsnCd":"",)"
         R"("IgstAmt":0.0,"IsServc":"N","PrdDesc":"Loose Sugar","Qty":1.5,"SgstAmt":1.69,"SlNo":"3",)"
         R"("TotAmt":67.5,"TotItemVal":70.88,"Unit":"KGS","UnitPrice":45.0})"},
        {"/ItemList/3",
         R"({"AssAmt":290.0,"CesAmt":34.8,"CesRt":12.0,"CgstAmt":40.6,"Discount":10.0,"GstRt":28.0,)"
         R"("HsnCd":"2202","IgstAmt":0.0,"IsServc":"N","PrdDesc":"Cola","Qty":3.0,"SgstAmt":40.6,"SlNo":"4",)"
         R"("TotAmt":300.0,"TotItemVal":406.0,"Unit":"BTL","UnitPrice":100.0})"},
        // A service, under its SAC code.
        {"/ItemList/4",
         R"({"AssAmt":500.0,"CesAmt":0.0,"CesRt":0.0,"CgstAmt":45.0,"Discount":0.0,"GstRt":18.0,"HsnCd":"9987",)"
         R"("IgstAmt":0.0,"IsServc":"Y","PrdDesc":"Repair","Qty":1.0,"SgstAmt":45.0,"SlNo":"5","TotAmt":500.0,)"
         R"("TotItemVal":590.0,"Unit":"OTH","UnitPrice":500.0})"},
        // 11800 + 10620 + 7088 + 40600 + 59000 = 129108, rounded to 129100.
        {"/ValDtls", R"({"AssVal":1047.5,"CesVal":34.8,"CgstVal":104.39,"Discount":0,"IgstVal":0.0,"RndOffAmt":-0.08,)"
                     R"("SgstVal":104.39,"TotInvVal":1291.0})"},
    };
    for (const auto& c : cases) EXPECT_EQ(part(j, Pointer(c.at)), c.json) << c.at;
    EXPECT_EQ(j.at("ItemList").size(), 5u);
    EXPECT_EQ(e.warnings, std::vector<std::string>{"Loose Sugar: HSN code missing"});
}

// Soap typed at Rs 1,180.00 including 18 %, Rs 118.00 off: Rs 1,000.00 a
// unit and Rs 100.00 off, on an assessable Rs 900.00.
TEST_F(EInvoice, ATaxInclusiveDiscountIsTakenOffBeforeTax) {
    EXPECT_EQ(part(doc(b2b_intra.id), Pointer("/ItemList/2")),
              R"({"AssAmt":900.0,"CesAmt":0.0,"CesRt":0.0,"CgstAmt":81.0,"Discount":100.0,"GstRt":18.0,)"
              R"("HsnCd":"3401","IgstAmt":0.0,"IsServc":"N","PrdDesc":"Soap","Qty":1.0,"SgstAmt":81.0,)"
              R"("SlNo":"3","TotAmt":1000.0,"TotItemVal":1062.0,"Unit":"NOS","UnitPrice":1000.0})");
}

// The gate, first failure first: a cancelled bill to an unregistered buyer
// is refused as cancelled.
TEST_F(EInvoice, TheGateInOrder) {
    exec("PRAGMA foreign_keys=OFF");
    const auto id_of = [&](std::string_view sql) {
        exec(sql);
        return shop.db.last_insert_rowid();
    };
    const auto no_tax = id_of(fmt::format(
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,customer_gstin,tax_mode,gross,discount,"
        "taxable,cgst,sgst,igst,cess,round_off,total) VALUES('sale',1,'1','S1/2526/00090','2526',90,'2025-05-05',"
        "'Asha','{}','no_tax',0,0,0,0,0,0,0,0,0)",
        test::kMetroGstin));
    const auto nowhere = id_of(fmt::format(
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,customer_gstin,tax_mode,gross,discount,"
        "taxable,cgst,sgst,igst,cess,round_off,total) VALUES('sale',9,'1','X/2526/00001','2526',1,'2025-05-05',"
        "'Asha','{}','intra_state',0,0,0,0,0,0,0,0,0)",
        test::kMetroGstin));
    const auto orphan = id_of(fmt::format(
        "INSERT INTO bills(kind,outlet_id,counter,number,fy,seq,date,user,customer_gstin,tax_mode,original_bill_id,"
        "gross,discount,taxable,cgst,sgst,igst,cess,round_off,total) VALUES('return',1,'1','R1/2526/00090','2526',"
        "90,'2025-05-05','Asha','{}','intra_state',555,0,0,0,0,0,0,0,0,0)",
        test::kMetroGstin));
    exec(fmt::format("UPDATE bills SET status='cancelled' WHERE id={}", b2b_inter.id));
    const struct {
        std::int64_t id;
        const char* answer;
    } cases[] = {
        {999, "not found: bill 999"},
        {cancelled.id, "this bill is cancelled"},
        {b2b_inter.id, "this bill is cancelled"},
        {walk_in.id, "e-invoices are for bills to GST-registered customers (B2B)"},
        {large_inter.id, "e-invoices are for bills to GST-registered customers (B2B)"},
        {no_tax, "this bill carries no GST"},
        {nowhere, "not found: outlet 9"},
        // Past the gate: the sale a credit note names is not in the file.
        {orphan, "not found: bill 555"},
    };
    for (const auto& c : cases) {
        auto answer = einvoice_json(shop, c.id, "", 0);
        ASSERT_FALSE(answer) << c.answer;
        EXPECT_EQ(answer.error().text(), c.answer);
    }
}

// A credit note names the sale it takes back; a sale names none.
TEST_F(EInvoice, ACreditNoteNamesItsSale) {
    const Json note = doc(return_b2b);
    EXPECT_EQ(part(note, Pointer("/DocDtls")), R"({"Dt":"21/05/2025","No":"R1/2526/00002","Typ":"CRN"})");
    EXPECT_EQ(part(note, Pointer("/RefDtls")), R"({"PrecDocDtls":[{"InvDt":"02/05/2025","InvNo":"S1/2526/00003"}]})");
    const Json sale = doc(b2b_intra.id);
    EXPECT_EQ(part(sale, Pointer("/DocDtls")), R"({"Dt":"02/05/2025","No":"S1/2526/00003","Typ":"INV"})");
    EXPECT_FALSE(sale.contains("RefDtls"));
    EXPECT_EQ(part(sale, Pointer("/TranDtls")), R"({"IgstOnIntra":"N","RegRev":"N","SupTyp":"B2B","TaxSch":"GST"})");
    EXPECT_EQ(part(sale, Pointer("/Version")), R"("1.1")");
}

TEST_F(EInvoice, TheTransportBlockOnlyWithAVehicle) {
    const struct {
        const char* vehicle;
        std::int64_t distance;
        const char* ewb;  // nullptr: no block
    } cases[] = {
        {" ka 05 mn 2468 ", -5, R"({"Distance":0,"TransMode":"1","VehNo":"KA05MN2468","VehType":"R"})"},
        {"MH12AB1234", 120, R"({"Distance":120,"TransMode":"1","VehNo":"MH12AB1234","VehType":"R"})"},
        // Unicode white space is trimmed; inside, only U+0020 is taken out.
        {"\xC2\xA0ka\xC2\xA0"
         "01 ab\xC2\xA0",
         0,
         "{\"Distance\":0,\"TransMode\":\"1\",\"VehNo\":\"KA\xC2\xA0"
         "01AB\",\"VehType\":\"R\"}"},
        {"   ", 50, nullptr},
        {"", 50, nullptr},
    };
    for (const auto& c : cases) {
        const Json j = doc(b2b_inter.id, c.vehicle, c.distance);
        if (c.ewb) EXPECT_EQ(part(j, Pointer("/EwbDtls")), c.ewb) << c.vehicle;
        else EXPECT_FALSE(j.contains("EwbDtls")) << c.vehicle;
    }
}

// A name that is not UTF-8 (a damaged file) cannot be written: the
// document fails with the writer's reason instead of coming out empty.
TEST_F(EInvoice, ADocumentThatCannotBeWrittenFails) {
    exec(fmt::format("UPDATE bill_lines SET name=CAST(X'536F6170FF' AS TEXT) WHERE bill_id={}", b2b_inter.id));
    auto answer = einvoice_json(shop, b2b_inter.id, "", 0);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(),
              "the document could not be written: [json.exception.type_error.316] invalid UTF-8 byte at index 4: 0xFF");
}

}  // namespace
}  // namespace zpos
