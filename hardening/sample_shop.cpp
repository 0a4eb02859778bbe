/*
 * Builds a small shop in the database it is given and fills it by running a fixed recipe of
 * commands. The new shop first gets its owner as the current user, then moves into a local lock,
 * since the dispatcher works on the shop held there. The recipe's steps run strictly in order,
 * because later ones name by number the rows that earlier ones made. The first failure ends the
 * build with a text saying where it happened. On success the shop is moved back out of the lock
 * and handed to the caller.
 */
#include "sample_shop.h"

#include <fmt/format.h>

#include "base/dates.h"
#include "base/json_in.h"
#include "dispatch.h"
#include "shop/create_shop.h"
#include "shop/users.h"

namespace zpos::hardening {

namespace {

// One sub-command call of the recipe; "<today>" in the arguments stands for
// today's date.
struct SampleStep {
    // Also the prefix of the error text when the step fails, as in "save_item: ...".
    std::string_view cmd;
    // JSON in raw string literals, so a \n here is still two characters until the JSON parser
    // reads it.
    std::string_view args;
};

// The order carries the ids: the three items are saved before the purchase that stocks them as 1,
// 2 and 3, that purchase brings in batch B1, which the first bill sells as batch 1, and the return
// needs bill 1. A step put in between can shift these numbers. Quantities count thousandths: in
// the second bill 1500 of item 1 at 6000 comes to 9000, exactly its upi payment.
constexpr SampleStep kSteps[] = {
    {"save_settings",
     R"({"settings":{"shop_name":"Corner Store","legal_name":"Corner Store Pvt Ltd","address":"1 Market Road\nPune",)"
     R"("phone":"98200 00000","email":"shop@example.com","tax_id":"27AAPFU0939F1ZV","state_code":"27",)"
     R"("country":"IN","upi_vpa":"cornerstore@okaxis","upi_name":"Corner Store","points_per_100":1,)"
     R"("receipt_footer":"Thank you"}})"},
    {"save_outlet", R"({"outlet":[0,"B","Branch","2 Hill Road","","","27","S2/","R2/",true]})"},
    {"save_user", R"({"role":"cashier","id":0,"name":"Ravi","pin":"4321","max_discount_bp":500})"},
    {"save_item",
     R"({"item":{"code":"RICE","name":"Rice","category":"Grocery","hsn":"1006","unit":"kg","loose":true,)"
     R"("tax_bp":500,"price_includes_tax":true,"price":6000,"mrp":6500,"cost":4000,"barcode":"8900000000011",)"
     R"("reorder_level":5000,"active":true}})"},
    {"save_item", R"({"item":{"code":"TEE","name":"Tee","category":"Clothing","hsn":"6109","unit":"pcs","tax_bp":500,)"
                  R"("price":49900,"cost":30000,"barcode":"8900000000028","active":true,)"
                  R"("variants":[{"size":"M","colour":"Red","sku":"TEE-M","barcode":"8900000000035","active":true},)"
                  R"({"size":"L","colour":"Blue","sku":"TEE-L","price":54900,"active":true}],)"
                  R"("units":[{"unit":"box","factor":12000,"price":540000,"barcode":"8900000000042"}]}})"},
    {"save_item",
     R"({"item":{"code":"PARA","name":"Paracetamol","category":"Pharmacy","hsn":"3004","unit":"strip",)"
     R"("tax_bp":1200,"price":3000,"mrp":3200,"cost":2000,"track_batches":true,"rx_required":true,"active":true}})"},
    {"save_price_list", R"({"name":"Wholesale"})"},
    {"set_list_price", R"({"list_id":1,"item_id":1,"variant_id":null,"price":5500})"},
    {"save_customer",
     R"({"customer":{"name":"Meera","phone":"98200 11111","gstin":"27AAACR5055K1Z7","state_code":"27",)"
     R"("address":"3 Lake Road","active":true,"opening_due":50000}})"},
    {"save_supplier",
     R"({"supplier":{"name":"Mill","phone":"98200 22222","state_code":"27","active":true,"opening_due":20000}})"},
    {"save_purchase",
     R"({"purchase":{"outlet_id":1,"supplier_id":1,"supplier_invoice":"M-1","date":"2024-04-02","lines":[)"
     R"({"item_id":1,"qty":50000,"rate":4000},{"item_id":2,"variant_id":1,"qty":10000,"rate":30000},)"
     R"({"item_id":3,"batch_no":"B1","expiry":"2030-12","mrp":3200,"qty":20000,"rate":2000}]}})"},
    {"open_day", R"({"outlet_id":1,"counter":"1","date":"<today>","opening_cash":100000})"},
    {"open_day", R"({"outlet_id":1,"counter":"2","date":"<today>","opening_cash":0})"},
    {"finalise_bill", R"({"draft":{"outlet_id":1,"counter":"1","customer_id":1,"customer_name":"Meera","lines":[)"
                      R"({"item_id":1,"qty":2000},{"item_id":2,"variant_id":1,"qty":1000,"serial":"S-1"},)"
                      R"({"item_id":3,"batch_id":1,"qty":1000}],"payments":[{"mode":"cash","amount":100000},)"
                      R"({"mode":"credit","amount":10000}],"note":"first sale","rx_ref":"Dr Rao"}})"},
    {"finalise_bill", R"({"draft":{"outlet_id":1,"counter":"1","lines":[{"item_id":1,"qty":1500}],)"
                      R"("payments":[{"mode":"upi","amount":9000,"reference":"UPI-1"}]}})"},
    {"create_return", R"({"ret":{"original_bill_id":1,"counter":"1","lines":[{"line_id":1,"qty":500}],)"
                      R"("refund_mode":"voucher","reason":"damaged"}})"},
    {"hold_bill", R"({"draft":{"outlet_id":1,"counter":"1","lines":[{"item_id":1,"qty":1000}]},"label":"table 4"})"},
    {"receive_from_customer",
     R"({"id":1,"amount":10000,"mode":"cash","date":"<today>","outlet_id":1,"counter":"1","note":"part"})"},
    {"pay_supplier",
     R"({"id":1,"amount":5000,"mode":"upi","date":"<today>","outlet_id":1,"counter":"1","note":"part"})"},
    {"cash_move", R"({"outlet_id":1,"counter":"1","kind":"pay_out","amount":2000,"reason":"tea"})"},
    {"adjust_stock", R"({"outlet_id":1,"line":{"item_id":1,"qty":-500},"date":"<today>","reason":"spilt"})"},
    {"transfer_stock", R"({"from":1,"to":2,"date":"<today>","lines":[{"item_id":1,"qty":5000}],"note":"to branch"})"},
};

NewShop sample_form() {
    // The state code matches the first two digits of the tax id, so change both together. The
    // address lasts only until the first step, whose settings carry it on two lines.
    return NewShop{.shop_name = "Corner Store",
                   .country = "IN",
                   .state_code = "27",
                   .tax_id = "27AAPFU0939F1ZV",
                   .address = "1 Market Road, Pune",
                   .phone = "98200 00000",
                   .owner_name = std::string(kSampleOwner),
                   .owner_pin = std::string(kSamplePin),
                   .outlet_name = "Main shop"};
}

}  // namespace

std::expected<Shop, std::string> make_sample_shop(db::Connection db) {
    auto shop = create_shop(std::move(db), sample_form());
    if (!shop) return std::unexpected(fmt::format("create_shop: {}", shop.error().text()));
    auto owner = get_user(*shop, 1);
    if (!owner) return std::unexpected(fmt::format("the owner: {}", owner.error().text()));
    // Set before the shop moves into the lock, so that the steps run as the owner.
    shop->user = std::move(*owner);

    cmd::ShopLock lock;
    // From here on the shop lives in the lock, and the local one is moved from and must not be
    // read.
    if (auto put = lock.replace(cmd::OpenShop{std::move(*shop), "sample.zpos"}); !put)
        return std::unexpected(put.error());
    // Read once, so steps that straddle midnight still share one date.
    const std::string today = today_string();
    for (const auto& step : kSteps) {
        std::string text(step.args);
        // Replaces every marker, searching from the start each time; it ends because a date never
        // contains the marker. The 7 is the marker's length and must change with it.
        for (std::size_t at; (at = text.find("<today>")) != std::string::npos;) text.replace(at, 7, today);
        auto args = rec::parse_incoming(text);
        if (!args) return std::unexpected(fmt::format("{}: its arguments are not JSON", step.cmd));
        // Only success matters here; the answer's text is dropped.
        if (auto answer = cmd::pos_dispatch(lock, step.cmd, *args); !answer)
            return std::unexpected(fmt::format("{}: {}", step.cmd, answer.error()));
    }
    // Empty until the callback fills it, since the callback's own result can carry only an error.
    std::optional<Shop> out;
    auto taken = lock.with([&](std::optional<cmd::OpenShop>& open) -> std::expected<void, std::string> {
        // Relies on the steps having left the shop open.
        out.emplace(std::move(open->shop));
        // Leaves the lock without a shop, rather than with one that has been moved from.
        open.reset();
        return {};
    });
    // Must come before the return: if the callback did not run, there is no shop in the optional
    // to move out.
    if (!taken) return std::unexpected(taken.error());
    return std::move(*out);
}

}  // namespace zpos::hardening
