/*
 * Tests the PIN rule and hash, role texts, rights and the saving of users, mostly against a real
 * shop file with its owner logged in. The plain tests at the top need no shop; the fixtures below
 * start each test with a fresh one, so user counts and ids don't carry over. Tests of refusals
 * compare the exact text and then look at the stored rows and the audit log, because a refused
 * save must leave both as they were.
 */
#include "shop/users.h"

#include <set>

#include <gtest/gtest.h>

#include "base/record.h"
#include "shop/outlets.h"
#include "shop/rights.h"
#include "shop/settings.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using test::must;
using test::ShopTest;

// The defaults suit a change that keeps the PIN. The other fields are saved as given, though, so a
// change that leaves out the discount or the outlet sets them to 0 and to none.
UserIn user_in(std::int64_t id, std::string name, Role role, std::string pin = "", std::int64_t max_discount_bp = 0,
               std::optional<std::int64_t> outlet_id = std::nullopt, bool active = true) {
    return UserIn{.id = id,
                  .name = std::move(name),
                  .role = role,
                  .pin = std::move(pin),
                  .max_discount_bp = max_discount_bp,
                  .outlet_id = outlet_id,
                  .active = active};
}

TEST(WrongPin, OneTextForNameAndPin) { EXPECT_EQ(wrong_pin_error().text(), "wrong name or PIN"); }

TEST(HashPin, KnownDigestOfSaltAndPin) {
    // Fixes the stored form: another separator, number of digests or spelling of the hex would
    // fail here, as it would for every PIN already saved. The two checks after it change one
    // character of the PIN and then of the salt.
    EXPECT_EQ(hash_pin("0123456789abcdef", "1234"), "a344d5cfc6582b0b15103674ec2506eb9a8cbc489d7afb1cd8d95b39d5faaa2e");
    EXPECT_NE(hash_pin("0123456789abcdef", "1235"), hash_pin("0123456789abcdef", "1234"));
    EXPECT_NE(hash_pin("0123456789abcdee", "1234"), hash_pin("0123456789abcdef", "1234"));
}

TEST(PinRule, FourToTwelveAsciiDigitsExactlyAsTyped) {
    // The lengths 4 and 12 are accepted and 3 and 13 refused. The Arabic-Indic PIN takes 8 bytes
    // in UTF-8, so it passes the length and fails on its bytes.
    const struct {
        const char* pin;
        bool ok;
    } cases[] = {
        {"0000", true},  {"123456789012", true}, {"123", false},   {"1234567890123", false},
        {"", false},     {"12 34", false},       {" 1234", false}, {"1234 ", false},
        {"12a4", false}, {"12-4", false},        {"١٢٣٤", false},  // Arabic-Indic digits are not ASCII
    };
    for (const auto& c : cases) {
        auto r = check_pin_rule(c.pin);
        EXPECT_EQ(r.has_value(), c.ok) << "'" << c.pin << "'";
        if (!r) {
            EXPECT_EQ(r.error().text(), "PIN must be 4 to 12 digits") << c.pin;
        }
    }
}

TEST(RandomHexId, SixteenLowercaseHexDigitsAndFreshEachTime) {
    std::set<std::string> seen;
    // With 64 random bits in each id, a repeat among 50 is so unlikely that one would mean a
    // broken source.
    for (int i = 0; i < 50; ++i) {
        std::string id = random_hex_id();
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Role, TextFormsAndTheExactMatch) {
    // Each role must survive the trip to text and back.
    for (Role r : {Role::Owner, Role::Manager, Role::Cashier}) EXPECT_EQ(parse_role(role_text(r)), r);
    EXPECT_EQ(role_text(Role::Manager), "manager");
    // " cashier" shows that nothing is trimmed. The refusal quotes the text as it came, so the
    // empty one reads ''.
    for (const char* bad : {"Owner", "MANAGER", " cashier", "admin", ""}) {
        auto r = parse_role(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().text(), fmt::format("'{}' is not a role (owner, manager, cashier)", bad));
    }
}

// ---- rights ----

class Rights : public ShopTest {};

TEST_F(Rights, EveryRoleAndAction) {
    // Actions 0 to 11 in order.
    const bool owner[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The position is the action's number: a manager is refused 8 and 9 and allowed the rest.
    const bool manager[12] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1};
    // A cashier has actions 0, 10 and 11 while the shop's settings are untouched; the next test
    // changes one of them.
    const bool cashier[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    add_user("Meena", Role::Manager);
    add_user("Ravi", Role::Cashier);
    const struct {
        const char* name;
        const bool* allowed;
    } roles[] = {{test::kOwnerName, owner}, {"Meena", manager}, {"Ravi", cashier}};
    for (const auto& r : roles) {
        login(r.name);
        for (int a = 0; a < 12; ++a) {
            auto action = static_cast<Action>(a);
            EXPECT_EQ(role_allows(shop, action), r.allowed[a]) << r.name << " action " << a;
            // role_allows answers yes or no and require_role gives the refusal; the two must agree
            // for every pair of role and action.
            auto check = require_role(shop, action);
            EXPECT_EQ(check.has_value(), r.allowed[a]) << r.name << " action " << a;
            if (!check) {
                EXPECT_EQ(check.error().text(), fmt::format("{} cannot do this; ask the owner or a manager", r.name));
            }
        }
    }
}

TEST_F(Rights, CashierReturnsFollowTheSetting) {
    add_user("Ravi", Role::Cashier);
    auto settings = must(load_settings(shop));
    settings.cashier_can_return = true;
    // Saved while the owner is still logged in, before Ravi takes over the handle.
    ASSERT_TRUE(save_settings_json(shop, settings));
    login("Ravi");
    EXPECT_TRUE(role_allows(shop, Action::SalesReturns));
    EXPECT_TRUE(require_role(shop, Action::SalesReturns));
    // The setting opens returns only, nothing else.
    EXPECT_FALSE(role_allows(shop, Action::CancelBill));

    settings.cashier_can_return = false;
    // Switched back with Ravi still logged in: the next check must follow the setting without a
    // new login.
    ASSERT_TRUE(save_settings_json(shop, settings));
    EXPECT_FALSE(role_allows(shop, Action::SalesReturns));
}

TEST_F(Rights, NobodyLoggedInMayDoNothing) {
    logout();
    // Even the actions that every role has are refused, and the text asks for a login instead of
    // naming a user.
    for (int a = 0; a < 12; ++a) {
        auto action = static_cast<Action>(a);
        EXPECT_FALSE(role_allows(shop, action)) << a;
        auto check = require_role(shop, action);
        ASSERT_FALSE(check) << a;
        EXPECT_EQ(check.error().text(), "please log in first");
    }
}

// ---- loading ----

class Users : public ShopTest {
protected:
    // The stored row of a user: everything a save could have changed.
    std::string row_of(std::int64_t id) {
        // Joined into one text, so a single comparison shows a change in any column. The outlet
        // needs ifnull because joining a NULL would turn the whole text into NULL.
        return text_of(
            fmt::format("SELECT name||'|'||role||'|'||pin_salt||'|'||pin_hash||'|'||max_discount_bp||'|'||"
                        "ifnull(outlet_id,'-')||'|'||active FROM users WHERE id={}",
                        id));
    }
    std::string salt_of(std::int64_t id) { return text_of(fmt::format("SELECT pin_salt FROM users WHERE id={}", id)); }
    std::string hash_of(std::int64_t id) { return text_of(fmt::format("SELECT pin_hash FROM users WHERE id={}", id)); }
    // What login tests: the stored hash of this salt and PIN.
    bool pin_matches(std::int64_t id, std::string_view pin) { return hash_pin(salt_of(id), pin) == hash_of(id); }
};

TEST_F(Users, GetUserAndTheListInIdOrder) {
    // Outlet 1 is the one the shop was created with.
    auto cashier = add_user("Ravi", Role::Cashier, "5678", 1);
    auto manager = add_user("Meena", Role::Manager);
    auto list = must(users(shop));
    // The owner that the fixture created comes first, then the two added here.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, test::kOwnerName);
    EXPECT_EQ(list[0].role, Role::Owner);
    EXPECT_EQ(list[0].max_discount_bp, 10000);
    EXPECT_EQ(list[0].outlet_id, std::nullopt);
    EXPECT_EQ(list[1].id, cashier);
    EXPECT_EQ(list[1].outlet_id, 1);
    EXPECT_EQ(list[2].id, manager);
    EXPECT_TRUE(list[2].active);

    // None of the three users has this id.
    auto missing = get_user(shop, 7);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "not found: user 7");
}

TEST_F(Users, ActiveReadsTrueOnlyForOneAndABadRoleIsReported) {
    auto id = add_user("Ravi", Role::Cashier);
    // Written straight to the table, as save_user takes a bool and couldn't store a 2. Reading it
    // as inactive agrees with the queries for login and owners, which ask for active=1.
    ASSERT_TRUE(shop.db.exec(fmt::format("UPDATE users SET active=2 WHERE id={}", id)));
    EXPECT_FALSE(must(get_user(shop, id)).active);
    // The CHECK constraint keeps bad roles out; bypass it to see the reader.
    ASSERT_TRUE(shop.db.exec("PRAGMA ignore_check_constraints=ON"));
    ASSERT_TRUE(shop.db.exec(fmt::format("UPDATE users SET role='Boss' WHERE id={}", id)));
    auto r = get_user(shop, id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "'Boss' is not a role (owner, manager, cashier)");
    // One unreadable row fails the whole list rather than being left out of it.
    EXPECT_FALSE(users(shop));
}

TEST_F(Users, ReplyFormHasEveryKeySortedAndNoPin) {
    auto id = add_user("Ravi", Role::Cashier);
    auto reply = rec::to_reply(must(get_user(shop, id)));
    // The doubled braces are fmt's way to write a single one. The whole text is compared, so a new
    // key such as a salt or hash would fail here.
    EXPECT_EQ(reply.dump(), fmt::format(R"({{"active":true,"id":{},"max_discount_bp":0,"name":"Ravi",)"
                                        R"("outlet_id":null,"role":"cashier"}})",
                                        id));
}

// ---- saving ----

TEST_F(Users, CreatesWithSaltedHashAndAuditRow) {
    // Creating the shop may have logged rows of its own, so the test counts from here.
    auto before = audit_rows();
    auto a = must(save_user(shop, user_in(0, "  Ravi  ", Role::Cashier, "4321", 500)));
    auto b = must(save_user(shop, user_in(0, "Meena", Role::Manager, "4321")));
    // "Ravi|cashier|" is 13 characters long. It also shows that the spaces around the name were
    // dropped before saving.
    EXPECT_EQ(row_of(a).substr(0, 13), "Ravi|cashier|");
    EXPECT_TRUE(pin_matches(a, "4321"));
    EXPECT_FALSE(pin_matches(a, "1234"));
    EXPECT_EQ(salt_of(a).size(), 16u);
    EXPECT_EQ(hash_of(a).size(), 64u);
    // The same PIN never gives the same stored hash.
    EXPECT_NE(salt_of(a), salt_of(b));
    // Both users have the PIN 4321, so the salts alone make the hashes differ.
    EXPECT_NE(hash_of(a), hash_of(b));

    EXPECT_EQ(audit_rows(), before + 2);
    // The user column names who did it, here the owner, while entity_id points to the user
    // created.
    EXPECT_EQ(text_of(fmt::format("SELECT user||'|'||action||'|'||entity||'|'||entity_id||'|'||detail FROM audit_log "
                                  "WHERE entity='user' AND entity_id={}",
                                  a)),
              fmt::format("{}|create|user|{}|Ravi (cashier)", test::kOwnerName, a));
}

TEST_F(Users, CheckLoginFindsOnlyAnActiveUserWithItsPin) {
    auto ravi = must(save_user(shop, user_in(0, "Ravi", Role::Cashier, "4321")));
    auto gone = must(save_user(shop, user_in(0, "Gita", Role::Cashier, "5555")));
    // The empty PIN keeps 5555, so Gita is refused below for being inactive and not for a wrong
    // PIN.
    UserIn off = user_in(gone, "Gita", Role::Cashier, "");
    off.active = false;
    must(save_user(shop, off));
    auto before = audit_rows();
    // An id of 0 marks a login that must be refused.
    const struct {
        const char* name;
        const char* pin;
        std::int64_t id;
    } cases[] = {
        {"Ravi", "4321", ravi}, {"  ravi ", "4321", ravi},  // trimmed; names match without case
        {"Ravi", "1234", 0},    {"Ravi", "", 0},           {"Nobody", "4321", 0}, {"Gita", "5555", 0},
    };
    for (const auto& c : cases) {
        auto user = check_login(shop, c.name, c.pin);
        if (c.id) {
            ASSERT_TRUE(user) << c.name;
            EXPECT_EQ(user->id, c.id);
        } else {
            ASSERT_FALSE(user) << c.name << " " << c.pin;
            EXPECT_EQ(user.error().text(), "wrong name or PIN");
        }
    }
    // Checking is not logging in: no row and nobody switched.
    EXPECT_EQ(audit_rows(), before);
    // Logging in is left to the caller, which puts the answered user into the handle.
    EXPECT_EQ(shop.user->name, test::kOwnerName);
}

TEST_F(Users, RefusalsBeforeAnyWrite) {
    // Each case breaks one rule and is otherwise valid. "asha" gets past the checks and is refused
    // by the table itself, since it clashes with the owner's name without regard to case. User 42
    // has an empty PIN, which is fine for a change, so the unknown id is what stops it.
    const struct {
        UserIn in;
        const char* error;
    } cases[] = {
        {user_in(0, "   ", Role::Cashier, "1234"), "name is required"},
        {user_in(0, "Ravi", Role::Cashier, ""), "PIN must be 4 to 12 digits"},
        {user_in(0, "Ravi", Role::Cashier, "12a4"), "PIN must be 4 to 12 digits"},
        {user_in(0, "Ravi", Role::Cashier, "1234", 0, 99), "not found: outlet 99"},
        {user_in(0, "asha", Role::Cashier, "1234"), "a user with that name already exists"},
        {user_in(42, "Ravi", Role::Cashier), "not found: user 42"},
    };
    auto before_users = int_of("SELECT COUNT(*) FROM users");
    auto before_audit = audit_rows();
    for (const auto& c : cases) {
        auto r = save_user(shop, c.in);
        ASSERT_FALSE(r) << c.error;
        EXPECT_EQ(r.error().text(), c.error);
    }
    // Taken once after all the cases, so a row left behind by one of them would show.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM users"), before_users);
    EXPECT_EQ(audit_rows(), before_audit);
}

TEST_F(Users, NameClashIgnoresAsciiCaseOnCreateAndChange) {
    add_user("Ravi", Role::Cashier);
    auto meena = add_user("Meena", Role::Manager);
    auto r = save_user(shop, user_in(0, "RAVI", Role::Cashier, "1234"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "a user with that name already exists");
    auto before = row_of(meena);
    // The clash must also be found when an existing user is renamed, and the row must then keep
    // its old name.
    r = save_user(shop, user_in(meena, "ravi", Role::Manager));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "a user with that name already exists");
    EXPECT_EQ(row_of(meena), before);
}

TEST_F(Users, ChangeWithABadPinChangesNothing) {
    auto id = add_user("Ravi", Role::Cashier, "1111");
    auto before = row_of(id);
    auto audit_before = audit_rows();
    // Name, role and discount are valid and all differ from the stored ones, so any part written
    // before the PIN was refused would show in the row.
    auto r = save_user(shop, user_in(id, "Ravi Kumar", Role::Manager, "12", 900));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "PIN must be 4 to 12 digits");
    EXPECT_EQ(row_of(id), before);
    EXPECT_EQ(audit_rows(), audit_before);
}

TEST_F(Users, ChangeToAnUnknownOutletChangesNothing) {
    auto id = add_user("Ravi", Role::Cashier, "1111");
    auto before = row_of(id);
    auto audit_before = audit_rows();
    // The new PIN is valid here, so salt and hash would differ in the row if they had been written
    // before the outlet was looked up.
    auto r = save_user(shop, user_in(id, "Ravi Kumar", Role::Cashier, "2222", 0, 5));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "not found: outlet 5");
    EXPECT_EQ(row_of(id), before);
    EXPECT_EQ(audit_rows(), audit_before);
}

TEST_F(Users, AnInactiveOutletIsStillAnOutlet) {
    // The fixture's owner is logged in, as saving an outlet needs someone with the right to do it.
    auto outlet = add_branch(/*active=*/false);
    auto id = must(save_user(shop, user_in(0, "Ravi", Role::Cashier, "1234", 0, outlet)));
    EXPECT_EQ(must(get_user(shop, id)).outlet_id, outlet);
}

TEST_F(Users, ChangeKeepsOrReplacesThePin) {
    auto id = add_user("Ravi", Role::Cashier, "1111");
    auto salt = salt_of(id);
    // An empty PIN with a new name, role and discount: these change while the salt stays.
    ASSERT_TRUE(save_user(shop, user_in(id, "Ravi K", Role::Manager, "", 300)));
    EXPECT_EQ(salt_of(id), salt);
    EXPECT_TRUE(pin_matches(id, "1111"));
    // The newest audit row doesn't mention the PIN, because it wasn't replaced.
    EXPECT_EQ(text_of("SELECT detail FROM audit_log ORDER BY id DESC LIMIT 1"), "Ravi K (manager)");
    auto saved = must(get_user(shop, id));
    EXPECT_EQ(saved.role, Role::Manager);
    EXPECT_EQ(saved.max_discount_bp, 300);

    ASSERT_TRUE(save_user(shop, user_in(id, "Ravi K", Role::Manager, "2222")));
    // A new PIN brings a new salt, not just a new hash under the old one.
    EXPECT_NE(salt_of(id), salt);
    EXPECT_TRUE(pin_matches(id, "2222"));
    EXPECT_EQ(text_of("SELECT action||' '||detail FROM audit_log ORDER BY id DESC LIMIT 1"),
              "alter Ravi K (manager), PIN changed");
}

TEST_F(Users, DiscountIsClampedIntoZeroToTenThousand) {
    // Both limits are given as they are and from outside, with 2500 as a value that must pass
    // through unchanged.
    const struct {
        std::int64_t given, saved;
    } cases[] = {{15000, 10000}, {10000, 10000}, {-5, 0}, {0, 0}, {2500, 2500}};
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each user a name of its own, User 0 to User 4; a repeated name would
        // be refused as a clash.
        auto id = must(save_user(shop, user_in(0, fmt::format("User {}", n++), Role::Cashier, "1234", c.given)));
        EXPECT_EQ(must(get_user(shop, id)).max_discount_bp, c.saved) << c.given;
    }
}

TEST_F(Users, TheShopKeepsOneActiveOwner) {
    // An owner can be lost in two ways: by taking another role, or by keeping the role and
    // becoming inactive. Both must be refused while there is no other owner.
    auto demote = user_in(owner_id, test::kOwnerName, Role::Manager, "", 10000);
    auto deactivate = user_in(owner_id, test::kOwnerName, Role::Owner, "", 10000, std::nullopt, false);
    for (const auto& in : {demote, deactivate}) {
        auto r = save_user(shop, in);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "the shop needs at least one active owner");
        EXPECT_EQ(must(count_active_owners(shop)), 1);
    }
    // Renaming the only owner or changing their PIN needs no second owner.
    ASSERT_TRUE(save_user(shop, user_in(owner_id, "Asha Rao", Role::Owner, "9999", 10000)));

    // A manager made owner needs no count; then the first owner may step down.
    auto meena = add_user("Meena", Role::Manager);
    // Meena was a manager until now, so the owner rule lets this through without counting.
    ASSERT_TRUE(save_user(shop, user_in(meena, "Meena", Role::Owner)));
    EXPECT_EQ(must(count_active_owners(shop)), 2);
    // The same input that was refused above now passes, since the count is 2. It also puts the
    // name back to Asha.
    ASSERT_TRUE(save_user(shop, demote));
    EXPECT_EQ(must(count_active_owners(shop)), 1);
    EXPECT_EQ(must(get_user(shop, owner_id)).role, Role::Manager);
}

TEST_F(Users, AnInactiveOwnerMayBeChangedWhileAnotherOwnerIsActive) {
    auto second = add_user("Meena", Role::Owner);
    // Allowed because two owners are active at this moment, Asha and Meena.
    ASSERT_TRUE(save_user(shop, user_in(second, "Meena", Role::Owner, "", 0, std::nullopt, false)));
    // One active owner is left; the inactive one is not counted on, so
    // changing it cannot take the shop's last active owner away.
    ASSERT_TRUE(save_user(shop, user_in(second, "Meena", Role::Cashier, "", 0, std::nullopt, false)));
    // Asha is the one left. Meena's second change was let through although the count was already
    // 1, as she was no longer active.
    EXPECT_EQ(must(count_active_owners(shop)), 1);
}

TEST_F(Users, OnlyOwnersSaveUsers) {
    auto meena = add_user("Meena", Role::Manager);
    add_user("Ravi", Role::Cashier);
    // Taken after both users were added, so the attempts below must leave it unchanged.
    auto before = int_of("SELECT COUNT(*) FROM users");
    // A manager is refused here as well, in the text shared by every refused action.
    for (const char* who : {"Meena", "Ravi"}) {
        login(who);
        auto r = save_user(shop, user_in(0, "Sita", Role::Cashier, "1234"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), fmt::format("{} cannot do this; ask the owner or a manager", who));
        // Nobody lifts their own rights either.
        r = save_user(shop, user_in(meena, "Meena", Role::Owner));
        // Refused by the rights check, which comes before anything is read or written.
        ASSERT_FALSE(r);
    }
    logout();
    auto r = save_user(shop, user_in(0, "Sita", Role::Cashier, "1234"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
    // One count covers all the attempts to create Sita, with the two logins and with nobody logged
    // in.
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM users"), before);
    EXPECT_EQ(must(get_user(shop, meena)).role, Role::Manager);
}

}  // namespace
}  // namespace zpos
