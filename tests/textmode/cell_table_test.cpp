// Colour-to-cell table: nearest and second-nearest console colours with the ties the console relies on.
#include "textmode/textmode.h"

#include <gtest/gtest.h>

namespace hovetra {
namespace {

class CellTable : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { build_cell_table(); }
};

struct TableCase {
    int R, G, B;
    int background, foreground;
    float mix;
};

TEST_F(CellTable, NearestAndSecondNearestWithHighestIndexWinningTies) {
    const TableCase cases[] = {
        {0, 0, 0, 0, 4, 1.0f},        // dark blue, green and red all at 32: red is last
        {0, 0, 16, 1, 0, 0.5f},       // black and dark blue equally near
        {16, 16, 16, 8, 6, 0.5f},     // eight colours at 27.7128
        {63, 63, 63, 15, 7, 0.9375f}, // white, then grey
        {31, 0, 0, 4, 0, 0.96875f},
    };
    for (const TableCase &c : cases) {
        int i = c.R * 4096 + c.G * 64 + c.B;
        SCOPED_TRACE(::testing::Message() << c.R << "," << c.G << "," << c.B);
        EXPECT_EQ(cell_attribute(hovetra::CellTable[i]) >> 4, c.background);
        EXPECT_EQ(cell_attribute(hovetra::CellTable[i]) & 15, c.foreground);
        EXPECT_NEAR(cell_mix(hovetra::CellTable[i]), c.mix, 1e-6f);
    }
}

TEST_F(CellTable, BlackIsAttributeFour) {
    EXPECT_EQ(cell_attribute(hovetra::CellTable[0]), 0x04);
}

} // namespace
} // namespace hovetra
