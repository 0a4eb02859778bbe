// Sub-commands of the GST documents: the HSN summary, and the GSTR-1 return
// and a bill's e-invoice, each answered as [text, warnings] for the page to
// save the text as a file and show the warnings.
#include "dispatch.h"
#include "gst/einvoice.h"
#include "gst/gstr1.h"
#include "gst/hsn.h"

namespace zpos::cmd {

void add_gst_commands(CommandTable& table) {
    table.add("hsn_summary", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        return answer(hsn_summary(c.shop(), from, to));
    });
    table.add("gstr1_json", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        auto fp = c.text("fp");
        return answer(gstr1_json(c.shop(), from, to, fp));
    });
    table.add("einvoice_json", [](Call& c) {
        auto id = c.integer("id");
        auto vehicle = c.text("vehicle");
        auto distance = c.integer("distance");
        return answer(einvoice_json(c.shop(), id, vehicle, distance));
    });
}

}  // namespace zpos::cmd
