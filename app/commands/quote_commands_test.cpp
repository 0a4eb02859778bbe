/*
 * Checks the `quote` sub-command through `pos`, comparing the whole answer as text. The fixture
 * writes its stock straight into the tables, and the tests then cover three stages: a draft that
 * prices, one that cannot be read, and one that reads but breaks a pricing rule. Amounts are whole
 * numbers in the smallest money unit, quantities are thousandths, and rates are basis points.
 * Since the comparison is exact, a key added to the quote or a change in rounding shows up in the
 * expected texts below.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch_fixture.h"

namespace zpos::cmd {
namespace {

// Rice (loose, 18 % included, 2.5 kg on hand), Paracetamol (batches, 12 %
// included; batch B with its own price, 2 strips) and a Shirt in M/Red (5 %
// included, 2 on hand), at the main outlet of a shop in state 27. Nobody is
// logged in: pricing asks for no right.
class QuoteCommands : public DispatchTest {
protected:
    QuoteCommands() {
        // Prices include the tax here, so the expected quotes take it out of the price and do not
        // add it on top.
        exec(
            "INSERT INTO items(id,code,name,hsn,unit,loose,tax_bp,price_includes_tax,price,mrp,cost,track_batches,"
            "rx_required,warranty_months) VALUES"
            "(1,'RICE','Rice','1006','kg',1,1800,1,5900,6000,4000,0,0,0),"
            "(3,'SHIRT','Shirt','6105','pcs',0,500,1,49900,59900,30000,0,0,6),"
            "(4,'PCM','Paracetamol','3004','strip',0,1200,1,3300,3400,2000,1,1,0)");
        // The variant's 45000 differs from the item's 49900, so the quote shows which of the two
        // was used.
        exec("INSERT INTO variants(id,item_id,size,colour,price) VALUES(11,3,'M','Red',45000)");
        // The mrp and cost of 0 mean not set: the quote falls back to the item's 3400 and 2000 but
        // takes the batch's own price of 2800.
        exec("INSERT INTO batches(id,item_id,batch_no,expiry,mrp,price,cost) VALUES(22,4,'B','2025-06-30',0,2800,0)");
        // Stock is the sum of moves, so on-hand quantities are given as adjustments. The rows name
        // the variant and the batch, with 0 for none, because stock is counted at that level.
        exec(
            "INSERT INTO stock_moves(outlet_id,item_id,variant_id,batch_id,qty,kind,date) VALUES"
            "(1,1,0,0,2500,'adjust','2025-01-01'),(1,3,11,0,2000,'adjust','2025-01-01'),"
            "(1,4,0,22,2000,'adjust','2025-01-01')");
    }

    // Holds std::string and not pointers, because some arguments and answers are put together at
    // run time.
    struct Case {
        std::string a;
        std::string answer;
    };
    void run(const std::vector<Case>& cases) {
        // The failure text shows the first 120 characters of the arguments, which is enough to
        // find the case without printing the deeply nested one in full.
        for (const auto& c : cases) EXPECT_EQ(pos("quote", c.a), c.answer) << c.a.substr(0, 120);
    }
};

// Every key of a quote, a line and a rate row, sorted at every level.
TEST_F(QuoteCommands, AQuoteIsAnsweredWithItsKeysSortedAtEveryLevel) {
    // 3 kg at the typed price of 3000 is 9000 with 18 % inside: 9000 / 1.18 rounds to 7627,
    // leaving 1373 of tax. That is odd, so cgst gets 686 and sgst the remaining 687. Both warnings
    // apply, as 3 kg is more than the 2.5 in stock and 3000 is below the cost of 4000, and neither
    // stops the quote.
    const std::string rice =
        R"({"base_qty":3000,"batch_id":null,"batch_no":"","cess":0,"cess_bp":0,"cgst":686,"cost":4000,)"
        R"("discount":0,"expiry":"","factor":1000,"gross":9000,"hsn":"1006","igst":0,"item_id":1,)"
        R"("list_price":5900,"mrp":6000,"name":"Rice","price":3000,"qty":3000,"rx_required":false,"serial":"",)"
        R"("sgst":687,"stock":2500,"tax_bp":1800,"taxable":7627,"total":9000,"unit":"kg","variant_id":null,)"
        R"("warnings":["only 2.5 in stock","selling below cost"],"warranty_months":0})";
    // The draft names no batch, so the quote picks batch 22, which is still unexpired on the
    // draft's date. 2800 / 1.12 is exactly 2500, and the tax of 300 splits evenly.
    const std::string paracetamol =
        R"({"base_qty":1000,"batch_id":22,"batch_no":"B","cess":0,"cess_bp":0,"cgst":150,"cost":2000,)"
        R"("discount":0,"expiry":"2025-06-30","factor":1000,"gross":2800,"hsn":"3004","igst":0,"item_id":4,)"
        R"("list_price":2800,"mrp":3400,"name":"Paracetamol","price":2800,"qty":1000,"rx_required":true,)"
        R"("serial":"","sgst":150,"stock":2000,"tax_bp":1200,"taxable":2500,"total":2800,"unit":"strip",)"
        R"("variant_id":null,"warnings":[],"warranty_months":0})";
    // 45000 / 1.05 rounds to 42857, and the tax of 2143 splits into 1071 and 1072. The name gains
    // the size and colour, and the serial loses its outer spaces. One piece needs the raw string
    // delimiter j, because the )" after Red would end a plain raw string.
    const std::string shirt =
        R"({"base_qty":1000,"batch_id":null,"batch_no":"","cess":0,"cess_bp":0,"cgst":1071,"cost":30000,)"
        R"("discount":0,"expiry":"","factor":1000,"gross":45000,"hsn":"6105","igst":0,"item_id":3,)"
        R"j("list_price":45000,"mrp":59900,"name":"Shirt (M / Red)","price":45000,"qty":1000,"rx_required":false,)j"
        R"("serial":"S-1","sgst":1072,"stock":2000,"tax_bp":500,"taxable":42857,"total":45000,"unit":"pcs",)"
        R"("variant_id":11,"warnings":[],"warranty_months":6})";
    // The totals are sums of the rounded lines, not a new calculation: cgst is 686 + 150 + 1071 =
    // 1907 and sgst 687 + 150 + 1072 = 1909. With the taxable 52984 they make 56800, and 50000 in
    // cash leaves a balance of 6800. Lines keep the order of the draft, while the rate rows go
    // from the lowest rate up. A line's warnings are joined and prefixed with its name.
    const std::string quote =
        R"({"balance":6800,"bill_of_supply":false,"cash_applied":50000,"cash_tendered":50000,"cess":0,)"
        R"("cgst":1907,"change":0,"discount":0,"gross":56800,"igst":0,"lines":[)" +
        rice + "," + paracetamol + "," + shirt +
        R"(],"paid_other":0,"place_of_supply":"27","points_earn":0,"points_needed":0,"rates":[)"
        R"({"cess":0,"cgst":1071,"igst":0,"rate_bp":500,"sgst":1072,"taxable":42857},)"
        R"({"cess":0,"cgst":150,"igst":0,"rate_bp":1200,"sgst":150,"taxable":2500},)"
        R"({"cess":0,"cgst":686,"igst":0,"rate_bp":1800,"sgst":687,"taxable":7627}],)"
        R"("round_off":0,"sgst":1909,"tax_mode":"intra_state","taxable":52984,"total":56800,)"
        R"("warnings":["Rice: only 2.5 in stock, selling below cost"]})";
    // A draft with no lines is not an error: it answers the full set of keys with zeros and empty
    // lists, and the place of supply is the shop's own state.
    const std::string zero =
        R"({"balance":0,"bill_of_supply":false,"cash_applied":0,"cash_tendered":0,"cess":0,"cgst":0,"change":0,)"
        R"("discount":0,"gross":0,"igst":0,"lines":[],"paid_other":0,"place_of_supply":"27","points_earn":0,)"
        R"("points_needed":0,"rates":[],"round_off":0,"sgst":0,"tax_mode":"intra_state","taxable":0,"total":0,)"
        R"("warnings":[]})";
    const std::int64_t audits = int_of("SELECT COUNT(*) FROM audit_log");
    // The array forms go by position, and elements left off the end take their defaults, so the
    // Paracetamol line can stop after its quantity. An overwritten duplicate is not checked
    // either: "one" would be refused as an outlet_id if it counted.
    run({
        {R"({"draft":{"outlet_id":1,"date":"2025-05-10","lines":[{"item_id":1,"qty":3000,"price":3000},)"
         R"({"item_id":4,"qty":1000},{"item_id":3,"variant_id":11,"qty":1000,"serial":" S-1 "}],)"
         R"("payments":[{"mode":"cash","amount":50000}]}})",
         quote},
        // The same draft in array forms.
        {R"({"draft":[1,"","2025-05-10",null,"","","","",[[1,null,null,"",3000,3000],[4,null,null,"",1000],)"
         R"([3,11,null,"",1000,null,0,0," S-1 "]],0,0,[["cash",50000]]]})",
         quote},
        // An empty draft is priced at outlet 0, which no shop has.
        {R"({"draft":{}})", "ERR not found: outlet 0"},
        {R"({"draft":[]})", "ERR not found: outlet 0"},
        {R"({"draft":{"outlet_id":1}})", zero},
        // The last of two keys counts; unknown keys are skipped however deep.
        {R"({"draft":{"outlet_id":"one","outlet_id":1}})", zero},
        {R"({"draft":5,"draft":{"outlet_id":1}})", zero},
        {R"({"draft":{"outlet_id":1,"sel":)" + std::string(200, '[') + std::string(200, ']') + "}}", zero},
        {R"({"draft":{"outlet_id":1,"customer_id":null,"lines":[],"payments":[]}})", zero},
    });
    // Together with the stock count below, this shows that pricing leaves no rows behind, whether
    // it succeeds or fails. The 3 moves are those of the fixture.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM audit_log"), audits);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM stock_moves"), 3);
}

// These drafts fail on the type or length of a value, before any item or outlet is looked up.
TEST_F(QuoteCommands, ADraftThatDoesNotReadIsRefusedBeforePricing) {
    // A missing argument reads as null, and so does one wrapped in an outer array, since arguments
    // are found by key in an object. Whole numbers must be written as such: 10.0 is refused
    // although it has no fraction. A draft takes up to 14 array elements and a line up to 9, so 15
    // and 10 are one too many.
    run({
        {"{}", "ERR argument 'draft': invalid type: null, expected struct Draft"},
        {R"({"draft":null})", "ERR argument 'draft': invalid type: null, expected struct Draft"},
        {R"([{"draft":{}}])", "ERR argument 'draft': invalid type: null, expected struct Draft"},
        {R"({"draft":"x"})", "ERR argument 'draft': invalid type: string \"x\", expected struct Draft"},
        {R"({"draft":{"customer_id":"5"}})", "ERR argument 'draft': invalid type: string \"5\", expected i64"},
        // Keys are judged in byte order: counter before outlet_id.
        {R"({"draft":{"outlet_id":"1","counter":1}})",
         "ERR argument 'draft': invalid type: integer `1`, expected a string"},
        {R"({"draft":{"bill_discount":10.0}})",
         "ERR argument 'draft': invalid type: floating point `10.0`, expected i64"},
        {R"({"draft":{"outlet_id":9223372036854775808}})",
         "ERR argument 'draft': invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"draft":{"lines":{}}})", "ERR argument 'draft': invalid type: map, expected a sequence"},
        {R"({"draft":{"lines":[5]}})", "ERR argument 'draft': invalid type: integer `5`, expected struct DraftLine"},
        {R"({"draft":{"lines":[[7,null,null,"",2000,null,0,0,"",1]]}})",
         "ERR argument 'draft': invalid length 10, expected fewer elements in array"},
        {R"({"draft":{"payments":[{"mode":"cash","amount":1.5}]}})",
         "ERR argument 'draft': invalid type: floating point `1.5`, expected i64"},
        {R"({"draft":[1,"","",null,"","","","",[],0,0,[],"","",1]})",
         "ERR argument 'draft': invalid length 15, expected fewer elements in array"},
    });
}

// These drafts read well but cannot be priced. Unlike the stock and cost warnings, such a fault
// replaces the whole quote with its message.
TEST_F(QuoteCommands, PricingFaultsAreAnsweredAsTheirTexts) {
    // Most drafts break a single rule, so the message does not depend on which check runs first. A
    // missing quantity counts as 0 and is refused, with lines numbered from 1. Payment modes are
    // matched by exact case, so "Cash" is unknown. Batch B expires on 2025-06-30 and cannot be
    // sold on 2025-07-01, although 2 strips are in stock. The largest i64 as a quantity must end
    // in a message and not in an overflowed amount.
    run({
        {R"({"draft":{"outlet_id":1,"date":"10/05/2025"}})", "ERR '10/05/2025' is not a date (use YYYY-MM-DD)"},
        {R"({"draft":{"outlet_id":1,"customer_id":7}})", "ERR not found: customer 7"},
        {R"({"draft":{"outlet_id":1,"lines":[{"item_id":99}]}})", "ERR not found: item 99"},
        {R"({"draft":{"outlet_id":1,"lines":[{"item_id":1}]}})", "ERR line 1: quantity must be more than zero"},
        {R"({"draft":{"outlet_id":1,"lines":[{"item_id":3,"qty":1000}]}})", "ERR Shirt: choose a size/colour"},
        {R"({"draft":{"outlet_id":1,"lines":[{"item_id":1,"unit":"litre","qty":1000}]}})",
         "ERR Rice is not sold in 'litre'"},
        {R"({"draft":{"outlet_id":1,"lines":[{"item_id":1,"qty":1000,"price":6500}]}})",
         "ERR Rice: price 6500 is above MRP 6000"},
        {R"({"draft":{"outlet_id":1,"date":"2025-07-01","lines":[{"item_id":4,"qty":1000}]}})",
         "ERR Paracetamol: no unexpired batch in stock"},
        {R"({"draft":{"outlet_id":1,"payments":[{"mode":"Cash","amount":100}]}})", "ERR 'Cash' is not a payment mode"},
        {R"({"draft":{"outlet_id":1,"payments":[{"mode":"upi","amount":-100}]}})",
         "ERR payment amounts cannot be negative"},
        {R"({"draft":{"outlet_id":1,"lines":[{"item_id":1,"qty":9223372036854775807}]}})",
         "ERR line 1: the amount is too large"},
    });
}

}  // namespace
}  // namespace zpos::cmd
