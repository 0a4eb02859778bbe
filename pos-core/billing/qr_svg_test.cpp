// The QR code's picture read back: its frame and sizes, its modules as the
// pieces of its path, the level its format bits name, and the text a real
// decoder reads from it once drawn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "billing/upi.h"
#include "shop/test_fixture.h"

namespace zpos {
namespace {

using namespace std::string_literals;

// A UPI link of exactly `size` bytes, its note filled up with digits.
std::string link_of(std::size_t size) {
    std::string link = upi_link("cornerstore@okaxis", "Corner Store", 123456, "");
    for (std::size_t i = 0; link.size() < size; ++i) link += static_cast<char>('0' + i % 10);
    return link.substr(0, size);
}

// The picture as its side, module size and the modules' matrix, read from
// the path's pieces; every piece must be one whole module in its place,
// in row order and left to right.
struct Picture {
    int side = 0;  // P, pixels
    int module = 0;
    int n = 0;  // modules a side, quiet zone left out
    std::vector<std::vector<bool>> dark;
};

// A decimal number at `at`, moving past it; -1 when none is there.
int number_at(const std::string& text, std::size_t& at) {
    int value = -1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
        ++at;
    }
    return value;
}

// True when `text` holds `word` at `at`, moving past it.
bool word_at(const std::string& text, std::size_t& at, std::string_view word) {
    if (text.compare(at, word.size(), word) != 0) return false;
    at += word.size();
    return true;
}

Picture read_picture(const std::string& svg) {
    Picture p;
    std::size_t at = 0;
    if (!word_at(svg, at,
                 R"(<?xml version="1.0" standalone="yes"?><svg xmlns="http://www.w3.org/2000/svg" )"
                 R"(version="1.1" width=")")) {
        ADD_FAILURE() << "not the SVG frame: " << svg.substr(0, 300);
        return p;
    }
    p.side = number_at(svg, at);
    const std::string head = fmt::format(
        R"(" height="{0}" viewBox="0 0 {0} {0}" shape-rendering="crispEdges"><rect x="0" y="0" width="{0}" )"
        R"(height="{0}" fill="#fff"/><path fill="#000" d=")",
        p.side);
    if (!word_at(svg, at, head)) {
        ADD_FAILURE() << "not the SVG frame: " << svg.substr(0, 400);
        return p;
    }
    const std::size_t end = svg.size() - std::string_view(R"("/></svg>)").size();
    EXPECT_EQ(svg.substr(end), R"("/></svg>)");
    struct At {
        int x, y;
    };
    std::vector<At> pieces;
    // Each piece is "M{x} {y}h{s}v{s}H{x}V{y}": one whole module.
    while (at < end) {
        int x = -1, y = -1, s = -1, s2 = -1, x2 = -1, y2 = -1;
        const bool whole = word_at(svg, at, "M") && (x = number_at(svg, at)) >= 0 && word_at(svg, at, " ") &&
                           (y = number_at(svg, at)) >= 0 && word_at(svg, at, "h") && (s = number_at(svg, at)) >= 0 &&
                           word_at(svg, at, "v") && (s2 = number_at(svg, at)) >= 0 && word_at(svg, at, "H") &&
                           (x2 = number_at(svg, at)) >= 0 && word_at(svg, at, "V") && (y2 = number_at(svg, at)) >= 0;
        if (!whole || s2 != s || x2 != x || y2 != y) {
            ADD_FAILURE() << "not a module's piece at " << at << ": " << svg.substr(at, 40);
            return p;
        }
        if (p.module == 0) p.module = s;
        EXPECT_EQ(s, p.module);
        if (!pieces.empty()) {
            const At last = pieces.back();
            EXPECT_TRUE(y > last.y || (y == last.y && x > last.x)) << "piece out of order at " << x << "," << y;
        }
        pieces.push_back({x, y});
    }
    if (p.module == 0 || p.side % p.module != 0) {
        ADD_FAILURE() << "side " << p.side << " is no whole number of modules of " << p.module;
        return p;
    }
    p.n = p.side / p.module - 8;
    p.dark.assign(static_cast<std::size_t>(p.n), std::vector<bool>(static_cast<std::size_t>(p.n), false));
    for (const auto& piece : pieces) {
        EXPECT_EQ(piece.x % p.module, 0);
        EXPECT_EQ(piece.y % p.module, 0);
        const int col = piece.x / p.module - 4, row = piece.y / p.module - 4;
        if (col < 0 || row < 0 || col >= p.n || row >= p.n) {
            ADD_FAILURE() << "a dark module in the quiet zone at " << piece.x << "," << piece.y;
            continue;
        }
        p.dark[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = true;
    }
    return p;
}

// The 15 format bits of both copies, unmasked: copy 1 around the top-left
// finder, copy 2 split between the other two. Bits 14-13 are the
// error-correction level, 12-10 the mask, 9-0 their check.
struct Format {
    int first = 0;
    int second = 0;
};

Format read_format(const Picture& p) {
    auto at = [&](int col, int row) {
        return p.dark[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] ? 1 : 0;
    };
    Format f;
    for (int i = 0; i < 15; ++i) {
        // Copy 1: bits 0-5 down column 8, bits 6-8 round the corner, bits
        // 9-14 leftwards along row 8.
        int bit = 0;
        if (i <= 5) bit = at(8, i);
        else if (i == 6) bit = at(8, 7);
        else if (i == 7) bit = at(8, 8);
        else if (i == 8) bit = at(7, 8);
        else bit = at(14 - i, 8);
        f.first |= bit << i;
        // Copy 2: bits 0-7 leftwards along row 8 from the right edge, bits
        // 8-14 down column 8 near the bottom.
        const int bit2 = i < 8 ? at(p.n - 1 - i, 8) : at(8, p.n - 15 + i);
        f.second |= bit2 << i;
    }
    f.first ^= 0x5412;
    f.second ^= 0x5412;
    return f;
}

// The BCH(15,5) check of the format bits: the remainder of the five data
// bits times x^10 by the generator 0x537.
int format_check(int data) {
    int rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1 << bit)) rem ^= 0x537 << (bit - 10);
    return (data << 10) | rem;
}

TEST(QrSvg, IsOneLineFramedAtLeast160PixelsASide) {
    const struct {
        std::size_t bytes;
        int n;  // modules a side: 17 + 4 × version
        int module;
        int side;
    } cases[] = {
        {0, 21, 6, 174},      // version 1: 29 modules with the quiet zone, 6 pixels each
        {14, 21, 6, 174},     // the most version 1 holds at level M
        {15, 25, 5, 165},     // version 2
        {26, 25, 5, 165},     //
        {27, 29, 5, 185},     // version 3
        {100, 41, 4, 196},    // version 6
        {107, 45, 4, 212},    // version 7
        {500, 85, 2, 186},    // version 17
        {2331, 177, 1, 185},  // version 40, the largest: one pixel a module
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string svg = qr_svg(link_of(c.bytes));
        EXPECT_EQ(svg.find_first_of("\n\r\t"), std::string::npos);
        const Picture p = read_picture(svg);
        EXPECT_EQ(p.n, c.n);
        EXPECT_EQ(p.module, c.module);
        EXPECT_EQ(p.side, c.side);
        // The finder's top-left corner is the first piece: module (0, 0).
        EXPECT_TRUE(svg.find(fmt::format(R"(d="M{0} {0}h{1}v{1}H{0}V{0}M)", 4 * c.module, c.module)) !=
                    std::string::npos);
    }
}

TEST(QrSvg, HoldsLevelMHoweverShortTheText) {
    // A short text fits a stronger level in the same version; it is still
    // drawn at M, as the till's scanner distance was chosen for.
    for (const std::string& text : {""s, "a"s, "a\0b"s, link_of(40), link_of(100), link_of(1200)}) {
        SCOPED_TRACE(text.size());
        const Picture p = read_picture(qr_svg(text));
        ASSERT_GT(p.n, 0);
        const Format f = read_format(p);
        EXPECT_EQ(f.first, f.second);
        EXPECT_EQ(format_check(f.first >> 10), f.first) << "not a valid format word";
        EXPECT_EQ(f.first >> 13, 0) << "error-correction level bits, 00 is M";
        // The module beside the lower-left format bits is always dark.
        EXPECT_TRUE(p.dark[static_cast<std::size_t>(p.n - 8)][8]);
    }
}

TEST(QrSvg, TooLongForVersion40IsNoPicture) {
    EXPECT_EQ(qr_svg(std::string(2332, 'x')), "");
    EXPECT_EQ(qr_svg(link_of(2332)), "");
    EXPECT_NE(qr_svg(std::string(2331, 'x')), "");
}

// The command's output, or nothing when it could not run.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
    return out;
}

TEST(QrSvg, ARealDecoderReadsTheLinkBack) {
    if (std::system("command -v rsvg-convert >/dev/null 2>&1 && command -v zbarimg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "rsvg-convert (Debian librsvg2-bin) and zbarimg (Debian zbar-tools) are needed to decode "
                        "the drawn QR code; scripts/setup.sh installs them";
    test::TempDir dir;
    const auto svg_path = dir.file("qr.svg").string();
    const auto png_path = dir.file("qr.png").string();
    for (const std::string& text : {link_of(60), link_of(100), link_of(400), link_of(1200), link_of(2331),
                                    // A NUL byte is data, not the end of the text.
                                    upi_link("shop@okaxis", "Shop", 500, "") + "\0x"s}) {
        SCOPED_TRACE(text.size());
        {
            std::ofstream svg(svg_path, std::ios::binary);
            svg << qr_svg(text);
        }
        // Drawn four times larger: at one pixel a module (version 40) the
        // decoder's scan lines fall between the modules.
        ASSERT_EQ(std::system(fmt::format("rsvg-convert -z 4 -o '{}' '{}'", png_path, svg_path).c_str()), 0);
        EXPECT_EQ(output_of(fmt::format("zbarimg --raw -q '{}' 2>/dev/null", png_path)), text + "\n");
    }
}

}  // namespace
}  // namespace zpos
