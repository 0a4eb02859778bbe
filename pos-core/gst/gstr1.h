// The GSTR-1 return: a period's outward supplies as the GST Network's
// offline tool reads them (format "GST3.2"): invoices to registered buyers
// (b2b), large inter-state invoices to unregistered buyers (b2cl), the rest
// summed by supply type, place and rate (b2cs), credit notes for returns
// (cdnr, cdnur), the HSN table and the document series issued.
#pragma once

#include <string_view>

#include "gst/gst_json.h"
#include "shop/shop.h"

namespace zpos {

// An inter-state invoice to an unregistered buyer is large above this
// total: Rs 1,00,000.00 itself is not.
inline constexpr std::int64_t kB2clThreshold = 10000000;

// The return of the final bills dated from `from` to `to` (both included,
// compared as text, not checked) with `fp`, the filing period, copied in as
// given; warnings for a sale without a place of supply and for goods
// without an HSN code. Refused to all but owners and managers, in a shop
// outside Indian GST ("GSTR-1 is for Indian GST only"), to a composition
// dealer ("composition dealers do not file GSTR-1; use the CMP-08
// summary") and without the shop's GSTIN ("enter the shop's GSTIN in
// Settings first"), in that order.
Result<GstDocument> gstr1_json(Shop& shop, std::string_view from, std::string_view to, std::string_view fp);

}  // namespace zpos
