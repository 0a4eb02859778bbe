/*
 * Builds the import text in memory with XmlWriter, which handles indentation and escaping for the
 * functions that write messages. An export first reads its rows from the book, then writes the
 * declaration, the envelope head, one message per record and the envelope tail. The head leaves
 * four elements open and the tail closes them, so messages belong between the two. Amounts pass
 * through negated_money_text, since the books hold debits as positive and the text needs them
 * negative.
 */
#include "tq/tally_xml.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tq/text.h"

namespace tq {

namespace {

constexpr std::string_view kAccountingView = "Accounting Voucher View";

// Appends text with markup escaped and characters XML 1.0 forbids dropped.
// The forbidden ones are single bytes (C0 controls) or the three-byte UTF-8
// forms of U+FFFE and U+FFFF; every other byte is copied as it is.
void append_escaped(std::string& out, std::string_view text) {
    // A continue in the switch moves on to the next byte, while break falls through to the checks
    // for forbidden characters below.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            case '\'': out += "&apos;"; continue;
            case '\t':
            case '\n':
            case '\r': out.push_back(c); continue;
            default: break;
        }
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would compare as
        // negative and be dropped as controls.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) continue;
        // Setting the lowest bit maps the last bytes BE and BF both to BF, so one comparison
        // catches U+FFFE and U+FFFF. U+FFFD ends in BD, which stays BD and is kept. The length
        // check comes first so that a sequence cut off at the end is not read past.
        if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) | 1) == 0xBF) {
            // Two here and one from the loop skip all three bytes.
            i += 2;
            continue;
        }
        out.push_back(c);
    }
}

// The name of the group with this id among groups read in id order; empty
// when there is none (a primary group, or a parent the file has lost).
std::string_view group_name(const std::vector<Group>& groups, std::optional<std::int64_t> id) {
    if (!id) return {};
    // The binary search needs the groups sorted by id. The returned view points into the vector's
    // own string, so it lasts only as long as the vector is left alone.
    const auto it = std::lower_bound(groups.begin(), groups.end(), *id,
                                     [](const Group& g, std::int64_t key) { return g.id < key; });
    // lower_bound stops at the first id that is not smaller, which may be another group: among ids
    // 26 and 30, a search for 28 lands on 30.
    if (it == groups.end() || it->id != *id) return {};
    return it->name;
}

// About the length of the vouchers text, a little over when nothing needs
// escaping: a period's text runs to tens of megabytes, and growing it by
// doubling would copy it over and over and touch twice the memory.
std::size_t voucher_text_estimate(const std::vector<Voucher>& vouchers) {
    // The result only sizes a reservation. Escaping can push the real text past it, and the string
    // then grows as usual.
    std::size_t bytes = 1024;
    for (const auto& v : vouchers) {
        if (v.cancelled) continue;
        bytes += 480 + 3 * v.type_name.size() + v.guid.size() + v.number.size() + v.party.size() + v.narration.size();
        for (const auto& e : v.entries) bytes += 224 + e.ledger.size();
    }
    return bytes;
}

// Leaves TALLYMESSAGE open; the caller closes it after its own element.
void open_message(XmlWriter& xml) { xml.open_element("TALLYMESSAGE", {{"xmlns:UDF", "TallyUDF"}}); }

void write_name_list(XmlWriter& xml, std::string_view name) {
    xml.open_element("NAME.LIST", {{"TYPE", "String"}});
    xml.leaf_element("NAME", name);
    xml.close_element("NAME.LIST");
}

}  // namespace

// XML allows the declaration only at the very start of a text, so this must be called before any
// element is written.
void XmlWriter::declaration() { out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void XmlWriter::indent() { out_.append(2 * depth_, ' '); }

// The tag is not remembered, so the caller must close it with the same word, in reverse order of
// opening.
void XmlWriter::open_element(std::string_view tag, std::initializer_list<XmlAttribute> attributes) {
    indent();
    out_ += '<';
    out_ += tag;
    for (const auto& a : attributes) {
        out_ += ' ';
        out_ += a.name;
        out_ += "=\"";
        // Escaping covers the double quote, so a value cannot end its attribute early.
        append_escaped(out_, a.value);
        out_ += '"';
    }
    out_ += ">\n";
    ++depth_;
}

void XmlWriter::leaf_element(std::string_view tag, std::string_view text) {
    indent();
    out_ += '<';
    out_ += tag;
    out_ += '>';
    append_escaped(out_, text);
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
}

void XmlWriter::close_element(std::string_view tag) {
    // The level drops before indenting, so the closing tag lines up with its opening one. The test
    // for zero matters because depth_ is unsigned: it would wrap to a huge count of blanks.
    if (depth_ > 0) --depth_;
    indent();
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
}

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

std::string negated_money_text(std::int64_t paise) {
    // Unsigned, so the magnitude of the most negative amount fits.
    const std::uint64_t magnitude =
        paise < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    // Only a positive amount gets the minus sign, so zero comes out as "0.00" and not "-0.00".
    std::string text = paise > 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    // Both digits of the paise are written so that a leading zero survives: 5 gives "-0.05", and
    // -987 gives "9.87" from 987 / 100 = 9, 87 / 10 = 8 and 987 % 10 = 7.
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

// Returns with ENVELOPE, BODY, IMPORTDATA and REQUESTDATA open, so messages start at depth four,
// eight blanks in. write_envelope_tail must follow.
void write_envelope_head(XmlWriter& xml, std::string_view report, std::string_view company) {
    xml.open_element("ENVELOPE");
    xml.open_element("HEADER");
    xml.leaf_element("TALLYREQUEST", "Import Data");
    xml.close_element("HEADER");
    xml.open_element("BODY");
    xml.open_element("IMPORTDATA");
    xml.open_element("REQUESTDESC");
    xml.leaf_element("REPORTNAME", report);
    xml.open_element("STATICVARIABLES");
    xml.leaf_element("SVCURRENTCOMPANY", company);
    xml.close_element("STATICVARIABLES");
    xml.close_element("REQUESTDESC");
    xml.open_element("REQUESTDATA");
}

void write_envelope_tail(XmlWriter& xml) {
    xml.close_element("REQUESTDATA");
    xml.close_element("IMPORTDATA");
    xml.close_element("BODY");
    xml.close_element("ENVELOPE");
}

void write_group_message(XmlWriter& xml, const Group& group, std::string_view parent) {
    open_message(xml);
    xml.open_element("GROUP", {{"NAME", group.name}});
    write_name_list(xml, group.name);
    xml.leaf_element("PARENT", parent);
    xml.close_element("GROUP");
    xml.close_element("TALLYMESSAGE");
}

void write_ledger_message(XmlWriter& xml, const Ledger& ledger, std::string_view group) {
    open_message(xml);
    xml.open_element("LEDGER", {{"NAME", ledger.name}});
    write_name_list(xml, ledger.name);
    xml.leaf_element("PARENT", group);
    // Tally reads a debit opening balance as negative.
    xml.leaf_element("OPENINGBALANCE", negated_money_text(ledger.opening));
    xml.leaf_element("ISBILLWISEON", ledger.bill_wise ? "Yes" : "No");
    if (!ledger.gstin.empty()) xml.leaf_element("PARTYGSTIN", ledger.gstin);
    if (!ledger.pan.empty()) xml.leaf_element("INCOMETAXNUMBER", ledger.pan);
    if (!ledger.address.empty()) {
        xml.open_element("ADDRESS.LIST", {{"TYPE", "String"}});
        std::string_view rest = ledger.address;
        while (true) {
            const auto end = rest.find('\n');
            // Trimming also removes the carriage return of a CRLF line end. An address of "12 Main
            // Road", an empty line and "Pune 411001" gives two ADDRESS lines. One made of blanks
            // alone leaves an empty ADDRESS.LIST.
            const auto line = trim_view(rest.substr(0, end));
            if (!line.empty()) xml.leaf_element("ADDRESS", line);
            // Checked after the line is written, so a last line without a line feed is not lost.
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        xml.close_element("ADDRESS.LIST");
    }
    xml.close_element("LEDGER");
    xml.close_element("TALLYMESSAGE");
}

void write_voucher_message(XmlWriter& xml, const Voucher& voucher) {
    open_message(xml);
    xml.open_element("VOUCHER", {{"VCHTYPE", voucher.type_name}, {"ACTION", "Create"}, {"OBJVIEW", kAccountingView}});
    std::string date;
    // The dashes go: "2024-04-01" becomes "20240401".
    for (char c : voucher.date) {
        if (c != '-') date.push_back(c);
    }
    xml.leaf_element("DATE", date);
    xml.leaf_element("GUID", voucher.guid);
    xml.leaf_element("VOUCHERTYPENAME", voucher.type_name);
    xml.leaf_element("VOUCHERNUMBER", voucher.number);
    if (!voucher.party.empty()) xml.leaf_element("PARTYLEDGERNAME", voucher.party);
    if (!voucher.narration.empty()) xml.leaf_element("NARRATION", voucher.narration);
    xml.leaf_element("PERSISTEDVIEW", kAccountingView);
    for (const auto& entry : voucher.entries) {
        xml.open_element("ALLLEDGERENTRIES.LIST");
        xml.leaf_element("LEDGERNAME", entry.ledger);
        // The flag follows the stored sign, before negation: a debit of 11800 gives Yes with
        // -118.00. A zero amount counts as No.
        xml.leaf_element("ISDEEMEDPOSITIVE", entry.amount > 0 ? "Yes" : "No");
        // A debit goes to Tally as a negative amount, a credit as a positive one.
        xml.leaf_element("AMOUNT", negated_money_text(entry.amount));
        xml.close_element("ALLLEDGERENTRIES.LIST");
    }
    xml.close_element("VOUCHER");
    xml.close_element("TALLYMESSAGE");
}

Result<std::string> export_masters_xml(BookHandle& book) {
    TQ_LET(const std::string company, company_meta(book, "company"));
    std::vector<Group> groups;
    {
        // group_name relies on this id order. Reserved groups are read too, because a user group
        // or a ledger may sit under one and needs its name.
        TQ_LET(auto st, book.db.prepare(fmt::format("SELECT {} FROM groups ORDER BY id", kGroupColumns)));
        while (true) {
            TQ_LET(const bool row, st.step());
            if (!row) break;
            TQ_LET(auto group, read_group(st));
            groups.push_back(std::move(group));
        }
    }

    XmlWriter xml;
    xml.declaration();
    write_envelope_head(xml, "All Masters", company);
    // The predefined groups and Profit & Loss A/c exist in every Tally
    // company already; only the shop's own groups are sent.
    for (const auto& group : groups) {
        if (!group.reserved) write_group_message(xml, group, group_name(groups, group.parent_id));
    }
    TQ_LET(auto st, book.db.prepare(fmt::format("SELECT {} FROM ledgers ORDER BY name", kLedgerColumns)));
    while (true) {
        TQ_LET(const bool row, st.step());
        if (!row) break;
        TQ_LET(const auto ledger, read_ledger(st));
        // The comparison is exact, so a ledger whose name differs only in case is sent.
        if (ledger.name == kProfitAndLoss) continue;
        write_ledger_message(xml, ledger, group_name(groups, ledger.group_id));
    }
    write_envelope_tail(xml);
    // take() can only be called on an rvalue; it moves the text out without copying it.
    return std::move(xml).take();
}

Result<std::string> export_vouchers_xml(BookHandle& book, std::string_view from, std::string_view to) {
    TQ_LET(const std::string company, company_meta(book, "company"));
    std::vector<std::int64_t> ids;
    {
        // Dates compare as text, which matches calendar order for the year-month-day form. A
        // `from` later than `to` selects nothing and gives an envelope without messages.
        TQ_LET(auto st, book.db.prepare("SELECT id FROM vouchers WHERE date BETWEEN ?1 AND ?2 ORDER BY date,id"));
        st.bind(1, from).bind(2, to);
        while (true) {
            TQ_LET(const bool row, st.step());
            if (!row) break;
            TQ_LET(const std::int64_t id, st.int64(0));
            ids.push_back(id);
        }
    }
    std::vector<Voucher> vouchers;
    vouchers.reserve(ids.size());
    for (const std::int64_t id : ids) {
        // Loading happens after the id query's block has ended, so that statement is no longer
        // open. Cancelled vouchers are loaded too, so an unreadable one also fails the export.
        TQ_LET(auto voucher, load_voucher(book, id));
        vouchers.push_back(std::move(voucher));
    }

    XmlWriter xml;
    xml.reserve(voucher_text_estimate(vouchers));
    xml.declaration();
    write_envelope_head(xml, "Vouchers", company);
    // A cancelled voucher stays in the company file as a record, but it is
    // no longer part of the books Tally should hold.
    for (const auto& voucher : vouchers) {
        if (!voucher.cancelled) write_voucher_message(xml, voucher);
    }
    write_envelope_tail(xml);
    return std::move(xml).take();
}

}  // namespace tq
