/*
 * Turns one saved bill into the JSON text of an e-invoice. The gate comes first, then the parties,
 * the lines and the totals; a credit note adds a reference to its sale, and a vehicle adds a
 * transport block. Missing PIN and HSN codes are collected as warnings and don't stop the
 * document, while a failed lookup or a failed write ends it with that error. Money stays in whole
 * paise and quantity in thousandths of a unit until the values are written, with 128-bit products
 * in between so that scaling can't overflow.
 */
#include "gst/einvoice.h"

#include <optional>
#include <string>
#include <vector>

#include "base/record.h"
#include "base/tax.h"
#include "base/text.h"
#include "billing/bill.h"
#include "parties/parties.h"
#include "shop/country.h"
#include "shop/outlets.h"
#include "shop/rights.h"
#include "shop/settings.h"

namespace zpos {

namespace {

using rec::Json;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The address cut at every comma and line break.
std::vector<std::string_view> address_pieces(std::string_view address) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the tail is pushed too. Even an empty
    // address gives one empty piece, which address_line1 relies on when it takes front(). The
    // pieces are views into the caller's text.
    for (std::size_t i = 0; i <= address.size(); ++i) {
        if (i == address.size() || address[i] == ',' || address[i] == '\n') {
            pieces.push_back(address.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// The PIN code as the portal takes it, a number; 0 when there is none.
std::int64_t pin_number(std::string_view address) {
    std::int64_t pin = 0;
    // At most six digits arrive here, so the sum can't overflow; an empty answer skips the loop
    // and leaves 0.
    for (char c : find_pin_code(address)) pin = pin * 10 + (c - '0');
    return pin;
}

// A party's address as the portal's first line, locality and PIN code.
void put_address(Json& party, std::string_view address) {
    party["Addr1"] = address_line1(address);
    party["Loc"] = address_locality(address);
    party["Pin"] = pin_number(address);
}

// The price of one selling unit before tax and before discount. A line
// priced including tax keeps its discount including tax too, so the tax is
// taken out of the gross value as a whole rather than adding the discount
// to the taxable value: 1 at Rs 1,180.00 including 18 % with Rs 118.00 off
// is Rs 1,000.00 a unit and Rs 100.00 off, not Rs 1,018.00.
std::int64_t unit_price(const BillLine& l) {
    // Quantity is in thousandths: a gross of 10000 for 2000 gives 5000, Rs 50.00 a unit. A
    // quantity below 1 gives 0 instead of dividing by it.
    std::int64_t price = l.qty >= 1 ? round_div(static_cast<Int128>(l.gross) * 1000, l.qty) : 0;
    // No flag is read here: the line counts as tax-inclusive when gross differs from discount plus
    // taxable. 10000 = 1000 + 9000 keeps the price above; 42000 against 1400 + 29000 has tax
    // inside.
    const bool includes_tax = l.tax_bp > 0 && l.gross > 0 && l.gross != static_cast<Int128>(l.discount) + l.taxable;
    if (includes_tax) {
        // Rates are in basis points. With 28 % and 12 % cess the divisor is 14000, so a gross of
        // 42000 becomes 30000 before tax, and over a quantity of 3000 that is 10000 a unit.
        const Int128 divisor = Int128(10000) + l.tax_bp + l.cess_bp;
        const std::int64_t pre_tax = divisor == 0 ? 0 : round_div(static_cast<Int128>(l.gross) * 10000, divisor);
        price = l.qty == 0 ? 0 : round_div(static_cast<Int128>(pre_tax) * 1000, l.qty);
    }
    return price;
}

Result<bool> is_service(Shop& shop, std::int64_t item_id) {
    ZPOS_LET(auto st, shop.db.prepare("SELECT is_service FROM items WHERE id=?1"));
    st.bind(1, item_id);
    ZPOS_LET(auto flag, st.maybe_int64());
    // Just a flag of 1 makes a service; anything else is written as goods.
    return flag == 1;
}

}  // namespace

std::string find_pin_code(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_digit(text[end])) ++end;
        // The run is measured to its end before its length is tested, so 1234567 doesn't yield
        // 123456. A run of another length is skipped whole and the search goes on after it.
        if (end - i == 6) return std::string(text.substr(i, 6));
        i = end;
    }
    return {};
}

std::string address_line1(std::string_view address) {
    // The first piece is used even when blank, so an address that starts with a comma has an empty
    // first line.
    return first_chars(trim_view(address_pieces(address).front()), 100);
}

std::string address_locality(std::string_view address) {
    std::string_view found;
    for (auto piece : address_pieces(address)) {
        piece = trim_view(piece);
        // Later pieces overwrite earlier ones, so the last fit one wins. A piece with a PIN code
        // is dropped whole, town name included: "Indiranagar\nBengaluru 560034" gives Indiranagar.
        if (!piece.empty() && find_pin_code(piece).empty()) found = piece;
    }
    return first_chars(found, 50);
}

std::string vehicle_number(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

Result<GstDocument> einvoice_json(Shop& shop, std::int64_t bill_id, std::string_view vehicle, std::int64_t distance) {
    ZPOS_TRY(require_role(shop, Action::Reports));
    ZPOS_LET(const auto settings, load_settings(shop));
    ZPOS_LET(const auto bill, load_bill(shop, bill_id));
    // A cancelled bill is no supply: reported to the portal it would stand
    // as a live invoice.
    if (bill.status == "cancelled") return fail("this bill is cancelled");
    if (bill.customer_gstin.empty()) return fail("e-invoices are for bills to GST-registered customers (B2B)");
    if (bill.tax_mode == "no_tax") return fail("this bill carries no GST");
    ZPOS_LET(const auto outlet, get_outlet(shop, bill.outlet_id));

    std::vector<std::string> warnings;
    // Address and GSTIN fall back separately, so an outlet may use its own address with the shop's
    // GSTIN.
    const std::string& seller_address = outlet.address.empty() ? settings.address : outlet.address;
    const std::string& seller_gstin = outlet.gstin.empty() ? settings.tax_id : outlet.gstin;
    if (find_pin_code(seller_address).empty()) warnings.push_back("shop address needs a 6-digit PIN code");

    std::string buyer_name = bill.customer_name;
    std::string buyer_address;
    // A linked customer's record replaces the name on the bill, but the GSTIN written below is
    // still the bill's. Without a link the address stays empty, which gives the warning and a Pin
    // of 0.
    if (bill.customer_id) {
        ZPOS_LET(auto buyer, customer(shop, *bill.customer_id));
        buyer_name = std::move(buyer.name);
        buyer_address = std::move(buyer.address);
    }
    if (find_pin_code(buyer_address).empty())
        warnings.push_back("customer address with a 6-digit PIN code is required");

    Json items = Json::array();
    std::int64_t k = 0;
    for (const auto& line : bill.lines) {
        if (line.hsn.empty()) warnings.push_back(fmt::format("{}: HSN code missing", line.name));
        ZPOS_LET(const bool service, is_service(shop, line.item_id));
        const std::int64_t price = unit_price(line);
        const std::int64_t amount = line_value(line.qty, price);
        Json item = Json::object();
        item["SlNo"] = fmt::format("{}", ++k);
        item["PrdDesc"] = line.name;
        // A service's SAC code read as goods is refused by the portal.
        item["IsServc"] = service ? "Y" : "N";
        item["HsnCd"] = line.hsn;
        item["Qty"] = qty_to_json(line.qty);
        item["Unit"] = unit_to_uqc(line.unit);
        item["UnitPrice"] = paise_to_json_rounded(price);
        item["TotAmt"] = paise_to_json_rounded(amount);
        // The discount is what separates the recomputed amount from the taxable value, so TotAmt
        // less Discount meets AssAmt. Rounding the unit price can put the amount below taxable (3
        // units for 100 paise: 33 each, 99 in all); that is written as 0, not as a negative
        // discount.
        const Int128 off = static_cast<Int128>(amount) - line.taxable;
        item["Discount"] = paise_to_json_rounded(off > 0 ? static_cast<std::int64_t>(off) : 0);
        item["AssAmt"] = paise_to_json_rounded(line.taxable);
        // Basis points have two decimals just as paise do, so the money writer serves for rates:
        // 1800 becomes 18.0.
        item["GstRt"] = paise_to_json(line.tax_bp);
        item["IgstAmt"] = paise_to_json_rounded(line.igst);
        item["CgstAmt"] = paise_to_json_rounded(line.cgst);
        item["SgstAmt"] = paise_to_json_rounded(line.sgst);
        item["CesRt"] = paise_to_json(line.cess_bp);
        item["CesAmt"] = paise_to_json_rounded(line.cess);
        item["TotItemVal"] = paise_to_json_rounded(line.total);
        items.push_back(std::move(item));
    }

    Json invoice = Json::object();
    invoice["Version"] = "1.1";
    // Each block is filled through its reference before the next key is added to the invoice; keep
    // that order when adding blocks.
    Json& tran = invoice["TranDtls"] = Json::object();
    tran["TaxSch"] = "GST";
    tran["SupTyp"] = "B2B";
    tran["RegRev"] = "N";
    tran["IgstOnIntra"] = "N";
    Json& doc = invoice["DocDtls"] = Json::object();
    doc["Typ"] = bill.kind == "sale" ? "INV" : "CRN";
    doc["No"] = bill.number;
    doc["Dt"] = einvoice_date(bill.date);

    ZPOS_LET(auto seller_state, outlet_state_code(shop, bill.outlet_id, settings));
    Json& seller = invoice["SellerDtls"] = Json::object();
    seller["Gstin"] = seller_gstin;
    seller["LglNm"] = settings.legal_name;
    seller["TrdNm"] = settings.shop_name;
    put_address(seller, seller_address);
    seller["Stcd"] = seller_state;

    Json& buyer = invoice["BuyerDtls"] = Json::object();
    buyer["Gstin"] = bill.customer_gstin;
    buyer["LglNm"] = buyer_name;
    buyer["Pos"] = bill.place_of_supply;
    put_address(buyer, buyer_address);
    buyer["Stcd"] = gstin_state_code(bill.customer_gstin);

    invoice["ItemList"] = std::move(items);
    Json& values = invoice["ValDtls"] = Json::object();
    values["AssVal"] = paise_to_json_rounded(bill.taxable);
    values["CgstVal"] = paise_to_json_rounded(bill.cgst);
    values["SgstVal"] = paise_to_json_rounded(bill.sgst);
    values["IgstVal"] = paise_to_json_rounded(bill.igst);
    values["CesVal"] = paise_to_json_rounded(bill.cess);
    // Discounts are already taken off in the lines and in AssVal, so none is stated again here.
    values["Discount"] = 0;
    values["RndOffAmt"] = paise_to_json_rounded(bill.round_off);
    values["TotInvVal"] = paise_to_json_rounded(bill.total);

    // A return with no original bill recorded goes out without this block; one whose original
    // can't be loaded fails.
    if (bill.kind == "return" && bill.original_bill_id) {
        ZPOS_LET(const auto sale, load_bill(shop, *bill.original_bill_id));
        Json preceding = Json::object();
        preceding["InvNo"] = sale.number;
        preceding["InvDt"] = einvoice_date(sale.date);
        invoice["RefDtls"] = Json::object();
        invoice["RefDtls"]["PrecDocDtls"] = Json::array({std::move(preceding)});
    }

    const std::string_view vehicle_text = trim_view(vehicle);
    // A blank vehicle leaves the block out even when a distance is given.
    if (!vehicle_text.empty()) {
        Json& ewb = invoice["EwbDtls"] = Json::object();
        ewb["Distance"] = distance > 0 ? distance : 0;
        ewb["TransMode"] = "1";
        ewb["VehNo"] = vehicle_number(ascii_upper(vehicle_text));
        ewb["VehType"] = "R";
    }

    // Writing can fail, for instance on a name that isn't valid UTF-8, and that error is the
    // answer.
    ZPOS_LET(auto text, json_pretty(Json::array({std::move(invoice)})));
    return GstDocument{.text = std::move(text), .warnings = std::move(warnings)};
}

}  // namespace zpos
