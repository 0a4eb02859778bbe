// Sub-commands of the sales reports and the GST summaries. Each report asks
// for the reports right itself; the grouped sales take their SQL from the
// fixed table below, chosen by `by`.
#include "dispatch.h"
#include "reports/cmp08.h"
#include "reports/gst_rates.h"
#include "reports/sales.h"

namespace zpos::cmd {

namespace {

// The groupings of the sales lines. `by` is only ever compared with these
// names, byte for byte; it never becomes part of the query, and any other
// value, the empty one and other letter cases too, groups by day. The
// largest totals come first, equal ones in the order of their keys, so a
// report shows the same rows in the same order every time.
constexpr struct {
    std::string_view by;
    Grouping grouping;
} kGroupings[] = {
    {"category",
     {"CASE WHEN i.category='' THEN '(none)' ELSE i.category END",
      "CASE WHEN i.category='' THEN '(none)' ELSE i.category END", "7 DESC, 1"}},
    {"staff", {"b.user", "b.user", "7 DESC, 1"}},
    {"item", {"l.item_id||'-'||l.variant_id", "MAX(l.name)", "7 DESC, 1"}},
    {"hour", {"substr(b.at,12,2)", "substr(b.at,12,2)||':00'", "1"}},
};
constexpr Grouping kByDate{"b.date", "b.date", "1"};

const Grouping& grouping_by(std::string_view by) {
    for (const auto& g : kGroupings)
        if (g.by == by) return g.grouping;
    return kByDate;
}

}  // namespace

void add_report_commands(CommandTable& table) {
    table.add("sales_summary", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        auto outlet_id = c.integer("outlet_id");
        return answer(sales_summary(c.shop(), from, to, outlet_id));
    });
    table.add("grouped", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        auto outlet_id = c.integer("outlet_id");
        auto by = c.text("by");
        return answer(grouped(c.shop(), from, to, outlet_id, grouping_by(by)));
    });
    table.add("gst_rate_summary", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        return answer(gst_rate_summary(c.shop(), from, to));
    });
    table.add("cmp08_summary", [](Call& c) {
        auto from = c.text("from");
        auto to = c.text("to");
        return answer(cmp08_summary(c.shop(), from, to));
    });
}

}  // namespace zpos::cmd
