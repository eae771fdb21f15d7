// Whole-frame passes on small fixtures: emboss, blurs, ripple, tints, inversion and rings.
#include "platform/offline/offline.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hovetra {
namespace {

// Each test starts from a black 80×50 screen, and TearDown resets the offline platform so spectra
// set here don't reach the next test.
class PostPass : public ::testing::Test {
  protected:
    void SetUp() override { fill(0.0f); }
    void TearDown() override { platform::offline::reset(); }
    static void fill(float v) {
        for (int x = 0; x < 80; ++x)
            for (int y = 0; y < 50; ++y)
                for (int ch = 0; ch < 3; ++ch) FrameBuffer[frame_index(x, y) + ch] = v;
    }
    static float *cell(int x, int y) { return FrameBuffer + frame_index(x, y); }
};

// On either uniform grid the interior comes out (1, 0, 1) and the outer ring of cells black.
TEST_F(PostPass, EmbossOnBlackAndWhite) {
    for (float v : {0.0f, 1.0f}) {
        fill(v);
        emboss_frame();
        EXPECT_EQ(cell(40, 25)[0], 1.0f);
        EXPECT_EQ(cell(40, 25)[1], 0.0f);
        EXPECT_EQ(cell(40, 25)[2], 1.0f);
        EXPECT_EQ(cell(0, 10)[0], 0.0f); // border black
        EXPECT_EQ(cell(79, 10)[2], 0.0f);
        EXPECT_EQ(cell(10, 49)[0], 0.0f);
    }
}

TEST_F(PostPass, EmbossReadsOtherChannelsOfItsNeighbours) {
    cell(10, 9)[1] = 0.5f;  // green above feeds red
    cell(10, 9)[2] = 0.25f; // blue above feeds green (negative, squared)
    cell(11, 10)[0] = 0.5f; // red to the right feeds blue
    emboss_frame();
    // Each output channel squares a neighbour's other channel: 0.5² = 0.25 for red and blue, 0.25²
    // = 0.0625 for green.
    EXPECT_FLOAT_EQ(cell(10, 10)[0], 0.25f);
    EXPECT_FLOAT_EQ(cell(10, 10)[1], 0.0625f);
    EXPECT_FLOAT_EQ(cell(10, 10)[2], 0.25f);
}

TEST_F(PostPass, BoxBlurSpreadsANinthAndKeepsTheBorder) {
    cell(10, 10)[0] = 1.0f;
    cell(0, 0)[1] = 1.0f;
    blur_frame_box();
    // A lone 1.0 spreads 1/9 to its 3×3 block and no further, while the border cell (0, 0) is left
    // as it was.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) EXPECT_FLOAT_EQ(cell(10 + i, 10 + j)[0], 1.0f / 9.0f);
    EXPECT_EQ(cell(12, 10)[0], 0.0f);
    EXPECT_EQ(cell(0, 0)[1], 1.0f);
}

TEST_F(PostPass, WeightedBlurKernelAndBlackBorder) {
    cell(10, 10)[2] = 1.0f;
    blur_frame_weighted();
    // Weights are 7 at the centre, 1 on the four edges and 2 on the four diagonals, 7 + 4 + 8 = 19
    // in all.
    EXPECT_FLOAT_EQ(cell(10, 10)[2], 7.0f / 19.0f);
    EXPECT_FLOAT_EQ(cell(11, 10)[2], 1.0f / 19.0f);
    EXPECT_FLOAT_EQ(cell(10, 9)[2], 1.0f / 19.0f);
    EXPECT_FLOAT_EQ(cell(11, 11)[2], 2.0f / 19.0f);
    fill(1.0f);
    blur_frame_weighted();
    // Unlike the box blur, this pass turns the border black; inside, a uniform 1 stays 1.
    EXPECT_EQ(cell(0, 25)[0], 0.0f);
    EXPECT_FLOAT_EQ(cell(40, 25)[0], 1.0f);
}

TEST_F(PostPass, RippleKeepsZeroAndOneAndUsesExponentOneAndAHalfAtTheCentre) {
    cell(40, 25)[0] = 0.5f;
    cell(40, 25)[1] = 1.0f;
    ripple_contrast_frame(0.0f);
    // At t = 0 and the centre the exponent is 1.5; 1 and 0 survive any exponent.
    EXPECT_FLOAT_EQ(cell(40, 25)[0], std::pow(0.5f, 1.5f));
    EXPECT_EQ(cell(40, 25)[1], 1.0f);
    EXPECT_EQ(cell(40, 25)[2], 0.0f);
}

TEST_F(PostPass, TintsFollowTheBins) {
    fill(0.5f);
    platform::offline::set_spectrum_all(0.0f);
    tint_frame();
    // With every bin zero, red drops from 0.5 to 0.
    EXPECT_EQ(cell(3, 3)[0], 0.0f);
    fill(0.5f);
    float bins[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    platform::offline::set_spectrum(bins, 8);
    tint_frame();
    EXPECT_EQ(cell(3, 3)[1], 1.0f);
    fill(0.5f);
    float more[13] = {0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.5f, 0.5f, 0.5f, 0.1f, 0.2f, 0.3f};
    platform::offline::set_spectrum(more, 13);
    tint_frame();
    // Red adds bin 6 (0.6) and blue bin 4 (0.2), each times 0.5 * 0.5, on top of the 0.5 already
    // there.
    EXPECT_FLOAT_EQ(cell(3, 3)[0], 0.5f + 0.6f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(cell(3, 3)[2], 0.5f + 0.2f * 0.5f * 0.5f);
    fill(0.5f);
    tint_frame_channels();
    // The channel tint keeps no 0.5 term: bins 6, 5, 4 times 0.25, plus bins 10, 11, 12.
    EXPECT_FLOAT_EQ(cell(3, 3)[0], 0.6f * 0.5f * 0.5f + 0.1f);
    EXPECT_FLOAT_EQ(cell(3, 3)[1], 0.4f * 0.5f * 0.5f + 0.2f);
    EXPECT_FLOAT_EQ(cell(3, 3)[2], 0.2f * 0.5f * 0.5f + 0.3f);
}

TEST_F(PostPass, InvertFlipsEveryChannel) {
    cell(5, 5)[0] = 0.25f;
    invert_frame();
    // Each channel becomes 1 - v: 0.25 gives 0.75 and the untouched 0 gives 1.
    EXPECT_EQ(cell(5, 5)[0], 0.75f);
    EXPECT_EQ(cell(5, 5)[1], 1.0f);
}

TEST_F(PostPass, SpectrumRingsReadTheirBins) {
    float bins[56];
    // Each bin holds its own index, so a cell's value names the bin it read: the corner reads 47,
    // 55, 9 and the centre 0, 40, 0.
    for (int k = 0; k < 56; ++k) bins[k] = static_cast<float>(k);
    platform::offline::set_spectrum(bins, 56);
    draw_spectrum_rings();
    EXPECT_EQ(cell(0, 0)[0], 47.0f);
    EXPECT_EQ(cell(0, 0)[1], 55.0f);
    EXPECT_EQ(cell(0, 0)[2], 9.0f);
    EXPECT_EQ(cell(40, 25)[0], 0.0f);
    EXPECT_EQ(cell(40, 25)[1], 40.0f);
    EXPECT_EQ(cell(40, 25)[2], 0.0f);
}

} // namespace
} // namespace hovetra
