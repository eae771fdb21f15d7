// Frame grids: start-up reset, index layout and the background wall with and without overlay.
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hovetra {
namespace {

// Dirties one entry of each grid and sets the overlay flag, then expects init_frame_pipeline to
// put every screen cell back to its start-up value.
TEST(FrameBuffers, StartUpResetClearsShownCellsAndOverlay) {
    FrameBuffer[frame_index(10, 10) + 1] = 0.5f;
    CoverageMask[depth_index(10, 10)] = 0.5f;
    DepthBuffer[depth_index(79, 49)] = 3.0f;
    HiResDepth[159 * 101 + 99] = 3.0f;
    OverlayFlag = 1;
    init_frame_pipeline();
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            ASSERT_EQ(DepthBuffer[depth_index(x, y)], EMPTY_DEPTH);
            ASSERT_EQ(FrameBuffer[frame_index(x, y) + 1], 0.0f);
            ASSERT_EQ(CoverageMask[depth_index(x, y)], 0.0f);
        }
    // A HiResDepth entry is reset as well, not only the screen-sized grids.
    EXPECT_EQ(HiResDepth[159 * 101 + 99], EMPTY_DEPTH);
    EXPECT_EQ(OverlayFlag, 0);
}

TEST(FrameBuffers, ColumnMajorIndices) {
    // Worked layout: frame_index(3, 7) is 480 and depth_index(3, 7) is 160 = 3*51 + 7, so a column
    // spans 51 entries and frame_index counts three floats per depth entry.
    EXPECT_EQ(frame_index(3, 7) + 1, 481); // green of cell (3, 7)
    EXPECT_EQ(depth_index(3, 7), 160);
}

class Background : public ::testing::Test {
  protected:
    // Only the 80×50 screen is reset; the margins keep whatever they hold.
    void SetUp() override {
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 50; ++y) {
                DepthBuffer[depth_index(x, y)] = EMPTY_DEPTH;
                for (int ch = 0; ch < 3; ++ch) FrameBuffer[frame_index(x, y) + ch] = 0.0f;
            }
    }
    // OverlayFlag is global, so it is cleared for the tests that follow.
    void TearDown() override { OverlayFlag = 0; }
    static float *cell(int x, int y) { return FrameBuffer + frame_index(x, y); }
};

TEST_F(Background, OverlayBlendsOverPaintedCellsAndRespectsNearerOnes) {
    OverlayFlag = 1;
    DepthBuffer[depth_index(1, 1)] = -500.0f;
    cell(1, 1)[0] = 0.9f;
    cell(2, 2)[0] = 1.0f;
    DepthBuffer[depth_index(3, 3)] = NAN;
    fill_background(0.2f, 0.4f, 0.6f);
    EXPECT_EQ(cell(1, 1)[0], 0.9f); // nearer: untouched
    EXPECT_EQ(DepthBuffer[depth_index(1, 1)], -500.0f);
    EXPECT_EQ(cell(0, 0)[0], 0.2f); // black: exact colour
    EXPECT_EQ(cell(0, 0)[2], 0.6f);
    // A painted cell is blended 70% old and 30% wall, 0.7*1 + 0.3*0.2, whereas the black cell (0,
    // 0) took the wall colour exactly.
    EXPECT_FLOAT_EQ(cell(2, 2)[0], 0.7f + 0.3f * 0.2f);
    EXPECT_FLOAT_EQ(cell(2, 2)[1], 0.3f * 0.4f);
    EXPECT_FLOAT_EQ(cell(2, 2)[2], 0.3f * 0.6f);
    EXPECT_EQ(cell(3, 3)[0], 0.0f); // NaN depth: left alone
    // The wall writes its own depth, BACKGROUND_DEPTH, into the cells it paints.
    EXPECT_EQ(DepthBuffer[depth_index(0, 0)], BACKGROUND_DEPTH);
}

// Without overlay the second wall replaces the first in full, even though the first already wrote
// its depth into every cell.
TEST_F(Background, SecondCallPaintsOverTheFirstWall) {
    fill_background(1.0f, 0.0f, 0.0f);
    fill_background(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(cell(40, 25)[0], 0.0f);
    EXPECT_EQ(cell(40, 25)[1], 1.0f);
    EXPECT_EQ(FrameBuffer[frame_index(80, 0)], 0.0f); // the margin is never painted
    EXPECT_EQ(FrameBuffer[frame_index(0, 50)], 0.0f);
}

} // namespace
} // namespace hovetra
