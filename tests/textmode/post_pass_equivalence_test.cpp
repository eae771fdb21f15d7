// The box blur and ripple contrast against their cell-by-cell forms: every grid value bit for bit.
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace hovetra {
namespace {

// The frame copy the reference passes work on; fill_random loads it with the same values as
// FrameBuffer.
float Reference[GRID_COLUMNS * GRID_ROWS * 3];

// Averages each 3×3 neighbourhood into a separate work grid first, so every sum reads unblurred
// values; only x 1..78 and y 1..48 change and the border keeps its values. The i-then-j summing
// order and the division by 9 are part of what must match bit for bit.
void reference_blur_box(float *grid) {
    static float work[GRID_COLUMNS * GRID_ROWS * 3];
    for (int x = 1; x <= 78; ++x)
        for (int y = 1; y <= 48; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                float sum = 0.0f;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) sum += grid[frame_index(x + i, y + j) + ch];
                work[frame_index(x, y) + ch] = sum / 9.0f;
            }
    for (int x = 1; x <= 78; ++x)
        for (int y = 1; y <= 48; ++y)
            for (int ch = 0; ch < 3; ++ch) grid[frame_index(x, y) + ch] = work[frame_index(x, y) + ch];
}

void reference_ripple(float *grid, float t) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float dx = static_cast<float>(x - 40), dy = static_cast<float>(y - 25);
            float r = std::sqrt(dx * dx + dy * dy);
            // The exponent is cos(20t + r/2)/2 + 1, taken in double and narrowed, so it ranges
            // from 0.5 to 1.5; at the centre with t = 0 it is 1.5.
            float k = static_cast<float>(std::cos(static_cast<double>(t * 20.0f + r * 0.5f)) * 0.5 + 1.0);
            for (int ch = 0; ch < 3; ++ch)
                grid[frame_index(x, y) + ch] = std::pow(grid[frame_index(x, y) + ch], k);
        }
}

// A frame mostly black, as scenes leave it, with +0, -0, negatives, values past 1, tiny and NaN cells.
void fill_random(std::mt19937 &rng, int kind) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // About half the cells are zero; in kind 1 another tenth takes one of these specials, and the
    // rest are uniform in 0..1.
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -0.25f,
                              3.5f,
                              1e-39f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (float &v : FrameBuffer) {
        float u = unit(rng);
        if (u < 0.5f)
            v = 0.0f;
        else if (kind == 1 && u < 0.6f)
            v = specials[rng() % std::size(specials)];
        else
            v = unit(rng);
    }
    // Both grids start equal, so any later difference comes from the passes.
    std::copy(std::begin(FrameBuffer), std::end(FrameBuffer), std::begin(Reference));
}

bool same_bits(const float *a, const float *b, int n) {
    return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(n)) == 0;
}

TEST(PostPassEquivalence, BoxBlurMatchesCellByCell) {
    std::mt19937 rng(16);
    // Forty rounds alternate plain and special-value frames; FrameBuffer is zeroed afterwards
    // because it is global.
    for (int round = 0; round < 40; ++round) {
        fill_random(rng, round % 2);
        blur_frame_box();
        reference_blur_box(Reference);
        ASSERT_TRUE(same_bits(FrameBuffer, Reference, std::size(Reference))) << "round " << round;
    }
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
}

TEST(PostPassEquivalence, RippleMatchesCellByCell) {
    std::mt19937 rng(2);
    // Times include zero, a negative value and 1e6, where t*20 is large enough that the float
    // argument to cos has no fractional part left.
    const float times[] = {0.0f, 0.031f, 1.0f, 17.25f, 52.5f, 212.6f, -3.0f, 1e6f};
    for (float t : times)
        for (int round = 0; round < 6; ++round) {
            fill_random(rng, round % 2);
            ripple_contrast_frame(t);
            reference_ripple(Reference, t);
            ASSERT_TRUE(same_bits(FrameBuffer, Reference, std::size(Reference)))
                << "t " << t << " round " << round;
        }
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
}

} // namespace
} // namespace hovetra
