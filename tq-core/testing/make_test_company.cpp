// make_test_company PATH NAME BOOKS_FROM: makes an empty Books company file
// at PATH, for tests that link a shop to one. The shop program itself never
// makes a company file; in real use the companion product does. Test-only,
// never installed.
#include <cstdio>
#include <string>

#include "sqlite/sqlite.h"
#include "tq/company.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: make_test_company PATH NAME BOOKS_FROM\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    auto db = sql::Connection::open(path, true);
    if (!db) {
        std::fprintf(stderr, "make_test_company: %s\n", db.error().description.c_str());
        return 1;
    }
    auto made = tq::create_company(std::move(*db), argv[2], argv[3], "", "", "TESTCO");
    if (!made) {
        std::fprintf(stderr, "make_test_company: %s\n", made.error().text().c_str());
        return 1;
    }
    return 0;
}
