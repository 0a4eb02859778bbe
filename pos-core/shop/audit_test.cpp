#include "shop/audit.h"

#include <gtest/gtest.h>

#include "base/record.h"
#include "shop/outlets.h"
#include "shop/shop_file.h"
#include "shop/test_fixture.h"
#include "shop/users.h"

namespace zpos {
namespace {

using test::must;
using test::ShopTest;

class AuditLog : public ShopTest {};

TEST_F(AuditLog, NewestFirstWithEveryColumn) {
    ASSERT_TRUE(write_audit(shop, "open", "day", 5, "counter 1, opening cash 0"));
    auto list = must(audit_log(shop));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].user, test::kOwnerName);
    EXPECT_EQ(list[0].action, "open");
    EXPECT_EQ(list[0].entity, "day");
    EXPECT_EQ(list[0].entity_id, 5);
    EXPECT_EQ(list[0].detail, "counter 1, opening cash 0");
    EXPECT_EQ(list[0].at.size(), 19u);  // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(list[1].user, "system");
    EXPECT_EQ(list[1].action, "create");
    EXPECT_EQ(list[1].entity_id, std::nullopt);
    EXPECT_EQ(list[1].detail, "Corner Store");

    auto reply = rec::to_reply(list[1]);
    EXPECT_TRUE(reply["entity_id"].is_null());
    std::vector<std::string> keys;
    for (auto& [k, v] : reply.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"action", "at", "detail", "entity", "entity_id", "user"}));
}

TEST_F(AuditLog, OnlyTheNewestThreeHundred) {
    // With the creation row, 301 rows in all.
    for (int i = 1; i <= 300; ++i) ASSERT_TRUE(write_audit(shop, "alter", "item", i, fmt::format("row {}", i)));
    auto list = must(audit_log(shop));
    ASSERT_EQ(list.size(), 300u);
    EXPECT_EQ(list.front().detail, "row 300");
    EXPECT_EQ(list.back().detail, "row 1");
}

TEST_F(AuditLog, ForOwnersAndManagersOnly) {
    add_user("Meena", Role::Manager);
    add_user("Ravi", Role::Cashier);
    login("Meena");
    EXPECT_TRUE(audit_log(shop));
    login("Ravi");
    auto r = audit_log(shop);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Ravi cannot do this; ask the owner or a manager");
    logout();
    r = audit_log(shop);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
}

class Backup : public ShopTest {};

TEST_F(Backup, CopiesTheWholeShopToAPathWithAQuoteAndASpace) {
    add_branch();
    auto audit_before = audit_rows();
    std::filesystem::create_directory(dir.file("Asha's backups"));
    auto copy = dir.file("Asha's backups") / "shop '); DROP TABLE outlets; --.zpos";
    ASSERT_TRUE(backup(shop, copy.string())) << backup(shop, copy.string()).error().text();

    // A backup is no saving operation: the shop itself is unchanged.
    EXPECT_EQ(audit_rows(), audit_before);
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM outlets"), 2);

    Shop restored{must(db::Connection::open(copy.string(), false)), std::nullopt};
    EXPECT_EQ(test::text_of(restored.db, "SELECT value FROM meta WHERE key='schema_version'"), "1");
    EXPECT_EQ(must(outlets(restored)), must(outlets(shop)));
    EXPECT_EQ(must(users(restored)).size(), 1u);
    EXPECT_EQ(test::int_of(restored.db, "SELECT COUNT(*) FROM audit_log"), audit_before);
    EXPECT_EQ(test::text_of(restored.db, "SELECT pin_hash FROM users"), text_of("SELECT pin_hash FROM users"));
}

TEST_F(Backup, NeverOverAnythingThatExists) {
    auto copy = dir.file("copy.zpos");
    ASSERT_TRUE(backup(shop, copy.string()));
    auto size = std::filesystem::file_size(copy);
    const std::string taken[] = {copy.string(), dir.path().string(), (dir.path() / "shop.zpos").string()};
    for (const auto& path : taken) {
        auto r = backup(shop, path);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error().text(), "the backup file already exists");
    }
    EXPECT_EQ(std::filesystem::file_size(copy), size);
}

TEST_F(Backup, ANameSqliteWouldNotWriteToDiskIsRefused) {
    // Each of these makes "VACUUM INTO" succeed without writing a file, so
    // the backup would be reported saved while nothing was kept.
    const std::string names[] = {"", ":memory:", "file:copy.zpos?mode=memory",
                                 "file:" + dir.file("copy.zpos").string()};
    for (const auto& name : names) {
        auto r = backup(shop, name);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().text(), "the backup needs the path of a new file") << name;
    }
    // The shop file and its journal files alone.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename().string().starts_with("shop.zpos")) << entry.path();
}

TEST_F(Backup, AFailedCopyIsReportedAsTheDatabaseError) {
    auto r = backup(shop, (dir.path() / "no such folder" / "copy.zpos").string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), PosError::Kind::Db);
}

// A name of 248 to 255 bytes leaves no room in the folder for the journal
// SQLite keeps beside the copy, so the copy fails after the file is made.
// The failed backup takes that file with it: nothing blocks a retry, and the
// retry under a shorter name is written.
TEST_F(Backup, AFailedCopyLeavesNoFileBehind) {
    for (const std::size_t length : {248u, 255u}) {
        const auto failing = dir.file(std::string(length - 5, 'c') + ".zpos");
        auto r = backup(shop, failing.string());
        ASSERT_FALSE(r) << length;
        EXPECT_EQ(r.error().kind(), PosError::Kind::Db);
        EXPECT_FALSE(std::filesystem::exists(failing)) << length;
        // The same name again fails for the same reason, not as taken.
        auto again = backup(shop, failing.string());
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().text(), r.error().text());
    }
    const auto copy = dir.file(std::string(242, 'c') + ".zpos");
    ASSERT_TRUE(backup(shop, copy.string())) << backup(shop, copy.string()).error().text();
    Shop restored{must(db::Connection::open(copy.string(), false)), std::nullopt};
    EXPECT_EQ(must(outlets(restored)), must(outlets(shop)));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("shop.zpos") || entry.path() == copy) << name;
    }
}

// A link whose target is missing names nothing to read, yet a file is there;
// the backup is refused and neither the link nor its target is touched.
TEST_F(Backup, NeverThroughALinkToNothing) {
    const auto link = dir.file("copy.zpos");
    const auto target = dir.file("elsewhere.zpos");
    std::filesystem::create_symlink(target, link);
    auto r = backup(shop, link.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "the backup file already exists");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// The file system takes a name only up to its first NUL byte, so such a
// name would put the copy somewhere other than where it was asked for.
TEST_F(Backup, ANameWithANulByteIsRefused) {
    using namespace std::string_literals;
    const auto cut = dir.file("cut.zpos");
    const std::string names[] = {cut.string() + "\0.txt"s, cut.string() + "\0"s, "\0"s,
                                 // something exists under the cut name
                                 dir.file("shop.zpos").string() + "\0.txt"s};
    for (const auto& name : names) {
        auto r = backup(shop, std::string_view(name));
        ASSERT_FALSE(r) << name.size();
        EXPECT_EQ(r.error().text(), "file name contained an unexpected NUL byte");
    }
    EXPECT_FALSE(std::filesystem::exists(cut));
    logout();
    EXPECT_EQ(backup(shop, names[0]).error().text(), "please log in first");
}

TEST_F(Backup, ForOwnersAndManagersOnly) {
    add_user("Meena", Role::Manager);
    add_user("Ravi", Role::Cashier);
    login("Ravi");
    auto copy = dir.file("copy.zpos");
    auto r = backup(shop, copy.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Ravi cannot do this; ask the owner or a manager");
    logout();
    r = backup(shop, copy.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "please log in first");
    EXPECT_FALSE(std::filesystem::exists(copy));

    login("Meena");
    EXPECT_TRUE(backup(shop, copy.string()));
    EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(AuditLog, ExecuteWithPathTakesExactlyOneParameter) {
    ASSERT_TRUE(execute_with_path(shop.db, "INSERT INTO price_lists(name) VALUES(?1)", "Wholesale"));
    EXPECT_EQ(text_of("SELECT name FROM price_lists"), "Wholesale");
    for (const char* sql : {"SELECT 1", "SELECT ?1, ?2"}) {
        auto r = execute_with_path(shop.db, sql, "x");
        ASSERT_FALSE(r) << sql;
        EXPECT_EQ(r.error().kind(), PosError::Kind::Db) << sql;
    }
}

}  // namespace
}  // namespace zpos
