// Sub-commands of the counter beyond saving a sale: parking a bill and
// taking it up again, the receipt to print, the UPI QR code of the pay
// dialog and the dues reminder sent to a customer.
#include "base/text.h"
#include "billing/held_bills.h"
#include "billing/receipt.h"
#include "billing/upi.h"
#include "dispatch.h"
#include "shop/settings.h"

namespace zpos::cmd {

void add_held_commands(CommandTable& table) {
    table.add("hold_bill", [](Call& c) -> Result<Json> {
        ZPOS_LET(auto draft, c.record<Draft>("draft"));
        return answer(hold_bill(c.shop(), draft, c.text("label")));
    });
    table.add("held_bills", [](Call& c) {
        auto outlet_id = c.integer("outlet_id");
        auto counter = c.text("counter");
        return answer(held_bills(c.shop(), outlet_id, counter));
    });
    table.add("recall_bill", [](Call& c) { return answer(recall_bill(c.shop(), c.integer("id"))); });
    table.add("discard_held", [](Call& c) { return answer(discard_held(c.shop(), c.integer("id"))); });
    table.add("receipt_text", [](Call& c) {
        auto id = c.integer("id");
        // The narrowest till roll prints 24 characters.
        auto cols = static_cast<std::uint64_t>(c.integer_at_least("cols", 24));
        return answer(receipt_text(c.shop(), id, cols));
    });
    table.add("upi_qr", [](Call& c) -> Result<Json> {
        ZPOS_LET(const auto settings, load_settings(c.shop()));
        // A shop without a UPI id shows no QR code, whatever was asked.
        if (trim_view(settings.upi_vpa).empty()) return Json(nullptr);
        auto amount = c.integer("amount");
        auto note = c.text("note");
        auto uri = upi_link(settings.upi_vpa, upi_payee_name(settings.upi_name, settings.shop_name), amount, note);
        Json out = Json::object();
        out["svg"] = qr_svg(uri);
        out["uri"] = std::move(uri);
        return out;
    });
    table.add("reminder_text", [](Call& c) { return answer(reminder_text(c.shop(), c.integer("id"))); });
}

}  // namespace zpos::cmd
