/*
 * Checks the HSN summary, the GSTR-1 return and the e-invoice as exact answer text, all worked out
 * from one set of bills. The fixture's constructor writes those rows straight into the database,
 * and since GoogleTest builds a new fixture for each test, no test sees what another one did.
 * Every test logs in and then sends commands as JSON through pos(); the two document commands
 * answer a pair, whose expected text answered() builds from a readable raw string. A change to a
 * seeded row can therefore alter the expected figures of several tests at once.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// June 2025 at the Pune shop (state 27), written as finalising, returns and
// cancelling leave the rows:
//   S1/2526/00001  06-02  Deccan Supplies (27…, on record), no place of
//                  supply: 2 Tea at Rs 100.00 before 5 % (20000 + 500 +
//                  500), 1 Mixer at Rs 118.00 including 18 % less Rs 11.80
//                  (9000 + 810 + 810); round-off -20, total 31600
//   S1/2526/00002  06-05  walk-in to Karnataka: 5 Mixers (10000000 + IGST
//                  1800000), total 11800000
//   S1/2526/00003  06-07  walk-in: 1 Tea (10000 + 250 + 250), 0.5 kg Chana
//                  without HSN code (3000 + 75 + 75); round-off 50, 13700
//   S1/2526/00004  06-08  cancelled
//   R1/2526/00001  06-10  1 Mixer back from S1/2526/00002 (2000000 + 360000)
//   R1/2526/00002  06-12  1 Tea back from S1/2526/00001 (10000 + 250 + 250)
//   S1/2526/00005  07-01  outside the month
class GstCommands : public DispatchTest {
protected:
    GstCommands() {
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,tax_bp,price_includes_tax,price) VALUES"
            "(1,'TEA','Assam Tea 250g','0902','pkt',500,0,10000),(2,'MIX','Mixer Grinder','8509','pcs',1800,1,"
            "11800),(3,'CHANA','Loose Chana','','kg',500,0,6000);"
            "INSERT INTO customers(id,code,name,gstin,state_code,address) VALUES(1,'C00001','Deccan Supplies',"
            "'27AACCD5678B1ZP','27','Plot 7, MIDC Bhosari, Pune 411026');"
            "INSERT INTO bills(id,kind,status,outlet_id,counter,number,fy,seq,date,user,customer_id,customer_name,"
            "customer_gstin,place_of_supply,tax_mode,original_bill_id,gross,discount,taxable,cgst,sgst,igst,cess,"
            "round_off,total) VALUES"
            "(1,'sale','final',1,'1','S1/2526/00001','2526',1,'2025-06-02','Asha',1,'Deccan Supplies',"
            "'27AACCD5678B1ZP','','intra_state',NULL,31800,1180,29000,1060,1060,0,0,-20,31600),"
            "(2,'sale','final',1,'1','S1/2526/00002','2526',2,'2025-06-05','Asha',NULL,'','','29','inter_state',"
            "NULL,11800000,0,10000000,0,0,1800000,0,0,11800000),"
            "(3,'sale','final',1,'1','S1/2526/00003','2526',3,'2025-06-07','Asha',NULL,'','','27','intra_state',"
            "NULL,13000,0,13000,325,325,0,0,50,13700),"
            "(4,'sale','cancelled',1,'1','S1/2526/00004','2526',4,'2025-06-08','Asha',NULL,'','','27',"
            "'intra_state',NULL,10000,0,10000,250,250,0,0,0,10500),"
            "(5,'return','final',1,'1','R1/2526/00001','2526',1,'2025-06-10','Asha',NULL,'','','29','inter_state',"
            "2,2360000,0,2000000,0,0,360000,0,0,2360000),"
            "(6,'return','final',1,'1','R1/2526/00002','2526',2,'2025-06-12','Asha',1,'Deccan Supplies',"
            "'27AACCD5678B1ZP','','intra_state',1,10000,0,10000,250,250,0,0,0,10500),"
            "(7,'sale','final',1,'1','S1/2526/00005','2526',5,'2025-07-01','Asha',NULL,'','','27','intra_state',"
            "NULL,10000,0,10000,250,250,0,0,0,10500);"
            "INSERT INTO bill_lines(bill_id,line_no,item_id,name,hsn,unit,qty,factor,base_qty,price,gross,discount,"
            "taxable,tax_bp,cgst,sgst,igst,cess,total,original_line_id) VALUES"
            "(1,1,1,'Assam Tea 250g','0902','pkt',2000,1000,2000,10000,20000,0,20000,500,500,500,0,0,21000,0),"
            "(1,2,2,'Mixer Grinder','8509','pcs',1000,1000,1000,11800,11800,1180,9000,1800,810,810,0,0,10620,0),"
            "(2,1,2,'Mixer Grinder','8509','pcs',5000,1000,5000,2360000,11800000,0,10000000,1800,0,0,1800000,0,"
            "11800000,0),"
            "(3,1,1,'Assam Tea 250g','0902','pkt',1000,1000,1000,10000,10000,0,10000,500,250,250,0,0,10500,0),"
            "(3,2,3,'Loose Chana','','kg',500,1000,500,6000,3000,0,3000,500,75,75,0,0,3150,0),"
            "(4,1,1,'Assam Tea 250g','0902','pkt',1000,1000,1000,10000,10000,0,10000,500,250,250,0,0,10500,0),"
            "(5,1,2,'Mixer Grinder','8509','pcs',1000,1000,1000,2360000,2360000,0,2000000,1800,0,0,360000,0,"
            "2360000,3),"
            "(6,1,1,'Assam Tea 250g','0902','pkt',1000,1000,1000,10000,10000,0,10000,500,250,250,0,0,10500,1),"
            "(7,1,1,'Assam Tea 250g','0902','pkt',1000,1000,1000,10000,10000,0,10000,500,250,250,0,0,10500,0)");
    }

    // A document answered as [text, warnings]: the text as a JSON string.
    // The documents hold no backslash or control character but the line
    // breaks, so escaping the quotes and breaks is all it takes.
    static std::string answered(std::string_view text, std::string_view warnings) {
        // Turns the readable document into the one-line form in which it travels inside JSON: a
        // line holding "b2b": [ becomes \"b2b\": [ followed by \n written as two characters.
        std::string out = "[\"";
        for (char c : text) {
            if (c == '"') out += "\\\"";
            else if (c == '\n') out += "\\n";
            else out += c;
        }
        // The warnings are added as they stand, with no escaping, so the caller passes a complete
        // JSON array, "[]" when there are none.
        return out + "\"," + std::string(warnings) + "]";
    }
};

// Runs the same three calls twice, first with nobody logged in and then as a cashier, and expects
// one refusal text for all of them each time. The arguments are ones that the other tests use with
// success or close to it, bill 1 included, so the refusal comes from who is asking and not from
// what is asked.
TEST_F(GstCommands, ReportsAreForOwnersAndManagers) {
    login();
    // The cashier has to be created while the first user is still logged in; the logout that
    // follows is what lets the first loop run without a session. These steps are asserted because
    // the loops would prove nothing if one of them failed.
    ASSERT_EQ(pos("save_user", R"({"role":"cashier","id":0,"name":"Kiran","pin":"4321"})"), "2");
    ASSERT_EQ(pos("logout", "{}"), "null");
    const struct {
        const char* cmd;
        const char* a;
    } calls[] = {
        {"hsn_summary", R"({"from":"2025-06-01","to":"2025-06-30"})"},
        {"gstr1_json", R"({"from":"2025-06-01","to":"2025-06-30","fp":"062025"})"},
        {"einvoice_json", R"({"id":1,"vehicle":"","distance":0})"},
    };
    for (const auto& c : calls) EXPECT_EQ(pos(c.cmd, c.a), "ERR please log in first") << c.cmd;
    // The name given here comes back at the start of the refusal, so the two must be changed
    // together.
    login("Kiran", "4321");
    for (const auto& c : calls)
        EXPECT_EQ(pos(c.cmd, c.a), "ERR Kiran cannot do this; ask the owner or a manager") << c.cmd;
}

// Rows are split by whether the bill carries a customer GSTIN, then by HSN code and rate, and
// returns are taken off. Tea for the registered customer is 20000 less the 10000 that came back,
// leaving 10000 with 250 + 250 tax and quantity 1000. Mixers for walk-ins are 5 less 1: 10000000 -
// 2000000 = 8000000, with IGST 1800000 - 360000 = 1440000. The cancelled bill and the one of July
// add nothing. The order is part of the check: registered customers first, then the codes
// ascending, with the empty code ahead of 0902.
TEST_F(GstCommands, HsnSummary) {
    login();
    EXPECT_EQ(pos("hsn_summary", R"({"from":"2025-06-01","to":"2025-06-30"})"),
              R"([{"b2b":true,"cess":0,"cgst":250,"description":"Assam Tea 250g","hsn":"0902","igst":0,"qty":1000,)"
              R"("rate_bp":500,"sgst":250,"taxable":10000,"total":10500,"unit":"pkt"},{"b2b":true,"cess":0,)"
              R"("cgst":810,"description":"Mixer Grinder","hsn":"8509","igst":0,"qty":1000,"rate_bp":1800,)"
              R"("sgst":810,"taxable":9000,"total":10620,"unit":"pcs"},{"b2b":false,"cess":0,"cgst":75,)"
              R"("description":"Loose Chana","hsn":"","igst":0,"qty":500,"rate_bp":500,"sgst":75,"taxable":3000,)"
              R"("total":3150,"unit":"kg"},{"b2b":false,"cess":0,"cgst":250,"description":"Assam Tea 250g",)"
              R"("hsn":"0902","igst":0,"qty":1000,"rate_bp":500,"sgst":250,"taxable":10000,"total":10500,)"
              R"("unit":"pkt"},{"b2b":false,"cess":0,"cgst":0,"description":"Mixer Grinder","hsn":"8509",)"
              R"("igst":1440000,"qty":4000,"rate_bp":1800,"sgst":0,"taxable":8000000,"total":9440000,)"
              R"("unit":"pcs"}])");
    // A period without bills answers an empty list, not an error.
    EXPECT_EQ(pos("hsn_summary", R"({"from":"2025-08-01","to":"2025-08-31"})"), "[]");
}

// Covers a whole month in one answer, so that each seeded bill shows up in its own section: a
// registered customer's invoice, a large sale to another state, small sales, and a return of each
// of the first two kinds.
TEST_F(GstCommands, TheMonthsGstr1) {
    login();
    // Amounts turn from hundredths into rupees. The small sales are summed by rate: tea 10000 and
    // chana 3000 give txval 130.0, with 250 + 75 as camt 3.25. Returns do not lower the invoice
    // sections but stand as notes, under cdnr with a GSTIN and under cdnur without one; the hsn
    // section does net them, so tea is 200.0 in b2b but 100.0 in hsn_b2b. The cancelled bill
    // appears only in doc_issue, where 4 numbers less 1 cancelled leave net_issue 3. Layout and
    // key order count too, as the text is compared exactly.
    const char* text = R"({
  "b2b": [
    {
      "ctin": "27AACCD5678B1ZP",
      "inv": [
        {
          "idt": "02-06-2025",
          "inum": "S1/2526/00001",
          "inv_typ": "R",
          "itms": [
            {
              "itm_det": {
                "camt": 5.0,
                "csamt": 0.0,
                "rt": 5.0,
                "samt": 5.0,
                "txval": 200.0
              },
              "num": 105
            },
            {
              "itm_det": {
                "camt": 8.1,
                "csamt": 0.0,
                "rt": 18.0,
                "samt": 8.1,
                "txval": 90.0
              },
              "num": 218
            }
          ],
          "pos": "",
          "rchrg": "N",
          "val": 316.0
        }
      ]
    }
  ],
  "b2cl": [
    {
      "inv": [
        {
          "idt": "05-06-2025",
          "inum": "S1/2526/00002",
          "itms": [
            {
              "itm_det": {
                "csamt": 0.0,
                "iamt": 18000.0,
                "rt": 18.0,
                "txval": 100000.0
              },
              "num": 118
            }
          ],
          "val": 118000.0
        }
      ],
      "pos": "29"
    }
  ],
  "b2cs": [
    {
      "camt": 3.25,
      "csamt": 0.0,
      "pos": "27",
      "rt": 5.0,
      "samt": 3.25,
      "sply_ty": "INTRA",
      "txval": 130.0,
      "typ": "OE"
    }
  ],
  "cdnr": [
    {
      "ctin": "27AACCD5678B1ZP",
      "nt": [
        {
          "inv_typ": "R",
          "itms": [
            {
              "itm_det": {
                "camt": 2.5,
                "csamt": 0.0,
                "rt": 5.0,
                "samt": 2.5,
                "txval": 100.0
              },
              "num": 105
            }
          ],
          "nt_dt": "12-06-2025",
          "nt_num": "R1/2526/00002",
          "ntty": "C",
          "pos": "",
          "rchrg": "N",
          "val": 105.0
        }
      ]
    }
  ],
  "cdnur": [
    {
      "itms": [
        {
          "itm_det": {
            "csamt": 0.0,
            "iamt": 3600.0,
            "rt": 18.0,
            "txval": 20000.0
          },
          "num": 118
        }
      ],
      "nt_dt": "10-06-2025",
      "nt_num": "R1/2526/00001",
      "ntty": "C",
      "pos": "29",
      "typ": "B2CL",
      "val": 23600.0
    }
  ],
  "doc_issue": {
    "doc_det": [
      {
        "doc_num": 1,
        "doc_typ": "Invoices for outward supply",
        "docs": [
          {
            "cancel": 1,
            "from": "S1/2526/00001",
            "net_issue": 3,
            "num": 1,
            "to": "S1/2526/00004",
            "totnum": 4
          }
        ]
      },
      {
        "doc_num": 5,
        "doc_typ": "Credit Note",
        "docs": [
          {
            "cancel": 0,
            "from": "R1/2526/00001",
            "net_issue": 2,
            "num": 1,
            "to": "R1/2526/00002",
            "totnum": 2
          }
        ]
      }
    ]
  },
  "fp": "062025",
  "gstin": "27AAPFU0939F1ZV",
  "hash": "hash",
  "hsn": {
    "hsn_b2b": [
      {
        "camt": 2.5,
        "csamt": 0.0,
        "desc": "Assam Tea 250g",
        "hsn_sc": "0902",
        "iamt": 0.0,
        "num": 1,
        "qty": 1.0,
        "rt": 5.0,
        "samt": 2.5,
        "txval": 100.0,
        "uqc": "PAC"
      },
      {
        "camt": 8.1,
        "csamt": 0.0,
        "desc": "Mixer Grinder",
        "hsn_sc": "8509",
        "iamt": 0.0,
        "num": 2,
        "qty": 1.0,
        "rt": 18.0,
        "samt": 8.1,
        "txval": 90.0,
        "uqc": "NOS"
      }
    ],
    "hsn_b2c": [
      {
        "camt": 0.75,
        "csamt": 0.0,
        "desc": "Loose Chana",
        "hsn_sc": "",
        "iamt": 0.0,
        "num": 1,
        "qty": 0.5,
        "rt": 5.0,
        "samt": 0.75,
        "txval": 30.0,
        "uqc": "KGS"
      },
      {
        "camt": 2.5,
        "csamt": 0.0,
        "desc": "Assam Tea 250g",
        "hsn_sc": "0902",
        "iamt": 0.0,
        "num": 2,
        "qty": 1.0,
        "rt": 5.0,
        "samt": 2.5,
        "txval": 100.0,
        "uqc": "PAC"
      },
      {
        "camt": 0.0,
        "csamt": 0.0,
        "desc": "Mixer Grinder",
        "hsn_sc": "8509",
        "iamt": 14400.0,
        "num": 3,
        "qty": 4.0,
        "rt": 18.0,
        "samt": 0.0,
        "txval": 80000.0,
        "uqc": "NOS"
      }
    ]
  },
  "version": "GST3.2"
})";
    // Both gaps are reported as warnings while the document is still produced: bill 1 was seeded
    // with an empty place_of_supply, which is why its pos is empty above, and the chana has no HSN
    // code. The order of the two warnings is checked as well.
    EXPECT_EQ(pos("gstr1_json", R"({"from":"2025-06-01","to":"2025-06-30","fp":"062025"})"),
              answered(text, R"(["S1/2526/00001: place of supply missing",)"
                             R"("HSN code missing on items such as Loose Chana"])"));
}

// A document without warnings still answers a pair, the list empty.
TEST_F(GstCommands, AnEmptyMonthIsStillAPair) {
    // The sections stay in place with empty lists, and doc_det holds no entry with zero counts.
    // The shop's GSTIN and the fp that was passed in are still filled in, as neither depends on
    // there being bills.
    login();
    EXPECT_EQ(pos("gstr1_json", R"({"from":"2025-08-01","to":"2025-08-31","fp":"082025"})"), answered(R"({
  "b2b": [],
  "b2cl": [],
  "b2cs": [],
  "cdnr": [],
  "cdnur": [],
  "doc_issue": {
    "doc_det": []
  },
  "fp": "082025",
  "gstin": "27AAPFU0939F1ZV",
  "hash": "hash",
  "hsn": {
    "hsn_b2b": [],
    "hsn_b2c": []
  },
  "version": "GST3.2"
})",
                                                                                                      "[]"));
}

// Uses the bill with the most to get right: a registered buyer, one item priced before tax, one
// priced with tax and discounted, and a round-off. The tea that came back later does not touch it,
// so Qty stays 2.0.
TEST_F(GstCommands, TheFirstBillsEInvoice) {
    login();
    // The mixer's figures are restated before tax: 11800 including 18 % is 10000, so UnitPrice is
    // 100.0, and the discount of 1180 becomes 1000, or 10.0. That leaves AssAmt 90.0, and with 8.1
    // + 8.1 tax TotItemVal is 106.2. The buyer's single address line is taken apart at its commas
    // into Addr1 and Loc, with the six digits at its end as Pin. The round-off of -20 appears as
    // -0.2 and the total of 31600 as 316.0.
    const char* text = R"([
  {
    "BuyerDtls": {
      "Addr1": "Plot 7",
      "Gstin": "27AACCD5678B1ZP",
      "LglNm": "Deccan Supplies",
      "Loc": "MIDC Bhosari",
      "Pin": 411026,
      "Pos": "",
      "Stcd": "27"
    },
    "DocDtls": {
      "Dt": "02/06/2025",
      "No": "S1/2526/00001",
      "Typ": "INV"
    },
    "EwbDtls": {
      "Distance": 35,
      "TransMode": "1",
      "VehNo": "MH12AB1234",
      "VehType": "R"
    },
    "ItemList": [
      {
        "AssAmt": 200.0,
        "CesAmt": 0.0,
        "CesRt": 0.0,
        "CgstAmt": 5.0,
        "Discount": 0.0,
        "GstRt": 5.0,
        "HsnCd": "0902",
        "IgstAmt": 0.0,
        "IsServc": "N",
        "PrdDesc": "Assam Tea 250g",
        "Qty": 2.0,
        "SgstAmt": 5.0,
        "SlNo": "1",
        "TotAmt": 200.0,
        "TotItemVal": 210.0,
        "Unit": "PAC",
        "UnitPrice": 100.0
      },
      {
        "AssAmt": 90.0,
        "CesAmt": 0.0,
        "CesRt": 0.0,
        "CgstAmt": 8.1,
        "Discount": 10.0,
        "GstRt": 18.0,
        "HsnCd": "8509",
        "IgstAmt": 0.0,
        "IsServc": "N",
        "PrdDesc": "Mixer Grinder",
        "Qty": 1.0,
        "SgstAmt": 8.1,
        "SlNo": "2",
        "TotAmt": 100.0,
        "TotItemVal": 106.2,
        "Unit": "NOS",
        "UnitPrice": 100.0
      }
    ],
    "SellerDtls": {
      "Addr1": "1 Market Road",
      "Gstin": "27AAPFU0939F1ZV",
      "LglNm": "Corner Store",
      "Loc": "Pune",
      "Pin": 0,
      "Stcd": "27",
      "TrdNm": "Corner Store"
    },
    "TranDtls": {
      "IgstOnIntra": "N",
      "RegRev": "N",
      "SupTyp": "B2B",
      "TaxSch": "GST"
    },
    "ValDtls": {
      "AssVal": 290.0,
      "CesVal": 0.0,
      "CgstVal": 10.6,
      "Discount": 0,
      "IgstVal": 0.0,
      "RndOffAmt": -0.2,
      "SgstVal": 10.6,
      "TotInvVal": 316.0
    },
    "Version": "1.1"
  }
])";
    // The vehicle number goes in with spaces and small letters and is expected as MH12AB1234. The
    // shop's address yields no PIN code, so the seller's Pin is 0 and the answer carries a warning
    // instead of being refused.
    EXPECT_EQ(pos("einvoice_json", R"({"id":1,"vehicle":"mh 12 ab 1234","distance":35})"),
              answered(text, R"(["shop address needs a 6-digit PIN code"])"));
}

// The arguments are read leniently: a bill id that is not an integer reads 0.
TEST_F(GstCommands, EInvoiceRefusals) {
    login();
    // The first id is a string, so it reads 0 and no such bill exists, although bill 1 does. Bill
    // 4 is both cancelled and without a GSTIN, and the expected text shows that the cancellation
    // is reported first; bill 2 is final, so only the missing GSTIN is left to refuse it. None of
    // the calls passes vehicle or distance, and leaving them out does not change which refusal
    // comes back.
    const struct {
        const char* a;
        const char* answer;
    } cases[] = {
        {R"({"id":"1"})", "ERR not found: bill 0"},
        {R"({"id":4})", "ERR this bill is cancelled"},
        {R"({"id":2})", "ERR e-invoices are for bills to GST-registered customers (B2B)"},
    };
    for (const auto& c : cases) EXPECT_EQ(pos("einvoice_json", c.a), c.answer) << c.a;
}

}  // namespace
}  // namespace zpos::cmd
