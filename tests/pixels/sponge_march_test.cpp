// Sponge: the sample test's solid, tunnel and outside points, the zoom, and the skipping march against
// the plain one that tries every sample.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace hovetra {
namespace {

class SpongeMarch : public PixelScene {
  protected:
    void SetUp() override {
        PixelScene::SetUp();
        SpongeParams = {{5.0f / std::sqrt(35.0f), -3.0f / std::sqrt(35.0f), -1.0f / std::sqrt(35.0f)},
                        0.0f,
                        1.0f,
                        60.0f,
                        40.0f,
                        20.0f};
    }
};

struct SampleCase {
    float p[3];
    bool solid;
};

TEST_F(SpongeMarch, SampleFindsSolidMaterialOutsideTunnelsAndInsideTheCube) {
    const SampleCase cases[] = {
        {{1.0f, 1.0f, 1.0f}, true},
        {{0.0f, 0.0f, 0.0f}, true}, // the cube's bounds are inside
        {{60.0f, 60.0f, 60.0f}, true},
        {{-0.001f, 1.0f, 1.0f}, false}, // just outside
        {{1.0f, 60.001f, 1.0f}, false},
        {{30.0f, 30.0f, 5.0f}, false}, // first-level tunnel along z
        {{20.0f, 1.0f, 40.0f}, false}, // exactly on the walls of the tunnel along y
        {{40.0f, 20.0f, 59.0f}, false},
        {{19.99f, 20.0f, 1.0f}, true}, // beside the tunnel, at the corner of a sub-cube
        {{10.0f, 10.0f, 1.0f}, false}, // second-level tunnel of the corner sub-cube
        {{8.0f, 12.0f, 1.0f}, false},
        {{6.0f, 1.0f, 1.0f}, true},
    };
    for (const SampleCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p[0] << "," << c.p[1] << "," << c.p[2]);
        SpongeParams.HitFlag = 0.0f;
        SpongeColour colour = sponge_sample(c.p[0], c.p[1], c.p[2]);
        EXPECT_EQ(SpongeParams.HitFlag, c.solid ? 1.0f : 0.0f);
        EXPECT_EQ(colour.r, 0.0f);
        EXPECT_EQ(colour.b, 0.0f);
        if (!c.solid) {
            EXPECT_EQ(colour.g, 0.0f);
        }
    }
}

TEST_F(SpongeMarch, SolidSampleIsLitByTheLightsShareAlongItsFaceNormal) {
    // (1, 1, 1) zooms twice to (9, 9, 9): all three offsets from 30 are equal, so the z face wins.
    SpongeColour corner = sponge_sample(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(corner.g, SpongeParams.LightDir[2] * SpongeParams.LightDir[2]);
    // (6, 1, 1) zooms to (54, 9, 9): the x offset is the largest.
    SpongeColour side = sponge_sample(6.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(side.g, SpongeParams.LightDir[0] * SpongeParams.LightDir[0]);
    // (1, 6, 1) zooms to (9, 54, 9): the y face.
    SpongeColour top = sponge_sample(1.0f, 6.0f, 1.0f);
    EXPECT_FLOAT_EQ(top.g, SpongeParams.LightDir[1] * SpongeParams.LightDir[1]);
}

TEST_F(SpongeMarch, MissAndOutsideSamplesLeaveTheHitFlagAlone) {
    SpongeParams.HitFlag = 1.0f;
    sponge_sample(30.0f, 30.0f, 30.0f);
    sponge_sample(-5.0f, 30.0f, 30.0f);
    EXPECT_EQ(SpongeParams.HitFlag, 1.0f);
}

// Columns of row y that the scene lights.
void lit_span(int y, int &first, int &last) {
    first = SCREEN_COLUMNS, last = -1;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        if (FrameBuffer[frame_index(x, y) + 1] > 0.0f) {
            if (x < first) first = x;
            last = x;
        }
}

TEST_F(SpongeMarch, FaceOnViewShowsTheCubeWithItsMiddleTunnelAndTheZoomFollowsBin8) {
    // At t = 0 the view looks straight down the z axis. With bin 8 = 0 the rays are 0.8 apart at the front
    // plane and twice that at the back, so the face at z = 60 (a quarter of the way) spans |x - 40| <= 30.
    scene_sponge_march(0.0f);
    int first, last;
    lit_span(5, first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 70);
    lit_span(25, first, last);
    EXPECT_GE(first, 10);
    EXPECT_LE(last, 70);
    EXPECT_EQ(cell(40, 25)[1], 0.0f); // the middle tunnel runs right through the cube
    EXPECT_EQ(depth(40, 25), BACKGROUND_DEPTH);

    float bins[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f}; // rays 1.3 apart: |x - 40| <= 18
    platform::offline::set_spectrum(bins, 9);
    clear_frame();
    scene_sponge_march(0.0f);
    lit_span(5, first, last);
    EXPECT_EQ(last, -1); // row 5 now passes above the cube
    lit_span(15, first, last);
    EXPECT_EQ(first, 22);
    EXPECT_EQ(last, 58);
}

// The scene's march as described: every sample from the front, stopping after the first solid one.
void plain_sponge_frame(float t, float bin8) {
    float k = bin8 + 0.8f;
    float s1 = std::sin(t), c1 = std::cos(t);
    float s2 = std::sin(t / 3.0f), c2 = std::cos(t / 3.0f);
    float s3 = std::sin(-t / 3.0f), c3 = std::cos(-t / 3.0f);
    const float M[3][3] = {
        {c2 * c3, c1 * s3 - s1 * s2 * c3, c1 * s2 * c3 + s1 * s3},
        {-c2 * s3, c1 * c3 + s1 * s2 * s3, c3 * s1 - c1 * s2 * s3},
        {-s2, -c2 * s1, c1 * c2},
    };
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float fx = (x - 40) * k, fy = (y - 25) * k;
            SpongeParams.HitFlag = 0.0f;
            float start[3], step[3];
            for (int a = 0; a < 3; ++a) {
                float front = M[a][0] * fx + M[a][1] * fy + M[a][2] * 55.0f;
                float back = M[a][0] * (2.0f * fx) + M[a][1] * (2.0f * fy) + M[a][2] * -55.0f;
                step[a] = (front - back) / 400.0f;
                start[a] = front + 30.0f;
            }
            SpongeColour c;
            float i = 0.0f;
            do {
                c = sponge_sample(start[0] - i * step[0], start[1] - i * step[1], start[2] - i * step[2]);
                i = SpongeParams.HitFlag * 400.0f + i + 1.0f;
            } while (i <= 400.0f);
            float hit = SpongeParams.HitFlag;
            fill_background_cell(x, y, c.r * hit, c.g * hit, c.b * hit);
        }
}

struct View {
    float t, bin8;
};

TEST_F(SpongeMarch, SkippingMarchGivesTheSameFrameAsTryingEverySample) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const View views[] = {
        {0.0f, 0.0f},    {0.3f, 0.0f},   {185.1f, 0.0f}, {186.0f, 0.3f},  {190.0f, 0.0f},
        {195.5f, 0.1f},  {200.0f, 1.0f}, {203.7f, 0.0f}, {206.32f, 0.6f}, {209.0f, 2.0f},
        {212.6f, 0.05f}, {3.0f, 1e7f},   {3.0f, nan},    {nan, 0.0f}, // far-off and undefined rays
    };
    static float fast[GRID_COLUMNS * GRID_ROWS * 3];
    for (const View &v : views) {
        SCOPED_TRACE(::testing::Message() << "t " << v.t << " bin 8 " << v.bin8);
        float bins[9] = {0, 0, 0, 0, 0, 0, 0, 0, v.bin8};
        platform::offline::set_spectrum(bins, 9);
        clear_frame();
        scene_sponge_march(v.t);
        float last_hit = SpongeParams.HitFlag;
        std::memcpy(fast, FrameBuffer, sizeof fast);
        clear_frame();
        plain_sponge_frame(v.t, v.bin8);
        EXPECT_EQ(last_hit, SpongeParams.HitFlag);
        int differing = 0;
        for (int i = 0; i < GRID_COLUMNS * GRID_ROWS * 3; ++i)
            differing += std::memcmp(&fast[i], &FrameBuffer[i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(SpongeMarch, MostRaysMissWhenBin8IsLoud) {
    platform::offline::set_spectrum_all(1.0f);
    scene_sponge_march(200.0f);
    int lit = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            EXPECT_EQ(depth(x, y), BACKGROUND_DEPTH);
            lit += cell(x, y)[1] > 0.0f;
        }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, 1000);
}

} // namespace
} // namespace hovetra
