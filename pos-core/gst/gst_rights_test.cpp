// Who may have the GST documents: they hold every buyer's GSTIN and the
// shop's whole turnover, so only owners and managers do, and a refusal
// comes before anything is read.
#include <string>

#include <gtest/gtest.h>

#include "gst/einvoice.h"
#include "gst/gst_fixture.h"
#include "gst/gstr1.h"
#include "gst/hsn.h"

namespace zpos {
namespace {

class GstRights : public test::ReportShop {
protected:
    // The answer of each document: its error's text, or "ok".
    template <typename T>
    static std::string outcome(const Result<T>& r) {
        return r ? "ok" : r.error().text();
    }
    std::string each(const char* which) {
        const std::string w = which;
        if (w == "hsn_summary") return outcome(hsn_summary(shop, test::kFrom, test::kTo));
        if (w == "gstr1_json") return outcome(gstr1_json(shop, test::kFrom, test::kTo, "052025"));
        return outcome(einvoice_json(shop, 1, "", 0));
    }
};

TEST_F(GstRights, OwnersAndManagersOnlyAndNothingReadBeforeTheCheck) {
    add_user("Kiran", Role::Cashier);
    // Were anything read, the missing table would be the answer.
    exec("ALTER TABLE bills RENAME TO bills_away");
    const struct {
        const char* who;
        const char* answer;
    } cases[] = {
        {nullptr, "please log in first"},
        {"Kiran", "Kiran cannot do this; ask the owner or a manager"},
        {"Vikram", "database error: no such table: bills"},
        {test::kOwnerName, "database error: no such table: bills"},
    };
    for (const char* which : {"hsn_summary", "gstr1_json", "einvoice_json"}) {
        for (const auto& c : cases) {
            if (c.who) login(c.who);
            else logout();
            EXPECT_EQ(each(which), c.answer) << which << " " << (c.who ? c.who : "nobody");
        }
    }
}

}  // namespace
}  // namespace zpos
