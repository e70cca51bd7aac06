/*
 * Writes small SVG and PNG files into a copy of the art folder, opens a library on it and checks
 * which pictures it refuses. The files have to be written before open(). A refused picture comes
 * back null, and its file has to be named among the problems, while good art in the same folder
 * still loads. svg() and filtered() wrap a fragment into a document, so each case shows only what
 * is costly about it.
 */
#include "media_fixture.h"
#include "platform/media/Library.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// Art that asks for too much: absurd sizes and filters whose cost does not follow the size
// are refused before librsvg or libpng is given them.

namespace {

namespace fs = std::filesystem;

class MediaArtLimits : public mediafx::LibraryCopy {
protected:
    MediaArtLimits() : LibraryCopy("media-art-limits") {}

    void write(const std::string& file, const std::string& bytes) {
        std::ofstream(assets / "art" / file, std::ios::binary | std::ios::trunc) << bytes;
    }
};

std::string svg(const std::string& attributes, const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " + attributes + ">" +
           body + "</svg>";
}

// The filter region is set to the bounds of the 16 by 16 rectangle, so the area stays tiny and any
// great cost comes from the primitive alone.
std::string filtered(const std::string& primitives) {
    return "<filter id='f' x='0' y='0' width='1' height='1'>" + primitives +
           "</filter><rect width='16' height='16' filter='url(#f)'/>";
}

TEST_F(MediaArtLimits, AbsurdOrCostlySvgIsRefusedAndNamed) {
    std::string manyRects;
    for (int i = 0; i < 2000; ++i) manyRects += "<rect width='1000' height='1000' fill='#D8B57A'/>";
    // Each case aims at one limit. 5000 by 10 is just 50,000 pixels and goes too far by its side,
    // 3000 by 3000 by its area. In the disguised octaves &#49; stands for the digit 1, so the
    // value is 1000 only once character references are resolved, and a search of the raw text
    // would miss it.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge width", svg("width='1e20' height='16'", "")},
        {"huge viewBox", svg("viewBox='0 0 1e20 1e20'", "")},
        {"negative huge viewBox", svg("viewBox='0 0 -1e20 16'", "")},
        {"a side past the largest", svg("width='5000' height='10'", "")},
        {"too many pixels", svg("width='3000' height='3000'", "")},
        {"turbulence octaves", svg("width='16' height='16'", filtered("<feTurbulence numOctaves='1000'/>"))},
        {"octaves in disguise", svg("width='16' height='16'", filtered("<feTurbulence numOctaves='&#49;000'/>"))},
        {"morphology radius", svg("width='16' height='16'", filtered("<feMorphology radius='200'/>"))},
        {"convolution order", svg("width='16' height='16'", filtered("<feConvolveMatrix order='40'/>"))},
        {"blur deviation", svg("width='16' height='16'", filtered("<feGaussianBlur stdDeviation='1e9'/>"))},
        {"entities", "<!DOCTYPE svg [<!ENTITY n '1000'>]>" +
                         svg("width='16' height='16'", filtered("<feTurbulence numOctaves='&n;'/>"))},
        {"an embedded raster", svg("width='16' height='16'", "<image width='16' height='16' href='data:,'/>")},
        {"a style sheet", svg("width='16' height='16'", "<style>rect { filter: url(#f) }</style>")},
        {"a reused element", svg("width='16' height='16'", "<rect id='r' width='1' height='1'/><use href='#r'/>")},
        {"a filter drawn once per masked element",
         svg("width='16' height='16'",
             "<filter id='f'><feOffset/></filter><mask id='m'><rect filter='url(#f)'/></mask>")},
        {"many elements over a large picture", svg("width='1000' height='1000'", manyRects)},
    };
    // Both loops count from 0 in the order of cases, which is what ties Bad0.svg and the rest to
    // their case.
    int i = 0;
    for (const Case& c : cases) write("Bad" + std::to_string(i++) + ".svg", c.bytes);
    auto lib = open();
    i = 0;
    for (const Case& c : cases) {
        std::string file = "Bad" + std::to_string(i++);
        EXPECT_EQ(lib->picture(file + ".png"), nullptr) << c.what;
        EXPECT_NE(lib->pictureOrFallback(file + ".png"), nullptr) << c.what;
        bool named = false;
        // The ending and the colon belong to the search: Bad1 alone would also be found in a
        // problem about Bad10.
        for (const auto& p : lib->problems()) named |= p.find(file + ".svg: ") != std::string::npos;
        EXPECT_TRUE(named) << c.what;
    }
    EXPECT_TRUE(lib->picture("Square20.png")); // the rest of the art is untouched
}

TEST_F(MediaArtLimits, FilterWorkIsBoundedAcrossThePicture) {
    // Each filter is cheap; a thousand uses of one over a large picture are not.
    std::string uses;
    // One use covers 4,000,000 pixels, so a thousand uses of a filter with two primitives come to
    // 8,000,000,000 pixel steps. Calm.svg below has the same size and the same filter but a single
    // use, so only the number of uses can explain a different outcome.
    for (int i = 0; i < 1000; ++i) uses += "<rect width='2000' height='2000' filter='url(#f)'/>";
    write("Busy.svg", svg("width='2000' height='2000'",
                          "<filter id='f'><feGaussianBlur stdDeviation='2'/><feOffset dx='1'/></filter>" + uses));
    write("Calm.svg", svg("width='2000' height='2000'",
                          "<filter id='f'><feGaussianBlur stdDeviation='2'/><feOffset dx='1'/></filter>" +
                              std::string("<rect width='2000' height='2000' filter='url(#f)'/>")));
    auto lib = open();
    EXPECT_EQ(lib->picture("Busy.png"), nullptr);
    EXPECT_NE(lib->picture("Calm.png"), nullptr);
}

// A PNG that only claims a size: the signature and a header chunk, no pixels.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // After the two sizes come 8 bits per channel, colour type 6 for RGBA, and zeros for
    // compression, filter and interlace.
    std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string{8, 6, 0, 0, 0};
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : ihdr) {
        crc ^= c;
        // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is
        // applied only when that bit is set, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The signature's length is given explicitly, and 13 counts the header's data without its type
    // or checksum. The checksum is correct, so a reader that verifies it still gets as far as the
    // sizes.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(~crc);
}

TEST_F(MediaArtLimits, PngDimensionsAreCappedBeforeDecoding) {
    rt::BitmapData big(2100, 2100, true, 0xFF8C4A2B); // more pixels than a picture may have
    ASSERT_TRUE(big.savePNG((assets / "art" / "Big.png").string()));
    // A file of 33 bytes that claims 1,000,000,000,000 pixels, about 4 TB at four bytes each.
    write("Claims.png", pngHeaderOnly(1000000, 1000000));
    rt::BitmapData fine(64, 32, true, 0xFF8C4A2B);
    ASSERT_TRUE(fine.savePNG((assets / "art" / "Fine.png").string()));
    auto lib = open();
    for (const char* name : {"Big.png", "Claims.png"}) {
        EXPECT_EQ(lib->picture(name), nullptr) << name;
        EXPECT_EQ(lib->size(name), rt::SymbolSize{}) << name;
    }
    std::string all;
    for (const auto& p : lib->problems()) all += p + "\n";
    EXPECT_NE(all.find("Big.png: "), std::string::npos) << all;
    EXPECT_NE(all.find("Claims.png: "), std::string::npos) << all;
    EXPECT_EQ(lib->size("Fine.png"), (rt::SymbolSize{64, 32}));
}

} // namespace
