/*
 * Checks the Tally import texts from the smallest parts up: the writer's layout, escaping and
 * amounts, then whole exports compared byte for byte with expected XML. The TallyCompany fixture
 * fills an in-memory book with raw SQL, which lets it hold rows such as a ledger without a group.
 * The envelope helper wraps expected messages for the one company name that most tests share.
 * Later tests go through the real posting and cancelling, and hand the texts to xmllint when it is
 * installed.
 */
#include "tq/tally_xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tq/company.h"
#include "tq/company_fixture.h"
#include "tq/voucher.h"

namespace tq {
namespace {

using namespace std::string_literals;
using test::must;

TEST(XmlWriter, IndentsTwoBlanksPerDepthAndEndsEveryLine) {
    XmlWriter xml;
    xml.declaration();
    // The second value holds a markup character, to show that attribute values are escaped as
    // element text is.
    xml.open_element("A", {{"X", "1"}, {"Y", "a<b"}});
    xml.open_element("B");
    xml.leaf_element("C", "x & y");
    // An empty text still gives an opening and a closing tag on one line, not the short form with
    // a slash.
    xml.leaf_element("D", "");
    xml.close_element("B");
    xml.close_element("A");
    EXPECT_EQ(xml.text(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<A X=\"1\" Y=\"a&lt;b\">\n"
              "  <B>\n"
              "    <C>x &amp; y</C>\n"
              "    <D></D>\n"
              "  </B>\n"
              "</A>\n");
    // Each open was matched by a close, so the depth is back where it started.
    EXPECT_EQ(xml.depth(), 0u);
}

TEST(XmlEscape, ReplacesMarkupAndDropsWhatXmlForbids) {
    // The inputs are std::string and not char pointers because one holds a NUL byte, at which a
    // pointer's text would end. In the row of control characters the literal is split before "b":
    // b is a hex digit, and \x1Fb would be read as a single escape.
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"A & B <Trading>", "A &amp; B &lt;Trading&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
        // Text that looks like an entity is text like any other.
        {"&lt;&amp;", "&amp;lt;&amp;amp;"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"a\0b"s, "ab"},
        {"a\x01\x08\x0B\x0C\x0E\x1F"
         "b",
         "ab"},
        {"\x7F", "\x7F"},
        {"pay-out \x1B[0mreason", "pay-out [0mreason"},
        // U+FFFE and U+FFFF go; U+FFFD, U+FEFF and the rupee sign stay.
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},
        {"\xEF\xBF\xBD\xEF\xBB\xBF\xE2\x82\xB9", "\xEF\xBF\xBD\xEF\xBB\xBF\xE2\x82\xB9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escape(c.text), c.escaped) << c.text;
}

TEST(NegatedMoneyText, FlipsTheSignOfEveryAmount) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // The values cover zero, an amount below one rupee, both signs and both ends of the 64-bit
    // range. The smallest value is one further from zero than the largest, hence .08 against .07
    // at the end.
    const struct {
        std::int64_t paise;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {5, "-0.05"},
        {-987, "9.87"},
        {11800, "-118.00"},
        {-10000, "100.00"},
        {kMax, "-92233720368547758.07"},
        {kMin, "92233720368547758.08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(negated_money_text(c.paise), c.text) << c.paise;
        // The smallest value is left out here because -c.paise would overflow, which is undefined
        // for signed integers. Its text is checked by the table alone.
        if (c.paise != kMin) {
            EXPECT_EQ(negated_money_text(c.paise), book_money_text(-c.paise)) << c.paise;
        }
    }
}

// A small company as the shop and the companion product could leave it:
// user groups (one under another, one primary, one the companion marks
// reserved with its own value), ledgers with every optional field, one whose
// group is gone, names with markup and a control character, and vouchers on
// both ends of April, a cancelled one, one each side of the month and one
// with the largest amounts a balanced voucher can hold.
class TallyCompany : public testing::Test {
protected:
    // Runs before each test, after the member `book` has been opened, so each test changes a
    // company of its own.
    void SetUp() override {
        exec(R"sql(
INSERT INTO groups(id,name,parent_id,nature,affects_gross,reserved) VALUES
  (30,'Retail Debtors',26,'asset',0,0),
  (31,'Walk-in <Cash> & Card',30,'asset',0,0),
  (32,'Staff "Welfare"',NULL,'expense',0,0),
  (33,'Old Branch',NULL,'liability',0,3);
INSERT INTO ledgers(id,name,group_id,opening,gstin,pan,address,bill_wise) VALUES
  (3,'apex traders',30,50000,'27AAPFU0939F1ZV','AAPFU0939F',
   '12 Main Road'||char(13,10,13,10)||'Pune 411001'||char(13,10),1),
  (4,'A & B <Trading>',31,-12345,'','','',0),
  (5,'Blank Address',32,0,'','',' '||char(10)||'  '||char(10),0),
  (6,'Sales',10,0,'','','',0),
  (7,'Output CGST',20,0,'','','',0),
  (8,'Output SGST',20,0,'','','',0),
  (9,'Ravi'||char(1)||' Stores',26,0,'','','',0);
PRAGMA foreign_keys=OFF;
INSERT INTO ledgers(id,name,group_id) VALUES(10,'Lost Group',999);
PRAGMA foreign_keys=ON;
INSERT INTO vouchers(id,type_id,number,date,narration,party,cancelled,guid) VALUES
  (1,5,'1','2024-04-30','Bill S/1 & <counter 2>','',0,'tqk-test-00000001'),
  (2,3,'1','2024-04-01','','A & B <Trading>',0,'tqk-test-00000002'),
  (3,5,'2','2024-04-15','Bill S/2','',1,'tqk-test-00000003'),
  (4,4,'7','2024-04-15','pay-out'||char(7)||' reason','',0,'tqk-test-00000004'),
  (5,2,'1','2024-03-31','March','',0,'tqk-test-00000005'),
  (6,2,'2','2024-05-01','May','',0,'tqk-test-00000006'),
  (7,4,'8','2024-04-20','Extremes','',0,'tqk-test-00000007');
INSERT INTO entries(voucher_id,ledger_id,amount,line_no) VALUES
  (1,2,11800,0),(1,6,-10000,1),(1,7,-900,2),(1,8,-900,3),
  (2,4,-5000,1),(2,2,5000,0),
  (3,2,2000,0),(3,6,-2000,1),
  (4,5,250,0),(4,2,-250,1),
  (5,2,100,0),(5,6,-100,1),
  (6,2,100,0),(6,6,-100,1),
  (7,6,-9223372036854775807-1,0),(7,2,4611686018427387904,1),(7,3,4611686018427387904,2);
)sql");
    }

    void exec(std::string_view sql) { must(book.db.exec(sql)); }

    // The ampersand and the quotes in the name make each envelope check the escaping of the
    // company name too.
    BookHandle book = test::memory_company("Sharma & Sons 'Retail'");
};

// The envelope around both texts, with the report's name.
std::string envelope(std::string_view report, std::string_view messages) {
    // The company name is written out in escaped form, so this fits only books opened under that
    // name. `messages` must bring its own eight blanks of indentation and end with a line feed;
    // when it is empty, REQUESTDATA closes on the line after it opens.
    return std::string(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ENVELOPE>
  <HEADER>
    <TALLYREQUEST>Import Data</TALLYREQUEST>
  </HEADER>
  <BODY>
    <IMPORTDATA>
      <REQUESTDESC>
        <REPORTNAME>)xml") +
           std::string(report) + R"xml(</REPORTNAME>
        <STATICVARIABLES>
          <SVCURRENTCOMPANY>Sharma &amp; Sons &apos;Retail&apos;</SVCURRENTCOMPANY>
        </STATICVARIABLES>
      </REQUESTDESC>
      <REQUESTDATA>
)xml" + std::string(messages) +
           R"xml(      </REQUESTDATA>
    </IMPORTDATA>
  </BODY>
</ENVELOPE>
)xml";
}

// The raw string must match the export blank for blank. "Old Branch" is missing because its
// reserved value of 3 counts as reserved just as 1 would. "apex traders" stands between "A & B"
// and "Blank Address", where a plain byte order would put it last. "Ravi Stores" has lost its
// control character, and "Lost Group" keeps an empty PARENT. The opening balances change sign:
// 50000 becomes -500.00 and -12345 becomes 123.45.
constexpr std::string_view kMasterMessages = R"xml(        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <GROUP NAME="Retail Debtors">
            <NAME.LIST TYPE="String">
              <NAME>Retail Debtors</NAME>
            </NAME.LIST>
            <PARENT>Sundry Debtors</PARENT>
          </GROUP>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <GROUP NAME="Walk-in &lt;Cash&gt; &amp; Card">
            <NAME.LIST TYPE="String">
              <NAME>Walk-in &lt;Cash&gt; &amp; Card</NAME>
            </NAME.LIST>
            <PARENT>Retail Debtors</PARENT>
          </GROUP>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <GROUP NAME="Staff &quot;Welfare&quot;">
            <NAME.LIST TYPE="String">
              <NAME>Staff &quot;Welfare&quot;</NAME>
            </NAME.LIST>
            <PARENT></PARENT>
          </GROUP>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="A &amp; B &lt;Trading&gt;">
            <NAME.LIST TYPE="String">
              <NAME>A &amp; B &lt;Trading&gt;</NAME>
            </NAME.LIST>
            <PARENT>Walk-in &lt;Cash&gt; &amp; Card</PARENT>
            <OPENINGBALANCE>123.45</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="apex traders">
            <NAME.LIST TYPE="String">
              <NAME>apex traders</NAME>
            </NAME.LIST>
            <PARENT>Retail Debtors</PARENT>
            <OPENINGBALANCE>-500.00</OPENINGBALANCE>
            <ISBILLWISEON>Yes</ISBILLWISEON>
            <PARTYGSTIN>27AAPFU0939F1ZV</PARTYGSTIN>
            <INCOMETAXNUMBER>AAPFU0939F</INCOMETAXNUMBER>
            <ADDRESS.LIST TYPE="String">
              <ADDRESS>12 Main Road</ADDRESS>
              <ADDRESS>Pune 411001</ADDRESS>
            </ADDRESS.LIST>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Blank Address">
            <NAME.LIST TYPE="String">
              <NAME>Blank Address</NAME>
            </NAME.LIST>
            <PARENT>Staff &quot;Welfare&quot;</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
            <ADDRESS.LIST TYPE="String">
            </ADDRESS.LIST>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Cash">
            <NAME.LIST TYPE="String">
              <NAME>Cash</NAME>
            </NAME.LIST>
            <PARENT>Cash-in-Hand</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Lost Group">
            <NAME.LIST TYPE="String">
              <NAME>Lost Group</NAME>
            </NAME.LIST>
            <PARENT></PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Output CGST">
            <NAME.LIST TYPE="String">
              <NAME>Output CGST</NAME>
            </NAME.LIST>
            <PARENT>Duties &amp; Taxes</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Output SGST">
            <NAME.LIST TYPE="String">
              <NAME>Output SGST</NAME>
            </NAME.LIST>
            <PARENT>Duties &amp; Taxes</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Ravi Stores">
            <NAME.LIST TYPE="String">
              <NAME>Ravi Stores</NAME>
            </NAME.LIST>
            <PARENT>Sundry Debtors</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Sales">
            <NAME.LIST TYPE="String">
              <NAME>Sales</NAME>
            </NAME.LIST>
            <PARENT>Sales Accounts</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
)xml";

// April's vouchers by date, then id: the cancelled one of the 15th is left
// out, the 1st and the 30th are in.
constexpr std::string_view kAprilMessages = R"xml(        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <VOUCHER VCHTYPE="Receipt" ACTION="Create" OBJVIEW="Accounting Voucher View">
            <DATE>20240401</DATE>
            <GUID>tqk-test-00000002</GUID>
            <VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME>
            <VOUCHERNUMBER>1</VOUCHERNUMBER>
            <PARTYLEDGERNAME>A &amp; B &lt;Trading&gt;</PARTYLEDGERNAME>
            <PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Cash</LEDGERNAME>
              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>
              <AMOUNT>-50.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>A &amp; B &lt;Trading&gt;</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>50.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
          </VOUCHER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <VOUCHER VCHTYPE="Journal" ACTION="Create" OBJVIEW="Accounting Voucher View">
            <DATE>20240415</DATE>
            <GUID>tqk-test-00000004</GUID>
            <VOUCHERTYPENAME>Journal</VOUCHERTYPENAME>
            <VOUCHERNUMBER>7</VOUCHERNUMBER>
            <NARRATION>pay-out reason</NARRATION>
            <PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Blank Address</LEDGERNAME>
              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>
              <AMOUNT>-2.50</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Cash</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>2.50</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
          </VOUCHER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <VOUCHER VCHTYPE="Journal" ACTION="Create" OBJVIEW="Accounting Voucher View">
            <DATE>20240420</DATE>
            <GUID>tqk-test-00000007</GUID>
            <VOUCHERTYPENAME>Journal</VOUCHERTYPENAME>
            <VOUCHERNUMBER>8</VOUCHERNUMBER>
            <NARRATION>Extremes</NARRATION>
            <PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Sales</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>92233720368547758.08</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Cash</LEDGERNAME>
              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>
              <AMOUNT>-46116860184273879.04</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>apex traders</LEDGERNAME>
              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>
              <AMOUNT>-46116860184273879.04</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
          </VOUCHER>
        </TALLYMESSAGE>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <VOUCHER VCHTYPE="Sales" ACTION="Create" OBJVIEW="Accounting Voucher View">
            <DATE>20240430</DATE>
            <GUID>tqk-test-00000001</GUID>
            <VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>
            <VOUCHERNUMBER>1</VOUCHERNUMBER>
            <NARRATION>Bill S/1 &amp; &lt;counter 2&gt;</NARRATION>
            <PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Cash</LEDGERNAME>
              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>
              <AMOUNT>-118.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Sales</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>100.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Output CGST</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>9.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Output SGST</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>9.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
          </VOUCHER>
        </TALLYMESSAGE>
)xml";

TEST_F(TallyCompany, MastersAreUserGroupsThenLedgersByNameWithoutProfitAndLoss) {
    // One comparison of the whole text covers order, indentation, optional fields and escaping
    // together, so a change to the layout has to be made in the expected text as well.
    EXPECT_EQ(must(export_masters_xml(book)), envelope("All Masters", kMasterMessages));
}

TEST_F(TallyCompany, VouchersOfAPeriodByDateWithoutCancelledOnes) {
    // The period starts and ends on days that have vouchers, so both bounds are shown to be
    // included, while the vouchers of 31 March and 1 May stay out.
    EXPECT_EQ(must(export_vouchers_xml(book, "2024-04-01", "2024-04-30")), envelope("Vouchers", kAprilMessages));
}

TEST_F(TallyCompany, APeriodWithNothingToSendHasAnEmptyRequestData) {
    // The cases reach the same result in three ways: no voucher in the period, an end before the
    // start, and a period whose only voucher is cancelled.
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"2024-06-01", "2024-06-30"},
        {"2024-04-15", "2024-04-14"},
        // With the journal moved away, only the cancelled sale is left.
        {"2024-04-02", "2024-04-15"},
    };
    // Voucher 4 shares 15 April with the cancelled sale and would otherwise be sent in the third
    // case. The first two cases do not depend on this change.
    exec("UPDATE vouchers SET date='2024-04-16' WHERE id=4");
    for (const auto& c : cases) {
        // An empty period is a success with a complete envelope, not an error.
        EXPECT_EQ(must(export_vouchers_xml(book, c.from, c.to)), envelope("Vouchers", "")) << c.from << " " << c.to;
    }
}

TEST_F(TallyCompany, OnlyTheLedgerNamedExactlyProfitAndLossIsLeftOut) {
    // The companion product may rename it; a renamed ledger is an ordinary one.
    exec("UPDATE ledgers SET name='PROFIT & LOSS A/C' WHERE id=1");
    // Ledger 1 now differs from the built-in name only in case, which is enough for it to be sent.
    const std::string text = must(export_masters_xml(book));
    // Only the pieces that matter are searched for, with the ampersand in its escaped form as it
    // stands in the text.
    EXPECT_NE(text.find("<LEDGER NAME=\"PROFIT &amp; LOSS A/C\">"), std::string::npos);
    // The group kept its own name, so the renamed ledger still points to it.
    EXPECT_NE(text.find("<PARENT>Profit &amp; Loss A/c</PARENT>"), std::string::npos);
}

TEST_F(TallyCompany, AVoucherThatCannotBeReadFailsTheWholeText) {
    // A type id no type has: the voucher's row cannot be read with its type.
    exec("PRAGMA foreign_keys=OFF; UPDATE vouchers SET type_id=99 WHERE id=7; PRAGMA foreign_keys=ON;");
    // Voucher 7 is dated 20 April, inside this period, next to others that can be read. The error
    // must replace the whole text and not just drop that voucher.
    const auto text = export_vouchers_xml(book, "2024-04-01", "2024-04-30");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().text(), "not found: voucher 7");
    // The same book exports well once the period starts a day after the broken voucher, so only
    // vouchers within the dates asked for can fail it.
    EXPECT_TRUE(export_vouchers_xml(book, "2024-04-21", "2024-04-30"));
}

TEST(TallyMasters, ANewCompanySendsOnlyCash) {
    BookHandle book = test::memory_company("Corner Store");
    // The text is written out in full because envelope() carries another company's name. A new
    // company has no groups of its own, and of its two ledgers Profit & Loss A/c is held back,
    // which leaves Cash.
    EXPECT_EQ(must(export_masters_xml(book)), R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ENVELOPE>
  <HEADER>
    <TALLYREQUEST>Import Data</TALLYREQUEST>
  </HEADER>
  <BODY>
    <IMPORTDATA>
      <REQUESTDESC>
        <REPORTNAME>All Masters</REPORTNAME>
        <STATICVARIABLES>
          <SVCURRENTCOMPANY>Corner Store</SVCURRENTCOMPANY>
        </STATICVARIABLES>
      </REQUESTDESC>
      <REQUESTDATA>
        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <LEDGER NAME="Cash">
            <NAME.LIST TYPE="String">
              <NAME>Cash</NAME>
            </NAME.LIST>
            <PARENT>Cash-in-Hand</PARENT>
            <OPENINGBALANCE>0.00</OPENINGBALANCE>
            <ISBILLWISEON>No</ISBILLWISEON>
          </LEDGER>
        </TALLYMESSAGE>
      </REQUESTDATA>
    </IMPORTDATA>
  </BODY>
</ENVELOPE>
)xml");
}

// Through the real posting and cancelling: the number and GUID the company
// gave, the cancelled voucher left out, and a control character typed into
// a narration kept in the company file but dropped from the text.
TEST(TallyPosted, TheFileKeepsANarrationAsPostedAndTheTextDropsWhatXmlForbids) {
    // The same name as in the fixture, so that envelope() fits here too.
    BookHandle book = test::memory_company("Sharma & Sons 'Retail'");
    test::add_ledger(book, "Sales", "Sales Accounts");
    // Builds a balanced sale of 118.00 that differs only in its narration. The number is left
    // empty for the company to fill in, and the ledger is typed as "sales" although it was made as
    // "Sales"; the expected text shows the stored spelling.
    const auto sale = [](std::string narration) {
        // Designated initializers must follow the order in which the fields are declared, so keep
        // this order when adding one.
        return NewVoucher{.type_name = "Sales",
                          .date = "2024-04-02",
                          .number = "",
                          .narration = std::move(narration),
                          .party = "",
                          .entries = {{"Cash", 11800}, {"sales", -11800}}};
    };
    // Posted first, so it gets number 1 and the first GUID, which the expected text relies on. The
    // escape \x07 ends at the blank; a hex digit directly after it would become part of it.
    const std::int64_t kept = must(post_voucher(book, sale("pay-out\x07 reason")));
    // The inner call posts the sale and answers its id, which is then cancelled. Both steps must
    // succeed, or the missing voucher below would prove nothing.
    must(cancel_voucher(book, must(post_voucher(book, sale("Bill S/2")))));

    // Reading the voucher back shows that the character is dropped while the text is written and
    // not when the voucher is posted.
    EXPECT_EQ(must(load_voucher(book, kept)).narration, "pay-out\x07 reason");
    EXPECT_EQ(must(export_vouchers_xml(book, "2024-04-01", "2024-04-30")),
              envelope("Vouchers", R"xml(        <TALLYMESSAGE xmlns:UDF="TallyUDF">
          <VOUCHER VCHTYPE="Sales" ACTION="Create" OBJVIEW="Accounting Voucher View">
            <DATE>20240402</DATE>
            <GUID>tqk-test-00000001</GUID>
            <VOUCHERTYPENAME>Sales</VOUCHERTYPENAME>
            <VOUCHERNUMBER>1</VOUCHERNUMBER>
            <NARRATION>pay-out reason</NARRATION>
            <PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Cash</LEDGERNAME>
              <ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>
              <AMOUNT>-118.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
            <ALLLEDGERENTRIES.LIST>
              <LEDGERNAME>Sales</LEDGERNAME>
              <ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>
              <AMOUNT>118.00</AMOUNT>
            </ALLLEDGERENTRIES.LIST>
          </VOUCHER>
        </TALLYMESSAGE>
)xml"));
}

// xmllint's verdict on a text: empty when it reads as well-formed XML, else
// what it printed.
std::string xmllint_complaint(const test::TempDir& dir, const std::string& text) {
    // Each call overwrites the same file, so one directory serves several checks. The caller owns
    // the directory and must keep it until the call returns.
    const std::string path = dir.file("import.xml");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before xmllint opens it. Binary mode keeps the bytes exactly as exported.
    std::ofstream(path, std::ios::binary) << text;
    // The quotes keep a path with blanks in one piece. popen hands back standard output only, so
    // the error stream, where xmllint complains, is joined to it.
    const std::string command = "xmllint --noout '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "xmllint did not start";
    std::string said;
    // Longer output is no problem: fgets fills at most this much at a time, and the loop appends
    // until the stream ends.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
    // pclose waits for the command to end and gives its status, so it comes after all output has
    // been read.
    const int status = pclose(pipe);
    // The status decides and not the output, so a warning printed along with success does not
    // count as a complaint.
    if (status == 0) return "";
    // A failure must never give an empty string, because the callers take that for well-formed.
    return said.empty() ? "xmllint failed without a word" : said;
}

TEST_F(TallyCompany, TextsAreWellFormedXml) {
    // The shell's exit status tells whether the tool is found. Without this check a machine that
    // lacks xmllint would report each text as broken.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        // GTEST_SKIP returns from the test, so nothing below runs, and the result shows as skipped
        // and not as passed.
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils); the texts were not checked";
    }
    test::TempDir dir;
    // The names and narrations above hold control characters, markup and
    // quotes, so each of these texts fails the check unless all are handled.
    EXPECT_EQ(xmllint_complaint(dir, must(export_masters_xml(book))), "");
    // The whole year also takes in the vouchers of March and May, which the April comparison
    // leaves out.
    EXPECT_EQ(xmllint_complaint(dir, must(export_vouchers_xml(book, "2024-01-01", "2024-12-31"))), "");
    // No voucher falls in 2025, so this checks the bare envelope with an empty REQUESTDATA.
    EXPECT_EQ(xmllint_complaint(dir, must(export_vouchers_xml(book, "2025-01-01", "2025-12-31"))), "");
    // The check itself refuses what is not XML.
    EXPECT_NE(xmllint_complaint(dir, "<A>\x01</A>\n"), "");
}

}  // namespace
}  // namespace tq
