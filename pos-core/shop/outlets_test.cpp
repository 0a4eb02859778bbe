/*
 * Exercises creating, changing, listing and refusing outlets, and reading an outlet's form from
 * JSON. The shop comes from the fixture with its owner logged in and one outlet: id 1, code M,
 * prefixes S1/ and R1/, in state 27; the expected counts and clashes rest on those values. Tests
 * save a variation of one valid branch, then read it back or compare the exact error text, and row
 * counts show that a refusal wrote nothing. The form test needs no shop, and the last group starts
 * from a shop outside India.
 */
#include "shop/outlets.h"

#include <gtest/gtest.h>

#include "base/record.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;
using test::ShopTest;

// The defaults form an outlet that passes the save checks beside the fixture's own: id 0 asks for
// a new row, and S2/ and R2/ clash with neither S1/ nor R1/. A test that saves several must give
// each its own code and both prefixes.
Outlet branch(std::string code = "B", std::string bill = "S2/", std::string ret = "R2/") {
    return Outlet{.id = 0,
                  .code = std::move(code),
                  .name = "Branch",
                  .address = "2 Station Road",
                  .phone = "",
                  .gstin = "",
                  .state_code = "",
                  .bill_prefix = std::move(bill),
                  .return_prefix = std::move(ret),
                  .active = true};
}

class Outlets : public ShopTest {
protected:
    // Counts in SQL rather than through outlets(), so the number does not depend on the code under
    // test. It is 1 before a test saves anything.
    std::int64_t outlet_rows() { return int_of("SELECT COUNT(*) FROM outlets"); }
};

TEST_F(Outlets, ListAndFindIncludeInactiveOnes) {
    // The lambda is called on the spot, so the outlet is inactive from its very first save rather
    // than switched off later.
    auto id = must(save_outlet(shop, [] {
        auto o = branch();
        o.active = false;
        return o;
    }()));
    auto list = must(outlets(shop));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].code, "M");
    // The list is ordered by id, and the new row's id is higher than the first outlet's, so it
    // comes second.
    EXPECT_EQ(list[1].id, id);
    EXPECT_FALSE(must(get_outlet(shop, id)).active);

    auto missing = get_outlet(shop, 9);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: outlet 9");
}

TEST_F(Outlets, ADamagedRowStopsOnlyTheReadsOfThatOutlet) {
    const auto main_id = must(outlets(shop)).at(0).id;
    const auto branch_id = must(save_outlet(shop, branch()));
    // Nothing in the table keeps text out of `active`; a damaged file can
    // hold it.
    ASSERT_TRUE(shop.db.exec(fmt::format("UPDATE outlets SET active='x' WHERE id={}", branch_id)));

    // A read by id decodes just the row it asks for, so the damaged branch does not keep the main
    // outlet from being read, nor its state code.
    EXPECT_EQ(must(get_outlet(shop, main_id)).code, "M");
    EXPECT_EQ(must(outlet_state_code(shop, main_id, must(load_settings(shop)))), "27");
    // Columns are counted from 0 with id first, which makes active, the tenth field, column 9.
    const char* damaged = "database error: column 9 (active) holds text where an integer was expected";
    EXPECT_EQ(get_outlet(shop, branch_id).error().text(), damaged);
    // The list decodes every row and fails as a whole; it does not quietly leave the damaged
    // outlet out.
    EXPECT_EQ(outlets(shop).error().text(), damaged);
}

TEST_F(Outlets, CreateTrimsAndUpperCasesAndWritesItsAuditRow) {
    auto in = branch("  B ", " S2/ ", "R2/");
    in.name = "  Branch ";
    in.gstin = " 27aapfu0939f1zv ";
    in.state_code = " 27 ";
    auto id = must(save_outlet(shop, in));
    auto saved = must(get_outlet(shop, id));
    // Comparing whole records also catches a field that is dropped or swapped between save and
    // read. The GSTIN went in lower case with blanks around it and comes back trimmed and in upper
    // case.
    EXPECT_EQ(saved, (Outlet{.id = id,
                             .code = "B",
                             .name = "Branch",
                             .address = "2 Station Road",
                             .phone = "",
                             .gstin = "27AAPFU0939F1ZV",
                             .state_code = "27",
                             .bill_prefix = "S2/",
                             .return_prefix = "R2/",
                             .active = true}));
    // The audit columns are joined with bars so that one comparison covers them all. The detail is
    // the outlet's name as trimmed, "Branch", not as it was typed.
    EXPECT_EQ(text_of("SELECT user||'|'||action||'|'||entity||'|'||entity_id||'|'||detail FROM audit_log "
                      "ORDER BY id DESC LIMIT 1"),
              fmt::format("{}|create|outlet|{}|Branch", test::kOwnerName, id));

    saved.name = "Branch two";
    ASSERT_EQ(must(save_outlet(shop, saved)), id);
    // Saving with an id that exists is logged as "alter", not "create", and the row count of 2
    // shows that the outlet was changed in place.
    EXPECT_EQ(text_of("SELECT action||'|'||detail FROM audit_log ORDER BY id DESC LIMIT 1"), "alter|Branch two");
    EXPECT_EQ(outlet_rows(), 2);
}

TEST_F(Outlets, FieldChecksInOrderAndNothingWritten) {
    auto with = [](auto change) {
        auto o = branch();
        change(o);
        return o;
    };
    // Each case spoils one field of a valid branch, so the error can come from that field alone. "
    // S2/" is refused because after trimming it equals the bill prefix S2/; "BRANCH1" is seven
    // bytes; "m" clashes with the first outlet's code M. The GSTIN message quotes the text trimmed
    // but not upper-cased.
    const struct {
        Outlet in;
        const char* error;
    } cases[] = {
        {with([](Outlet& o) { o.code = " "; }), "outlet code and name are required"},
        {with([](Outlet& o) { o.name = ""; }), "outlet code and name are required"},
        {with([](Outlet& o) { o.bill_prefix = "  "; }), "bill and return prefixes are required and must differ"},
        {with([](Outlet& o) { o.return_prefix = " S2/"; }), "bill and return prefixes are required and must differ"},
        {with([](Outlet& o) { o.bill_prefix = "BRANCH1"; }),
         "keep prefixes to 6 characters (GST invoice numbers are at most 16 characters)"},
        // Six characters but eight bytes: the limit is on bytes.
        {with([](Outlet& o) { o.return_prefix = "₹BR/R/"; }),
         "keep prefixes to 6 characters (GST invoice numbers are at most 16 characters)"},
        // The first outlet's return prefix, as this one's bill prefix.
        {with([](Outlet& o) { o.bill_prefix = "R1/"; }), "another outlet already uses that prefix"},
        {with([](Outlet& o) { o.return_prefix = "S1/"; }), "another outlet already uses that prefix"},
        {with([](Outlet& o) { o.gstin = " 27aapfu0939f1zw "; }), "'27aapfu0939f1zw' is not a valid GSTIN"},
        {with([](Outlet& o) { o.code = "m"; }), "an outlet with that code already exists"},
    };
    // Taken before the loop, so the check holds whatever number of audit rows the shop starts
    // with.
    auto audit_before = audit_rows();
    for (const auto& c : cases) {
        auto r = save_outlet(shop, c.in);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    EXPECT_EQ(outlet_rows(), 1);
    EXPECT_EQ(audit_rows(), audit_before);
}

TEST_F(Outlets, PrefixesAreComparedByteForByte) {
    // Six bytes with blanks around them is within the limit once trimmed.
    auto a = must(save_outlet(shop, branch("B", " ABCDE/ ", "abcde/")));
    // The blanks made it eight bytes as typed, so the limit must be applied after trimming. The
    // same outlet's return prefix, abcde/, differs in case alone and still counts as different.
    EXPECT_EQ(must(get_outlet(shop, a)).bill_prefix, "ABCDE/");
    // Another outlet may take the lower-case form of an upper-case prefix.
    auto b = must(save_outlet(shop, branch("C", "s1/", "r1/")));
    EXPECT_NE(a, b);
    // Two characters of three bytes each are six bytes.
    ASSERT_TRUE(save_outlet(shop, branch("D", "₹₹", "R4/")));
    EXPECT_EQ(outlet_rows(), 4);
}

TEST_F(Outlets, ResavingAnOutletKeepsItsOwnPrefixes) {
    auto first = must(get_outlet(shop, 1));
    // An outlet's own row is left out when prefixes and codes are looked up; otherwise no outlet
    // could be saved a second time unchanged.
    ASSERT_EQ(must(save_outlet(shop, first)), 1);
    EXPECT_EQ(must(get_outlet(shop, 1)), first);
    // Swapping its own two prefixes is no clash with itself.
    std::swap(first.bill_prefix, first.return_prefix);
    // Now R1/ is the bill prefix and S1/ the return prefix. Both are still stored in this outlet's
    // row, so the lookup has to skip that row for either column.
    ASSERT_TRUE(save_outlet(shop, first));
    EXPECT_EQ(must(get_outlet(shop, 1)).bill_prefix, "R1/");
}

TEST_F(Outlets, UpdatingAnOutletThatDoesNotExistIsRefused) {
    auto in = branch();
    // An id that no outlet has is an error; the save does not fall back to creating a row with
    // that id.
    in.id = 7;
    auto audit_before = audit_rows();
    auto r = save_outlet(shop, in);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "not found: outlet 7");
    EXPECT_EQ(outlet_rows(), 1);
    EXPECT_EQ(audit_rows(), audit_before);
}

TEST_F(Outlets, OnlyOwnersSaveOutlets) {
    add_user("Meena", Role::Manager);
    login("Meena");
    auto r = save_outlet(shop, branch());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Meena cannot do this; ask the owner or a manager");
    // With nobody logged in there is no name to put in the refusal, so a different text is
    // expected.
    logout();
    r = save_outlet(shop, branch());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
    EXPECT_EQ(outlet_rows(), 1);
}

TEST_F(Outlets, StateCodeIsTheOutletsOwnElseTheShops) {
    auto in = branch();
    in.state_code = "29";
    auto own = must(save_outlet(shop, in));
    auto plain = must(save_outlet(shop, branch("C", "S3/", "R3/")));
    auto settings = must(load_settings(shop));
    EXPECT_EQ(must(outlet_state_code(shop, own, settings)), "29");
    EXPECT_EQ(must(outlet_state_code(shop, plain, settings)), "27");

    settings.state_code = "";
    // Writes the row directly, without the rights check, the normalising and the audit row of
    // save_settings. The settings are then loaded again, because outlet_state_code uses the copy
    // it is handed.
    ASSERT_TRUE(save_settings_json(shop, settings));
    EXPECT_EQ(must(outlet_state_code(shop, plain, must(load_settings(shop)))), "");

    // An unknown outlet is an error and does not get the shop's state code instead.
    auto missing = outlet_state_code(shop, 99, settings);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: outlet 99");
}

TEST(OutletForm, StrictInEveryFieldAndSortedInReplies) {
    auto full = rec::Json::parse(R"({"id":0,"code":"B","name":"Branch","address":"","phone":"","gstin":"",
        "state_code":"","bill_prefix":"S2/","return_prefix":"R2/","active":true})");
    ASSERT_TRUE(rec::read_argument<Outlet>(rec::Json{{"outlet", full}}, "outlet"));

    // Each case edits a copy, so the complete form stays intact for the next one.
    auto no_gstin = full;
    no_gstin.erase("gstin");
    EXPECT_EQ(rec::read_argument<Outlet>(rec::Json{{"outlet", no_gstin}}, "outlet").error(), "missing field `gstin`");
    auto no_code_active = full;
    // With two fields gone the error names code, which stands before active in the order of the
    // field description.
    no_code_active.erase("code");
    no_code_active.erase("active");
    EXPECT_EQ(rec::read_argument<Outlet>(rec::Json{{"outlet", no_code_active}}, "outlet").error(),
              "missing field `code`");

    // A record may also arrive as an array of values in field order. Outlet has ten fields, so
    // nine values lack active, and the eleventh value further down is refused rather than ignored.
    auto nine = rec::Json::array({0, "B", "Branch", "", "", "", "", "S2/", "R2/"});
    EXPECT_TRUE(
        rec::read_argument<Outlet>(rec::Json{{"outlet", nine}}, "outlet").error().starts_with("invalid length 9"));
    auto eleven = rec::Json::array({0, "B", "Branch", "", "", "", "", "S2/", "R2/", true, 1});
    EXPECT_EQ(rec::read_argument<Outlet>(rec::Json{{"outlet", eleven}}, "outlet").error(),
              "invalid length 11, expected fewer elements in array");

    std::vector<std::string> keys;
    // Replies list their keys alphabetically, not in field order, which would begin with id and
    // code. A renamed or added field changes this list.
    auto reply = rec::to_reply(branch());
    for (auto& [k, v] : reply.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"active", "address", "bill_prefix", "code", "gstin", "id", "name",
                                              "phone", "return_prefix", "state_code"}));
}

// A shop outside India keeps its own tax number on its first outlet, which
// is no GSTIN; it must still be able to save that outlet again.
class ForeignShopOutlets : public ShopTest {
protected:
    // The base class builds the shop from this form, so the country and tax number are in place
    // before the first outlet is created.
    ForeignShopOutlets()
        : ShopTest([] {
              auto form = test::india_shop();
              form.country = "AE";
              form.state_code = "";
              form.tax_id = "trn-100234567800003";
              return form;
          }()) {}
};

TEST_F(ForeignShopOutlets, ResavesItsFirstOutletWithItsTaxNumber) {
    auto first = must(get_outlet(shop, 1));
    // The shop's tax number was copied to the outlet's gstin field and upper-cased on the way,
    // though it is no GSTIN.
    EXPECT_EQ(first.gstin, "TRN-100234567800003");
    first.name = "Dubai Mall";
    // The GSTIN check must not apply here. The second save is evaluated only when the first fails,
    // to print its error.
    ASSERT_TRUE(save_outlet(shop, first)) << save_outlet(shop, first).error().text();
    EXPECT_EQ(must(get_outlet(shop, 1)).name, "Dubai Mall");
    EXPECT_EQ(must(get_outlet(shop, 1)).gstin, "TRN-100234567800003");
}

}  // namespace
}  // namespace zpos
