// The picture module: the generated 8x8 glyph table, cell drawing at a scale, and placement in an area.
#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace platform::picture;

namespace {

// Glyphs are stored as eight row bytes per code, one after another, so code 0x41 starts at offset
// 65 * 8 = 520.
const uint8_t *glyph(uint8_t byte) {
    return Font8x8Rows + byte * 8;
}

// A glyph has ink if any of its eight row bytes has a bit set.
bool has_ink(uint8_t byte) {
    for (int y = 0; y < 8; ++y)
        if (glyph(byte)[y]) return true;
    return false;
}

} // namespace

// Walks all 256 codes, so any other glyph left empty fails here. FONT_8X8 must also point at this
// same table.
TEST(Font8x8, EveryByteButTheBlanksHasInk) {
    for (int b = 0; b < 256; ++b) {
        bool blank = b == 0x00 || b == 0x20 || b == 0xFF; // blank, space, no-break space
        EXPECT_EQ(has_ink(static_cast<uint8_t>(b)), !blank) << "byte " << b;
    }
    EXPECT_EQ(FONT_8X8.height, 8);
    EXPECT_EQ(FONT_8X8.rows, Font8x8Rows);
}

TEST(Font8x8, BlockShadeAndDrawnGlyphsHaveTheirShapes) {
    const uint8_t full[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t lower[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t upper[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const uint8_t double_low_line[8] = {0, 0, 0, 0, 0, 0xFE, 0, 0xFE}; // U+2017, which the font lacks
    EXPECT_EQ(std::memcmp(glyph(0xDB), full, 8), 0);
    EXPECT_EQ(std::memcmp(glyph(0xDC), lower, 8), 0);
    EXPECT_EQ(std::memcmp(glyph(0xDF), upper, 8), 0);
    EXPECT_EQ(std::memcmp(glyph(0xF2), double_low_line, 8), 0);
    // The shades grow denser: light < medium < dark.
    int ink[3] = {0, 0, 0};
    // Counts the set bits over all 64 pixels of each shade. The dark shade must stay below 64 so
    // that it differs from the full block.
    for (int s = 0; s < 3; ++s)
        for (int y = 0; y < 8; ++y) ink[s] += __builtin_popcount(glyph(static_cast<uint8_t>(0xB0 + s))[y]);
    EXPECT_LT(ink[0], ink[1]);
    EXPECT_LT(ink[1], ink[2]);
    EXPECT_LT(ink[2], 64);
    // The pointers come from the font's triangles, not left blank.
    EXPECT_TRUE(has_ink(0x10));
    EXPECT_TRUE(has_ink(0x11));
}

// Each entry holds red, green and blue. Colour 8 is the dark grey, and 9 to 15 repeat the low
// colours at 255.
TEST(Palette, ConsoleColoursDarkGreyAndBright) {
    struct {
        int colour;
        uint8_t r, g, b;
    } cases[] = {{0, 0, 0, 0},       {1, 0, 0, 128}, {6, 128, 128, 0}, {7, 192, 192, 192},
                 {8, 128, 128, 128}, {9, 0, 0, 255}, {12, 255, 0, 0},  {15, 255, 255, 255}};
    for (auto c : cases) {
        EXPECT_EQ(ConsolePalette[c.colour][0], c.r) << c.colour;
        EXPECT_EQ(ConsolePalette[c.colour][1], c.g) << c.colour;
        EXPECT_EQ(ConsolePalette[c.colour][2], c.b) << c.colour;
    }
}

// An 80 by 50 cell grid of spaces in attribute 0x07. Only the first and last cells differ, so each
// test can find them at known pixels.
class DrawCells : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(chars_, ' ', sizeof chars_);
        for (uint16_t &a : attrs_) a = 0x07;
        chars_[0] = 0xDC; // lower half block, yellow on blue
        attrs_[0] = 0x1E;
        chars_[80 * 50 - 1] = 0xDB; // full block, bright white on red, bottom right
        attrs_[80 * 50 - 1] = 0x4F;
    }
    uint8_t chars_[80 * 50];
    uint16_t attrs_[80 * 50];
};

// At scale 1 there are 80 cells of 8 pixels across and 50 down, which gives 640 by 400. The bytes
// start at 0xAA, so any pixel left unwritten shows up.
TEST_F(DrawCells, RgbAtScaleOneIsOnePixelPerFontPixel) {
    ASSERT_EQ(picture_width(FONT_8X8, 1), 640);
    ASSERT_EQ(picture_height(FONT_8X8, 1), 400);
    std::vector<uint8_t> rgb(640 * 400 * 3, 0xAA);
    draw_cells(chars_, attrs_, FONT_8X8, 1, 3, rgb.data(), 640 * 3);
    auto at = [&](int x, int y) { return rgb.data() + (y * 640 + x) * 3; };
    // Cell 0 is the lower half block: rows 0 to 3 show the blue background (0, 0, 128) and rows 4
    // to 7 the yellow foreground.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t want[3] = {static_cast<uint8_t>(y < 4 ? 0 : 255),
                                     static_cast<uint8_t>(y < 4 ? 0 : 255),
                                     static_cast<uint8_t>(y < 4 ? 128 : 0)};
            ASSERT_EQ(std::memcmp(at(x, y), want, 3), 0) << x << "," << y;
        }
    // The last cell covers pixels 632 to 639 and 392 to 399, so (631, 391) falls in the space
    // diagonally before it.
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(at(639, 399), white, 3), 0);
    EXPECT_EQ(std::memcmp(at(632, 392), white, 3), 0);
    EXPECT_EQ(std::memcmp(at(631, 391), black, 3), 0); // a space: its background, black
}

// At scale 2 each font pixel becomes a 2 by 2 block and each cell 16 by 16, with alpha 255. The 16
// padding bytes per row must stay 0xAA, which shows that rows advance by pitch rather than by
// width * 4.
TEST_F(DrawCells, RgbaAtScaleTwoDoublesEachPixelAndKeepsThePadding) {
    const int width = picture_width(FONT_8X8, 2), height = picture_height(FONT_8X8, 2);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 800);
    const int pitch = width * 4 + 16; // rows with room after them, as in a locked texture
    std::vector<uint8_t> rgba(static_cast<size_t>(pitch) * height, 0xAA);
    draw_cells(chars_, attrs_, FONT_8X8, 2, 4, rgba.data(), pitch);
    auto at = [&](int x, int y) { return rgba.data() + y * pitch + x * 4; };
    const uint8_t blue[4] = {0, 0, 128, 255}, yellow[4] = {255, 255, 0, 255}, white[4] = {255, 255, 255, 255};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(std::memcmp(at(x, y), y < 8 ? blue : yellow, 4), 0) << x << "," << y;
    EXPECT_EQ(std::memcmp(at(1279, 799), white, 4), 0);
    EXPECT_EQ(std::memcmp(at(1264, 784), white, 4), 0);
    for (int y = 0; y < height; ++y)
        for (int k = width * 4; k < pitch; ++k) ASSERT_EQ(rgba[y * pitch + k], 0xAA) << "row " << y;
}

// A 16-row font gives a height of 50 * 16 = 800. The byte 0x81 lights only columns 0 and 7 of the
// glyph's row 15. The check reads green, which is 255 for yellow and 0 for the blue background.
TEST_F(DrawCells, TallFontRowsComeFromItsTable) {
    uint8_t rows[256 * 16] = {};
    rows[0xDC * 16 + 15] = 0x81; // only the last row of the glyph, its outer pixels
    const CellFont tall = {16, rows};
    ASSERT_EQ(picture_height(tall, 1), 800);
    std::vector<uint8_t> rgb(640 * 800 * 3);
    draw_cells(chars_, attrs_, tall, 1, 3, rgb.data(), 640 * 3);
    auto yellow = [&](int x, int y) { return rgb[(y * 640 + x) * 3 + 1] == 255; };
    EXPECT_TRUE(yellow(0, 15));
    EXPECT_TRUE(yellow(7, 15));
    EXPECT_FALSE(yellow(1, 15));
    EXPECT_FALSE(yellow(0, 14));
}

// The picture is shown at the largest whole scale that fits and centred. For example, 1400x900
// gives scale 2 with 1280x800 at (120 / 2, 100 / 2) = (60, 50). When no whole scale fits, scale 0
// shrinks it to the same 640:400 shape: 600x400 gives a height of 375 and y = 25 / 2 = 12.
TEST(PlacePicture, LargestWholeMultipleCentredElseShrunk) {
    struct {
        int area_w, area_h;
        Placement want;
    } cases[] = {
        {1280, 800, {2, 0, 0, 1280, 800}},      // the default window
        {1400, 900, {2, 60, 50, 1280, 800}},    // resized: letterboxed
        {1920, 1080, {2, 320, 140, 1280, 800}}, // full HD screen
        {2560, 1600, {4, 0, 0, 2560, 1600}},
        {1279, 800, {1, 319, 200, 640, 400}}, // one pixel short of 2x
        {640, 400, {1, 0, 0, 640, 400}},
        {600, 400, {0, 0, 12, 600, 375}}, // smaller than the picture: shrunk, same shape
        {640, 200, {0, 160, 0, 320, 200}},
        {0, 0, {0, 0, 0, 0, 0}},
    };
    for (auto c : cases) {
        Placement p = place_picture(c.area_w, c.area_h, 640, 400);
        EXPECT_EQ(p.scale, c.want.scale) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(p.x, c.want.x) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(p.y, c.want.y) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(p.width, c.want.width) << c.area_w << "x" << c.area_h;
        EXPECT_EQ(p.height, c.want.height) << c.area_w << "x" << c.area_h;
    }
}
