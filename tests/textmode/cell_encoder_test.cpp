// Cell encoder: glyph choice per mode, rejected colours, afterglow and the per-frame reset.
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hovetra {
namespace {

class CellEncoder : public ::testing::Test {
  protected:
    // The tables the encoder reads, CellTable among them, are built once before the suite's first
    // test.
    static void SetUpTestSuite() { init_frame_pipeline(); }
    void SetUp() override {
        // Each test starts from blank cells, so it only sees what it encodes itself.
        for (int i = 0; i < CELL_COUNT; ++i) {
            CellChars[i] = 0;
            CellAttrs[i] = 0;
        }
    }
    // Encodes one cell and returns the character chosen for it.
    static uint8_t glyph(float r, float g, float b, int32_t mode, int index = 0) {
        encode_cell(index, r, g, b, mode);
        return CellChars[index];
    }
};

// (0, 0, 16) lies halfway between black and dark blue: mix 0.5. (32, 0, 0) is dark red itself: mix 1.
constexpr float HALF_B = 16.5f / 63.0f;

TEST_F(CellEncoder, GlyphPerModeAtMixOneAndHalf) {
    struct {
        int32_t mode;
        uint8_t at_one, at_half;
    } cases[] = {
        {0, 0x20, 0xFB}, {1, 0x20, '3'},  {2, 0x20, '5'},   {3, 0x20, 0xDC},  {4, 0x20, 0x11},
        {5, 0x20, 0xB1}, {6, 0xB3, 0xC4}, {7, 129, 147},    {8, 1, 4},        {9, 23, 26},
        {12, 0x20, 'm'}, {13, 0x20, 'e'}, {14, 0x20, 0xFB}, {-1, 0x20, 0xFB},
    };
    for (auto c : cases) {
        // The half step puts each channel in the middle of its index, 32 red or 16 blue, so float
        // rounding cannot move it to the next one.
        EXPECT_EQ(glyph(32.5f / 63.0f, 0.0f, 0.0f, c.mode), c.at_one) << "mode " << c.mode;
        EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, c.mode), c.at_half) << "mode " << c.mode;
    }
}

TEST_F(CellEncoder, AttributeIsBackgroundHighForegroundLow) {
    encode_cell(5, 0.0f, 0.0f, HALF_B, 0);
    EXPECT_EQ(CellAttrs[5], 0x10); // dark blue background, black foreground
    encode_cell(6, 1.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(CellAttrs[6], 0xF7); // white on grey
}

TEST_F(CellEncoder, TiledModesPickFamilyByBlock) {
    // Mode 11: cell (15, 3) is block X = 1, Y = 0 (text ramp); (5, 12) is X = 0, Y = 1 (arrows).
    EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, 11, 15 + 80 * 3), '3');
    EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, 11, 5 + 80 * 12), 0x11);
    EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, 11, 0), 26);              // X = 0, Y = 0: as mode 9
    EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, 11, 15 + 80 * 15), 0xB1); // X = 1, Y = 1: shades
    EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, 10, 2), '3');             // mode 10: 2-cell blocks
    EXPECT_EQ(glyph(0.0f, 0.0f, HALF_B, 10, 80 * 2), 0x11);
}

TEST_F(CellEncoder, TiledTextBlocksUseFactorTwenty) {
    const uint8_t text[] = {0x20, 0x2E, 0x82, 0x3A, 0x5E, 0x2B, 0x2A, 0x2F, 0x5B, 0x6F, 0x33,
                            0x74, 0x70, 0x6C, 0x65, 0x6B, 0x49, 0x41, 0x57, 0x4D, 0xB0};
    int found = -1;
    // Finds the first table entry whose mix gives different indices with 20 and 21 steps: mix 0.52
    // gives 9.6, so 9, with 20 and 10.08, so 10, with 21.
    for (int i = 0; i < CELL_TABLE_SIZE && found < 0; ++i)
        if (static_cast<int>(20.0f - 20.0f * cell_mix(CellTable[i])) !=
            static_cast<int>(21.0f - 21.0f * cell_mix(CellTable[i])))
            found = i;
    ASSERT_GE(found, 0);
    const float m = cell_mix(CellTable[found]);
    // The table index keeps red from bit 12 up, green in bits 6 to 11 and blue in bits 0 to 5;
    // adding 0.5 and dividing by 63 gives a colour in the middle of that entry.
    const float r = ((found >> 12) + 0.5f) / 63.0f, g = (((found >> 6) & 63) + 0.5f) / 63.0f,
                b = ((found & 63) + 0.5f) / 63.0f;
    EXPECT_EQ(glyph(r, g, b, 11, 15 + 80 * 3), text[static_cast<int>(20.0f - 20.0f * m)]);
    // The same cell in mode 1 uses 21 steps, so this expectation differs from the one above.
    EXPECT_EQ(glyph(r, g, b, 1, 15 + 80 * 3), text[static_cast<int>(21.0f - 21.0f * m)]);
}

TEST_F(CellEncoder, ColoursOutsideUnitRangeLeaveTheCell) {
    // Its character and attribute are the ones the rejected colours below must leave in place.
    encode_cell(7, 1.0f, 1.0f, 1.0f, 6); // accepted: 1.0 is index 63
    const uint8_t ch = CellChars[7];
    const uint16_t attr = CellAttrs[7];
    // Just above 1, just below 0, NaN and infinity are all out of range.
    const float rejected[][3] = {{1.0000001f, 0, 0}, {0, -0.0000001f, 0}, {0, 0, NAN}, {INFINITY, 0, 0}};
    for (auto &c : rejected) {
        encode_cell(7, c[0], c[1], c[2], 0);
        EXPECT_EQ(CellChars[7], ch);
        EXPECT_EQ(CellAttrs[7], attr);
    }
}

TEST_F(CellEncoder, AfterglowFadesAndFrameIsReset) {
    for (int i = 0; i < GRID_COLUMNS * GRID_ROWS * 3; ++i) DisplayBuffer[i] = 0.0f;
    FrameBuffer[0] = FrameBuffer[1] = FrameBuffer[2] = 1.0f;
    DepthBuffer[0] = 5.0f;
    FrameBuffer[frame_index(80, 3)] = 0.25f; // margin column: never read or cleared
    convert_frame(0);
    // The display is 0.7 times the frame plus 0.3 times its old value: 0.7 · 1 + 0.3 · 0 = 0.7,
    // then 0.21, then 0.063.
    EXPECT_FLOAT_EQ(DisplayBuffer[0], 0.7f);
    // The frame and depth are cleared once converted, so the next frame is drawn on empty buffers.
    EXPECT_EQ(FrameBuffer[0], 0.0f);
    EXPECT_EQ(DepthBuffer[0], EMPTY_DEPTH);
    convert_frame(0);
    EXPECT_FLOAT_EQ(DisplayBuffer[0], 0.21f);
    convert_frame(0);
    EXPECT_NEAR(DisplayBuffer[0], 0.063f, 1e-6f);
    // Column 80 lies outside the 80 columns that are converted, so both its values stay as they
    // were.
    EXPECT_EQ(FrameBuffer[frame_index(80, 3)], 0.25f);
    EXPECT_EQ(DisplayBuffer[frame_index(80, 3)], 0.0f);
}

TEST_F(CellEncoder, RejectedBlendIsStillStoredAsAfterglow) {
    for (int i = 0; i < GRID_COLUMNS * GRID_ROWS * 3; ++i) DisplayBuffer[i] = 0.0f;
    // A valid cell first, so there is an attribute for the rejected blend to leave unchanged.
    encode_cell(0, 0.25f, 0.0f, 0.0f, 0);
    const uint16_t attr = CellAttrs[0];
    FrameBuffer[0] = 2.0f; // blend 1.4: rejected
    convert_frame(0);
    EXPECT_EQ(CellAttrs[0], attr);
    // 0.7 · 2 = 1.4 is above 1, so encode_cell leaves the cell alone, but the display still keeps
    // 1.4 to fade from.
    EXPECT_FLOAT_EQ(DisplayBuffer[0], 1.4f);
    EXPECT_EQ(FrameBuffer[0], 0.0f);
}

} // namespace
} // namespace hovetra
