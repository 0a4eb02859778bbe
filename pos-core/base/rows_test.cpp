/*
 * Checks that a described record can be read from a table row, against an in-memory database. The
 * Shelf description yields both the column list of the SELECT and the reader, so the two must
 * agree on positions even though one field has no column. Each test inserts raw SQL values, reads
 * the table back through the fixture, and compares whole records or the exact error.
 */
#include "base/rows.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace zpos {
namespace {

enum class Zone { Counter, Store };

// A shelf of one of each kind of column, with a stock figure that a real
// query would sum from other rows: computed, so no column of its own.
struct Shelf {
    std::int64_t id = 0;
    std::string name;
    // Not a count a query would give, so the tests can see that the reader left the field alone.
    std::int64_t stock = -1;
    std::optional<std::int64_t> parent;
    std::optional<std::string> note;
    bool active = true;
    Zone zone = Zone::Counter;

    bool operator==(const Shelf&) const = default;
};

}  // namespace
}  // namespace zpos

template <>
struct zpos::rec::EnumTable<zpos::Zone> {
    static constexpr std::string_view noun = "a zone";
    // The refusal text lists the values in this order, after the noun: "'shelf' is not a zone
    // (counter, store)".
    static constexpr std::array entries = {EnumEntry<zpos::Zone>{zpos::Zone::Counter, "counter"},
                                           EnumEntry<zpos::Zone>{zpos::Zone::Store, "store"}};
};

template <>
struct zpos::rec::Describe<zpos::Shelf> {
    using S = zpos::Shelf;
    static constexpr std::string_view name = "Shelf";
    // The computed field sits in the middle on purpose of numbering: id and name are columns 0 and
    // 1, and parent, the fourth field, is column 2.
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id), field("name", &S::name), computed("stock", &S::stock), field("parent", &S::parent),
        field("note", &S::note), field("active", &S::active), field("zone", &S::zone));
};

namespace zpos {
namespace {

static_assert(db::columns<Shelf>() == "id,name,parent,note,active,zone");

// The shelves table takes any value in any column, as a damaged file might.
class Rows : public ::testing::Test {
protected:
    Rows() : db(*db::Connection::open_memory()) {
        // The columns have no declared type, so SQLite converts nothing on insert: '1' stays text
        // and 1.5 stays a real number. With an INTEGER column '1' would become a number and its
        // error case would vanish.
        EXPECT_TRUE(db.exec("CREATE TABLE shelves(id, name, parent, note, active, zone, stock)"));
    }

    void insert(std::string_view values) {
        ASSERT_TRUE(db.exec(fmt::format("INSERT INTO shelves(id,name,parent,note,active,zone) VALUES({})", values)))
            << values;
    }

    // Ordering by rowid returns the rows as inserted, which the comparison with an ordered list
    // needs.
    Result<std::vector<Shelf>> read_shelves() {
        ZPOS_LET(auto st, db.prepare(fmt::format("SELECT {} FROM shelves ORDER BY rowid", db::columns<Shelf>())));
        return db::read_all<Shelf>(st);
    }

    // googletest builds a new fixture for each test, so no rows carry over between tests.
    db::Connection db;
};

TEST_F(Rows, ReadsEachKindAndLeavesComputedFieldsAtTheirDefault) {
    insert("1,'Front',NULL,NULL,1,'counter'");
    insert("2,'Back',1,'cold',0,'store'");
    // A flag is set only by exactly 1.
    insert("3,'',NULL,'',2,'counter'");
    const std::vector<Shelf> expected = {
        {.id = 1, .name = "Front", .stock = -1, .parent = {}, .note = {}, .active = true, .zone = Zone::Counter},
        {.id = 2, .name = "Back", .stock = -1, .parent = 1, .note = "cold", .active = false, .zone = Zone::Store},
        {.id = 3, .name = "", .stock = -1, .parent = {}, .note = "", .active = false, .zone = Zone::Counter},
    };
    auto shelves = read_shelves();
    ASSERT_TRUE(shelves) << shelves.error().text();
    EXPECT_EQ(*shelves, expected);

    // No matching row is a success with an empty list, not an error.
    auto none = db.prepare("SELECT id,name,parent,note,active,zone FROM shelves WHERE 0");
    ASSERT_TRUE(none);
    auto empty = db::read_all<Shelf>(*none);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(Rows, AColumnOfTheWrongTypeIsNamedByItsPlaceInTheQuery) {
    // The computed stock takes no column, so parent is column 2.
    const struct {
        const char* values;
        const char* error;
    } cases[] = {
        {"'1','Front',NULL,NULL,1,'store'", "column 0 (id) holds text where an integer was expected"},
        {"1.5,'Front',NULL,NULL,1,'store'", "column 0 (id) holds a real number where an integer was expected"},
        {"1,7,NULL,NULL,1,'store'", "column 1 (name) holds an integer where text was expected"},
        {"1,NULL,NULL,NULL,1,'store'", "column 1 (name) holds NULL where text was expected"},
        {"1,'Front','x',NULL,1,'store'", "column 2 (parent) holds text where an integer was expected"},
        {"1,'Front',NULL,x'00',1,'store'", "column 3 (note) holds a blob where text was expected"},
        {"1,'Front',NULL,NULL,'yes','store'", "column 4 (active) holds text where an integer was expected"},
        {"1,'Front',NULL,NULL,NULL,'store'", "column 4 (active) holds NULL where an integer was expected"},
        {"1,'Front',NULL,NULL,1,2", "column 5 (zone) holds an integer where text was expected"},
    };
    for (const auto& c : cases) {
        // Leaves the case's own row as the only one, so the error cannot come from an earlier
        // case.
        ASSERT_TRUE(db.exec("DELETE FROM shelves"));
        insert(c.values);
        auto shelves = read_shelves();
        ASSERT_FALSE(shelves) << c.values;
        EXPECT_EQ(shelves.error().kind(), PosError::Kind::Db) << c.values;
        EXPECT_EQ(shelves.error().text(), fmt::format("database error: {}", c.error)) << c.values;
    }
}

TEST_F(Rows, AnEnumTextThatIsNoneOfTheValuesIsRefusedInTheEnumsWords) {
    for (const char* text : {"Store", " store", "", "shelf"}) {
        ASSERT_TRUE(db.exec("DELETE FROM shelves"));
        insert(fmt::format("1,'Front',NULL,NULL,1,'{}'", text));
        auto shelves = read_shelves();
        ASSERT_FALSE(shelves) << text;
        // The column did hold text, so this is a plain message without the "database error: "
        // prefix that a wrong column type gets.
        EXPECT_EQ(shelves.error().kind(), PosError::Kind::Message) << text;
        EXPECT_EQ(shelves.error().text(), fmt::format("'{}' is not a zone (counter, store)", text));
    }
}

TEST_F(Rows, OneBadRowFailsTheWholeList) {
    insert("1,'Front',NULL,NULL,1,'store'");
    // The first row reads well but is not returned: the error replaces the list, and reading stops
    // before the third row.
    insert("2,'Back',NULL,NULL,'x','store'");
    insert("3,'Top',NULL,NULL,1,'store'");
    auto shelves = read_shelves();
    ASSERT_FALSE(shelves);
    EXPECT_EQ(shelves.error().text(), "database error: column 4 (active) holds text where an integer was expected");
}

}  // namespace
}  // namespace zpos
