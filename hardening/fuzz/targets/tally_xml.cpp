// The Tally XML writer over arbitrary names: the input gives, between 0x1F
// bytes, the company's name, two groups, a ledger with its GSTIN, PAN and
// address, and a voucher's number, narration, party and GUID, put into a
// company in memory as a company file could carry them, and two amounts.
// Both texts must stay XML the import reads: markup only where the writer
// put it, every entity known, no character XML 1.0 forbids, every element
// closed.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fuzz_support.h"
#include "tq/company.h"
#include "tq/tally_xml.h"

namespace {

using zpos::fuzz::check;

enum Text { kCompany, kGroup, kSubGroup, kLedger, kGstin, kPan, kAddress, kNumber, kNarration, kParty, kGuid, kTexts };

// Reads `xml` as far as markup goes and stops at the first fault.
class XmlCheck {
public:
    // U+FFFE and U+FFFF are looked for only in a text made of valid UTF-8:
    // where the names were not, the bytes left after a dropped control
    // may spell either, and such a file is no UTF-8 the import reads anyway.
    XmlCheck(std::string_view xml, bool valid_names) : xml_(xml), valid_names_(valid_names) {}

    void run() {
        const std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
        check(xml_.starts_with(declaration), "the XML text lacks its declaration", xml_.substr(0, 80));
        at_ = declaration.size();
        std::vector<std::string_view> open;
        while (at_ < xml_.size()) {
            const char c = xml_[at_];
            if (c == '<') {
                element(open);
            } else {
                character(c, "text");
            }
        }
        check(open.empty(), "an element is never closed", open.empty() ? "" : open.back());
    }

private:
    void fault(std::string_view what) { check(false, what, xml_.substr(at_ < 60 ? 0 : at_ - 60, 120)); }

    // One character of text or of an attribute value.
    void character(char c, std::string_view where) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') {
            constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
            for (auto e : kEntities)
                if (xml_.substr(at_).starts_with(e)) {
                    at_ += e.size();
                    return;
                }
            fault(std::string(where) + " holds an & that starts no entity");
        }
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
            fault(std::string(where) + " holds a control character");
        if (valid_names_ && byte == 0xEF && xml_.substr(at_).size() >= 3 &&
            static_cast<unsigned char>(xml_[at_ + 1]) == 0xBF &&
            (static_cast<unsigned char>(xml_[at_ + 2]) | 1) == 0xBF)
            fault(std::string(where) + " holds U+FFFE or U+FFFF");
        if (c == '>' && where == "text") fault("text holds a >");
        ++at_;
    }

    std::string_view name() {
        const auto start = at_;
        while (at_ < xml_.size() && (std::isalnum(static_cast<unsigned char>(xml_[at_])) || xml_[at_] == '.' ||
                                     xml_[at_] == '_' || xml_[at_] == '-' || xml_[at_] == ':'))
            ++at_;
        if (at_ == start) fault("a tag or attribute without a name");
        return xml_.substr(start, at_ - start);
    }

    void element(std::vector<std::string_view>& open) {
        ++at_;
        if (at_ < xml_.size() && xml_[at_] == '/') {
            ++at_;
            const auto tag = name();
            if (open.empty() || open.back() != tag) fault("a closing tag that closes no open element");
            open.pop_back();
            if (at_ >= xml_.size() || xml_[at_] != '>') fault("a closing tag without its >");
            ++at_;
            return;
        }
        const auto tag = name();
        for (;;) {
            if (at_ >= xml_.size()) fault("a tag that never ends");
            const char c = xml_[at_];
            if (c == ' ') {
                ++at_;
                name();
                if (!xml_.substr(at_).starts_with("=\"")) fault("an attribute without its quoted value");
                at_ += 2;
                while (at_ < xml_.size() && xml_[at_] != '"') {
                    if (xml_[at_] == '<') fault("an attribute value holds a <");
                    character(xml_[at_], "an attribute value");
                }
                ++at_;
            } else if (xml_.substr(at_).starts_with("/>")) {
                at_ += 2;
                return;
            } else if (c == '>') {
                ++at_;
                open.push_back(tag);
                return;
            } else {
                fault("a tag holds something that is no attribute");
            }
        }
    }

    std::string_view xml_;
    bool valid_names_;
    std::size_t at_ = 0;
};

void run(tq::BookHandle& book, const char* sql, const std::vector<std::string>& texts,
         std::initializer_list<Text> binds, std::int64_t amount = 0) {
    auto st = book.db.prepare(sql);
    check(st.has_value(), "cannot prepare", sql);
    int i = 1;
    for (Text t : binds) st->bind(i++, std::string_view(texts[t]));
    if (st->parameter_count() >= i) st->bind(i, amount);
    // A name the schema refuses (one taken already) is simply not put in.
    (void)st->run();
}

tq::BookHandle pristine_company() {
    auto book = tq::create_company(zpos::fuzz::memory_database(), "Corner Store", "2024-04-01", "27", "27AAPFU0939F1ZV",
                                   "fuzz");
    check(book.has_value(), "cannot make the company", book ? "" : book.error().text());
    return std::move(*book);
}

}  // namespace

ZPOS_FUZZ_TARGET("tally_xml") {
    // The export writes nothing, so the names go in inside a transaction
    // that is rolled back.
    static tq::BookHandle book = pristine_company();
    check(book.db.exec("BEGIN").has_value(), "cannot begin");

    std::int64_t amounts[2] = {};
    std::string head(input.substr(0, sizeof amounts));
    head.resize(sizeof amounts, '\0');
    std::memcpy(amounts, head.data(), sizeof amounts);
    input.remove_prefix(std::min(input.size(), sizeof amounts));
    auto texts = zpos::fuzz::pieces(input, kTexts);
    for (auto& t : texts) t = zpos::fuzz::marked(std::move(t));

    run(book, "UPDATE meta SET value=?1 WHERE key='company'", texts, {kCompany});
    run(book,
        "INSERT INTO groups(name,parent_id,nature) VALUES(?1,(SELECT id FROM groups WHERE name='Current Assets'),"
        "'asset')",
        texts, {kGroup});
    run(book, "INSERT INTO groups(name,parent_id,nature) VALUES(?1,(SELECT id FROM groups WHERE name=?2),'income')",
        texts, {kSubGroup, kGroup});
    run(book,
        "INSERT INTO ledgers(name,group_id,gstin,pan,address,opening) "
        "VALUES(?1,COALESCE((SELECT id FROM groups WHERE name=?2),1),?3,?4,?5,?6)",
        texts, {kLedger, kSubGroup, kGstin, kPan, kAddress}, amounts[0]);
    run(book,
        "INSERT INTO vouchers(type_id,number,date,narration,party,guid) "
        "VALUES((SELECT id FROM voucher_types WHERE name='Sales'),?1,'2024-05-01',?2,?3,?4)",
        texts, {kNumber, kNarration, kParty, kGuid});
    run(book,
        "INSERT INTO entries(voucher_id,ledger_id,amount,line_no) SELECT v.id,l.id,?2,1 FROM vouchers v, ledgers l "
        "WHERE v.guid=?1 AND l.name='Cash'",
        texts, {kGuid}, amounts[1]);
    run(book,
        "INSERT INTO entries(voucher_id,ledger_id,amount,line_no) SELECT v.id,l.id,-?3,2 FROM vouchers v, ledgers l "
        "WHERE v.guid=?1 AND l.name=?2",
        texts, {kGuid, kLedger}, amounts[1] == std::numeric_limits<std::int64_t>::min() ? 0 : amounts[1]);

    const auto masters = tq::export_masters_xml(book);
    check(masters.has_value(), "the masters of a company in memory fail", masters ? "" : masters.error().text());
    bool valid_names = true;
    for (const auto& t : texts) valid_names = valid_names && zpos::valid_utf8(t);
    XmlCheck(*masters, valid_names).run();
    const auto vouchers = tq::export_vouchers_xml(book, "2024-04-01", "2025-03-31");
    if (vouchers) XmlCheck(*vouchers, valid_names).run();
    for (const auto& t : texts) check(tq::xml_escape(t).find_first_of("<>\"'") == std::string::npos, "xml_escape", t);
    check(book.db.exec("ROLLBACK").has_value(), "cannot roll back");
}
