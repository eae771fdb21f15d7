// Greeting words, group logo and closing credits: parameters, positions, widths, colours, compositing.
#include "platform/offline/offline.h"
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "shapes/shapes.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace hovetra {
namespace {

class LetteringScene : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::offline::reset();
        fill_frame(0.0f, 0.0f, 0.0f);
        std::fill(std::begin(CoverageMask), std::end(CoverageMask), 0.0f);
    }

    static void fill_frame(float r, float g, float b) {
        for (int i = 0; i < GRID_COLUMNS * GRID_ROWS; ++i) {
            FrameBuffer[i * 3] = r;
            FrameBuffer[i * 3 + 1] = g;
            FrameBuffer[i * 3 + 2] = b;
        }
    }

    static void set_bins(std::initializer_list<std::pair<int, float>> values) {
        float bins[64] = {};
        for (auto [bin, value] : values) bins[bin] = value;
        platform::offline::set_spectrum(bins, 64);
    }

    static float at(int x, int y, int ch) { return FrameBuffer[frame_index(x, y) + ch]; }

    static std::vector<float> shown_frame() {
        std::vector<float> cells;
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            for (int y = 0; y < SCREEN_ROWS; ++y)
                for (int ch = 0; ch < 3; ++ch) cells.push_back(at(x, y, ch));
        return cells;
    }

    struct Box {
        int x_min = 1000, x_max = -1000, y_min = 1000, y_max = -1000;
    };
    // Shown cells of rows y_from..y_to where a channel is at least 0.5: over black, the strokes' solid part.
    static Box painted(int ch, int y_from = 0, int y_to = SCREEN_ROWS - 1) {
        Box box;
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            for (int y = y_from; y <= y_to; ++y)
                if (at(x, y, ch) >= 0.5f) {
                    box = {std::min(box.x_min, x), std::max(box.x_max, x), std::min(box.y_min, y),
                           std::max(box.y_max, y)};
                }
        return box;
    }
};

// The eight greetings: scale, origin at silence, the bins that move it, the colour and the word's box.
struct Greeting {
    void (*scene)(float t);
    float t;
    float scale, x_base, y_base;
    int x_bin, y_bin;
    float r, g, b;
    int x_from, x_to, top, bottom;
};

const Greeting GREETINGS[] = {
    {scene_greeting_1, 116.0f, 3.0f, -4.5f, 10.0f, 50, 40, 1, 0, 0, 3, 26, 2, 7},
    {scene_greeting_2, 118.0f, 3.0f, -7.5f, 0.0f, 55, 45, 1, 0, 0, 5, 27, 4, 12},
    {scene_greeting_3, 119.2f, 3.0f, 80.0f, 5.0f, 55, 45, 1, 1, 1, 2, 50, 2, 7},
    {scene_greeting_4, 121.0f, 2.5f, -4.0f, 10.0f, 55, 45, 1, 0, 0, 3, 32, 3, 8},
    {scene_greeting_5, 123.0f, 2.5f, 0.0f, 10.0f, 55, 45, 1, 0, 0, 2, 29, 2, 7},
    {scene_greeting_6, 125.0f, 2.5f, -2.0f, 10.0f, 55, 45, 1, 0, 0, 4, 30, 3, 9},
    {scene_greeting_7, 126.0f, 1.6f, -7.0f, 0.0f, 55, 45, 1, 0, 1, 6, 52, 10, 21},
    {scene_greeting_8, 128.0f, 3.0f, 0.0f, 0.0f, 55, 45, 1, 0, 1, 4, 19, 3, 9},
};

TEST_F(LetteringScene, GreetingsAtSilenceStandAtTheirBasePositionInTheirColour) {
    for (int k = 0; k < 8; ++k) {
        const Greeting &w = GREETINGS[k];
        SCOPED_TRACE(::testing::Message() << "scene_greeting_" << k + 1);
        SetUp();
        w.scene(w.t);
        EXPECT_EQ(ShapeScale, w.scale);
        EXPECT_EQ(ShapeOriginX, w.x_base);
        EXPECT_EQ(ShapeOriginY, w.y_base);
        EXPECT_EQ(ShapeLineWidth, 0.8f);
        for (int x = 0; x < SCREEN_COLUMNS; ++x) // composited: the shown part of the mask is empty
            for (int y = 0; y < SCREEN_ROWS; ++y) ASSERT_EQ(CoverageMask[depth_index(x, y)], 0.0f);

        if (k == 2) continue; // the scrolling word is still right of the screen; see its own test
        // Over black every cell is coverage times the colour; the solid part lies on the word's box.
        float colour[3] = {w.r, w.g, w.b};
        float peak = 0.0f;
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            for (int y = 0; y < SCREEN_ROWS; ++y) {
                float a = at(x, y, 0);
                peak = std::max(peak, a);
                for (int ch = 1; ch < 3; ++ch) ASSERT_NEAR(at(x, y, ch), a * colour[ch], 1e-6f);
            }
        EXPECT_GT(peak, 0.99f);
        Box box = painted(0);
        EXPECT_NEAR(box.x_min, w.x_from * w.scale + w.x_base, 1.5);
        EXPECT_NEAR(box.x_max, w.x_to * w.scale + w.x_base, 1.5);
        EXPECT_NEAR(box.y_min, w.top * w.scale + w.y_base, 1.5);
        EXPECT_NEAR(box.y_max, w.bottom * w.scale + w.y_base, 1.5);
    }
}

TEST_F(LetteringScene, GreetingsMoveWithTheirBinsAndSwellWithBinFive) {
    for (int k = 0; k < 8; ++k) {
        const Greeting &w = GREETINGS[k];
        SCOPED_TRACE(::testing::Message() << "scene_greeting_" << k + 1);
        set_bins(
            {{5, 0.5f}, {40, 0.2f}, {45, 0.4f}, {50, 0.1f}, {55, 0.3f}, {20, 0.9f}, {25, 0.9f}, {35, 0.9f}});
        float *s = platform::FSOUND_DSP_GetSpectrum();
        w.scene(w.t);
        EXPECT_FLOAT_EQ(ShapeOriginX, 3.0f * s[w.x_bin] + w.x_base);
        EXPECT_FLOAT_EQ(ShapeOriginY, 3.0f * s[w.y_bin] + w.y_base);
        EXPECT_FLOAT_EQ(ShapeLineWidth, 1.3f);
    }
}

TEST_F(LetteringScene, LoudBinsMoveAWordExactlyThreeCellsRightAndDown) {
    for (int k : {0, 1, 3, 4, 5, 6, 7}) {
        const Greeting &w = GREETINGS[k];
        SCOPED_TRACE(::testing::Message() << "scene_greeting_" << k + 1);
        SetUp();
        w.scene(w.t);
        std::vector<float> still = shown_frame();
        SetUp();
        set_bins({{w.x_bin, 1.0f}, {w.y_bin, 1.0f}});
        w.scene(w.t);
        for (int x = 0; x + 3 < SCREEN_COLUMNS; ++x)
            for (int y = 0; y + 3 < SCREEN_ROWS; ++y)
                ASSERT_NEAR(at(x + 3, y + 3, 0), still[(x * SCREEN_ROWS + y) * 3], 1e-4f) << x << "," << y;
    }
}

TEST_F(LetteringScene, ScrollingWordEntersFromTheRightAndEndsNearTheRightEdge) {
    scene_greeting_3(119.2f);
    EXPECT_EQ(ShapeOriginX, 80.0f);
    EXPECT_GE(2 * ShapeScale + ShapeOriginX, 86.0f); // first stroke 6 cells right of the screen
    for (float value : shown_frame()) ASSERT_LT(value, 1.0f / 63.0f); // below one colour step: nothing shows

    SetUp();
    scene_greeting_3(120.85f);
    EXPECT_NEAR(ShapeOriginX, -76.75f, 0.01f);
    Box box = painted(0);
    EXPECT_NEAR(box.x_max, 50 * 3 - 76.75, 1.5); // the last letter near cell 73
    EXPECT_NEAR(box.y_min, 2 * 3 + 5, 1.5);
    EXPECT_NEAR(box.y_max, 7 * 3 + 5, 1.5);

    // The position follows t alone: the same t after other frames gives the same picture.
    SetUp();
    scene_greeting_3(120.0f);
    std::vector<float> first = shown_frame();
    for (float t : {119.5f, 120.5f}) {
        SetUp();
        scene_greeting_3(t);
    }
    SetUp();
    scene_greeting_3(120.0f);
    EXPECT_EQ(shown_frame(), first);
}

TEST_F(LetteringScene, MagentaStrokesOverGreenShowMagentaNotWhite) {
    for (void (*scene)(float) : {scene_greeting_7, scene_greeting_8}) {
        SetUp();
        fill_frame(0.0f, 1.0f, 0.0f);
        scene(127.0f);
        float peak = 0.0f;
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            for (int y = 0; y < SCREEN_ROWS; ++y) {
                float a = at(x, y, 0);
                peak = std::max(peak, a);
                ASSERT_NEAR(at(x, y, 1), 1.0f - a, 1e-6f); // green removed under the strokes
                ASSERT_NEAR(at(x, y, 2), a, 1e-6f);
            }
        EXPECT_GT(peak, 0.99f);
    }
}

// Coverage at distance d from a stroke of radius w.
double coverage_at(double d, double w) {
    double u = d / w;
    return 1.0 / (u * u * u * u * u * u + 1.0);
}

TEST_F(LetteringScene, LogoWidthsPulseAlongTheWord) {
    // 6t a multiple of 2 pi: letter 0 has width 2, letter 3 width 1.5 + 0.5 cos 3.
    for (float t : {0.0f, static_cast<float>(160 * 2 * 3.14159265358979 / 6)}) {
        SCOPED_TRACE(t);
        SetUp();
        scene_group_logo(t);
        EXPECT_EQ(ShapeScale, 3.0f);
        EXPECT_EQ(ShapeOriginX, -20.0f);
        EXPECT_EQ(ShapeOriginY, 0.0f);
        EXPECT_NEAR(ShapeLineWidth, 1.5 + 0.5 * std::cos(6.0), 1e-5); // the last letter's
        // The H's left stem runs down column 4 (magenta); the e's left side down column 40 (red).
        EXPECT_NEAR(at(3, 18, 0), coverage_at(1, 2.0), 1e-4);
        EXPECT_NEAR(at(2, 18, 0), coverage_at(2, 2.0), 1e-4);
        EXPECT_NEAR(at(3, 18, 2), at(3, 18, 0), 1e-6);
        EXPECT_NEAR(at(39, 21, 0), coverage_at(1, 1.5 + 0.5 * std::cos(3.0)), 1e-4);
    }
    // Elsewhere the phase grows along the word: the last letter is 6 radians ahead of the first.
    scene_group_logo(167.0f);
    EXPECT_NEAR(ShapeLineWidth, std::cos(static_cast<double>(6.0f * 167.0f) + 6) * 0.5 + 1.5, 1e-6);
}

TEST_F(LetteringScene, LogoCompositesEachLetterInItsColourAndIgnoresTheMusic) {
    scene_group_logo(167.0f);
    std::vector<float> quiet = shown_frame();
    // Cells on the centre line of one stroke of each letter take the letter's colour exactly.
    const int cells[7][2] = {{4, 15}, {19, 21}, {32, 19}, {46, 21}, {55, 12}, {61, 21}, {76, 24}};
    const float colours[7][3] = {{1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 7; ++k)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(at(cells[k][0], cells[k][1], ch), colours[k][ch], 1e-6f) << k;

    SetUp();
    platform::offline::set_spectrum_all(1.0f);
    scene_group_logo(167.0f);
    EXPECT_EQ(shown_frame(), quiet);
}

TEST_F(LetteringScene, CreditsAtSilenceStandAtTheirPositionsInCyan) {
    scene_credits(210.0f);
    EXPECT_EQ(ShapeScale, 2.6f);
    EXPECT_EQ(ShapeOriginX, 0.0f);
    EXPECT_EQ(ShapeOriginY, 0.0f);
    EXPECT_EQ(ShapeLineWidth, 0.8f);
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            ASSERT_EQ(at(x, y, 0), 0.0f);
            ASSERT_EQ(at(x, y, 1), at(x, y, 2));
        }
    Box line1 = painted(1, 0, 17), line2 = painted(1, 18, 49);
    EXPECT_NEAR(line1.x_min, 5.2, 1.5);
    EXPECT_NEAR(line1.x_max, 72.8, 1.5);
    EXPECT_NEAR(line1.y_min, 2.6, 1.5);
    EXPECT_NEAR(line1.y_max, 13, 1.5);
    EXPECT_NEAR(line2.x_min, 26, 1.5);
    EXPECT_NEAR(line2.x_max, 62.4, 1.5);
    EXPECT_NEAR(line2.y_min, 20.8, 1.5);
    EXPECT_NEAR(line2.y_max, 36.4, 1.5);

    SetUp();
    set_bins({{35, 1.0f}, {25, 1.0f}, {5, 1.0f}});
    scene_credits(210.0f);
    EXPECT_EQ(ShapeOriginX, 3.0f);
    EXPECT_EQ(ShapeOriginY, 3.0f);
    EXPECT_EQ(ShapeLineWidth, 1.8f);
}

TEST_F(LetteringScene, CreditsLinesShareOneCompositeWithTheLargerCoverage) {
    // Very wide strokes make the two lines' coverage overlap between them.
    set_bins({{5, 5.0f}});
    fill_frame(1.0f, 1.0f, 1.0f);
    scene_credits(210.0f);
    std::vector<float> both = shown_frame();

    std::vector<float> alone[2];
    for (int line = 0; line < 2; ++line) {
        fill_frame(1.0f, 1.0f, 1.0f);
        draw_word(CreditsLines[line]); // the parameters are still those the scene set
        composite_shape_mask(0.0f, 1.0f, 1.0f);
        alone[line] = shown_frame();
    }
    int overlapping = 0;
    for (size_t i = 0; i < both.size(); i += 3) { // red: 1 - coverage
        float larger = std::min(alone[0][i], alone[1][i]);
        ASSERT_NEAR(both[i], larger, 1e-6f) << i;
        if (larger - alone[0][i] * alone[1][i] > 0.1f) ++overlapping;
    }
    EXPECT_GT(overlapping, 0); // cells where two composites would have darkened twice
}

TEST_F(LetteringScene, WildSpectrumAndTimeLeaveAValidPicture) {
    void (*scenes[])(float) = {scene_greeting_1, scene_greeting_2, scene_greeting_3, scene_greeting_4,
                               scene_greeting_5, scene_greeting_6, scene_greeting_7, scene_greeting_8,
                               scene_group_logo, scene_credits};
    const float wild[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
    for (float value : wild)
        for (float t : {120.0f, NAN, 1e30f})
            for (auto scene : scenes) {
                SCOPED_TRACE(::testing::Message() << "bins " << value << ", t " << t);
                SetUp();
                platform::offline::set_spectrum_all(value);
                scene(t);
                for (int x = 0; x < SCREEN_COLUMNS; ++x)
                    for (int y = 0; y < SCREEN_ROWS; ++y) {
                        ASSERT_EQ(CoverageMask[depth_index(x, y)], 0.0f);
                        for (int ch = 0; ch < 3; ++ch) {
                            float c = at(x, y, ch);
                            ASSERT_TRUE(c >= 0.0f && c <= 1.0f) << c;
                        }
                    }
            }
}

} // namespace
} // namespace hovetra
