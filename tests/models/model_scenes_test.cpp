// The four model scenes: what each draws per frame, in which order and colour, their worked values,
// and the settings they leave for the scenes after them.
#include "draw_log.h"

#include "platform/offline/offline.h"
#include "render3d/render3d.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hovetra {
namespace {

using test::Draw;
using test::DrawCount;
using test::DrawLog;

class ModelScene : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_scene_state(); }

    // Expects draws first..first+count-1 to be of one kind and colour.
    static void expect_draws(int first, int count, Draw kind, float r, float g, float b) {
        for (int i = first; i < first + count; ++i) {
            ASSERT_EQ(DrawLog[i].kind, kind) << "draw " << i;
            ASSERT_EQ(DrawLog[i].r, r) << "draw " << i;
            ASSERT_EQ(DrawLog[i].g, g) << "draw " << i;
            ASSERT_EQ(DrawLog[i].b, b) << "draw " << i;
        }
    }

    // For the scenes that turn the model about y only: every drawn vertex keeps sy times the model's y
    // and sxz times its distance from the y axis, which ties draw k to model slot k (in slot order).
    static void expect_turned_about_y(int first_draw, int triangles, float sxz, float sy) {
        for (int i = 1; i <= triangles; ++i)
            for (int k = 0; k < 3; ++k) {
                const Vector3 v = TriangleList[i].v[k], w = DrawLog[first_draw + i - 1].tri.v[k];
                ASSERT_NEAR(w.y, sy * v.y, 1e-5f) << "slot " << i;
                ASSERT_NEAR(std::hypot(w.x, w.z), sxz * std::hypot(v.x, v.z), 1e-3f) << "slot " << i;
            }
    }
};

void expect_vector_near(Vector3 got, Vector3 want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(ModelScene, ComputerDrawsTheBallThenThe342TrianglesTurnedAboutY) {
    scene_computer(34.0f);
    ASSERT_EQ(DrawCount, 343);
    expect_draws(0, 1, Draw::SphereHiRes, 1.0f, 1.0f, 0.0f); // yellow ball first
    expect_draws(1, 342, Draw::TriangleHiRes, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(DrawLog[0].ball.radius, 7.0f); // silence
    EXPECT_EQ(DrawLog[0].ball.x, 0.0f);
    EXPECT_EQ(SphereList[0].radius, 14.0f); // doubled once by its one hi-res draw
    // (3.3, -3.21, -0.9) scaled by 4 and turned by 102 rad about y.
    expect_vector_near(DrawLog[1].tri.v[0], {-2.24f, -12.84f, -13.50f}, 0.005f);
    expect_turned_about_y(1, 342, 4.0f, 4.0f);
    EXPECT_EQ(TriangleCount, 343);
    EXPECT_EQ(FocalLength, 200.0f);
}

TEST_F(ModelScene, ComputerBallSwellsWithBinFive) {
    float bins[6] = {0, 0, 0, 0, 0, 1.0f};
    platform::offline::set_spectrum(bins, 6);
    scene_computer(35.0f);
    EXPECT_EQ(DrawLog[0].ball.radius, 12.0f);
}

TEST_F(ModelScene, ComputerFrameIsTheModelOnWhite) {
    scene_computer(34.0f);
    const float *corner = FrameBuffer + frame_index(0, 0);
    EXPECT_EQ(corner[0], 1.0f); // the background fill folds to white
    EXPECT_EQ(corner[2], 1.0f);
    int dark = 0; // outlines and lit faces fold far below the fill
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) dark += FrameBuffer[frame_index(x, y) + 2] < 0.5f;
    EXPECT_GT(dark, 200);
    for (int x = 0; x < HIRES_COLUMNS - 1; ++x) // the hi-res grids are cleared for the next frame
        ASSERT_EQ(HiResDepth[x * HIRES_ROWS + 10], EMPTY_DEPTH);
}

TEST_F(ModelScene, HeadWorkedValuesAtFiftySeven) {
    float bins[5] = {0, 0, 0, 0.4f, 0.6f};
    platform::offline::set_spectrum(bins, 5);
    scene_head(57.0f);
    EXPECT_NEAR(FocalLength, 73.498f, 1e-3f); // left for the scenes after it
    const Sphere first = DrawLog[0].ball;
    expect_vector_near({first.x, first.y, first.z}, {-18.462f, -23.549f, 23.646f}, 1e-3f);
    EXPECT_EQ(first.radius, 10.0f);
}

TEST_F(ModelScene, HeadDrawsTenBallsThen142RedAndSixWhiteTriangles) {
    scene_head(58.0f);
    ASSERT_EQ(DrawCount, 10 + 148);
    expect_draws(0, 10, Draw::Sphere, 0.5f, 1.0f, 0.5f);
    expect_draws(10, 142, Draw::Triangle, 1.0f, 0.0f, 0.0f);
    expect_draws(152, 6, Draw::Triangle, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(HeadExtraStart, 143);
    EXPECT_EQ(TriangleCount, 149);
    // Balls 2 and 3, 4 and 5, ... share d = i / 2 and are the same ball drawn twice.
    for (int i = 1; i < 9; i += 2) {
        EXPECT_EQ(DrawLog[i].ball.x, DrawLog[i + 1].ball.x);
        EXPECT_EQ(DrawLog[i].ball.y, DrawLog[i + 1].ball.y);
        EXPECT_NE(DrawLog[i].ball.x, DrawLog[i - 1].ball.x);
    }
}

TEST_F(ModelScene, HeadInSilenceNodsByAFifthOfARadian) {
    const float t = 60.0f;
    scene_head(t);
    // m = 0.2: the light's y follows cos(0.2 t) and the first ball's angle is 0.2 + 4t.
    EXPECT_NEAR(LightPosition[1], 50.0 * std::cos(0.2 * t), 1e-3);
    EXPECT_NEAR(DrawLog[0].ball.x, 30.0 * std::cos(0.2 + 4.0 * t), 1e-3);
    EXPECT_NEAR(DrawLog[0].ball.z, 30.0 * std::sin(0.2 + 4.0 * t), 1e-3);
}

// Undoing the two turns of a drawn vertex leaves the model vertex stretched 15 : 15 : 20 by its own bulge
// factor and lifted by h: at t = 0 the bulge centre is (0.5, 0, 0) and h = 10.
TEST_F(ModelScene, HeadVerticesSwellAroundTheBulgeCentre) {
    scene_head(0.0f);
    const Matrix3 M1 = rotation_matrix(0.0f, 0.0f, 0.2f);
    const Matrix3 M2 = rotation_matrix(0.0f, 2.0f / 3.0f - 3.14159274f / 2.0f, 0.0f);
    auto undo = [](const Matrix3 &m, Vector3 v) { // the transpose undoes a rotation
        return Vector3{m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z, m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z,
                       m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z};
    };
    for (int slot : {1, 2, 77, 142, 147}) {
        for (int k = 0; k < 3; ++k) {
            const Vector3 v = TriangleList[slot].v[k];
            const Vector3 w = undo(M1, undo(M2, DrawLog[10 + slot - 1].tri.v[k]));
            const double d = std::hypot(v.x - 0.5, v.y, v.z);
            const double factor = 1.0 + 2.0 / (1.0 + 16.0 * d * d); // 3 at the centre, towards 1 away
            EXPECT_NEAR(w.x, 15.0 * factor * v.x, 2e-4) << "slot " << slot;
            EXPECT_NEAR(w.y, 15.0 * factor * v.y + 10.0, 2e-4) << "slot " << slot;
            EXPECT_NEAR(w.z, 20.0 * factor * v.z, 2e-4) << "slot " << slot;
        }
    }
}

TEST_F(ModelScene, CreatureLightAndFirstVertex) {
    scene_creature(77.0f);
    EXPECT_NEAR(LightPosition[0], 148.85f, 0.01f);
    EXPECT_NEAR(LightPosition[1], -149.71f, 0.01f);
    EXPECT_NEAR(LightPosition[2], 18.54f, 0.01f);
    EXPECT_EQ(FocalLength, 200.0f);

    test::reset_scene_state();
    scene_creature(0.0f); // 3t = 0: no turn, only the stretch 15 : 6.5 : 15
    expect_vector_near(DrawLog[0].tri.v[0], {5.25f, 5.915f, -10.8f}, 1e-5f);
}

TEST_F(ModelScene, CreatureDraws908CyanTrianglesOnWhite) {
    scene_creature(80.0f);
    ASSERT_EQ(DrawCount, 908);
    expect_draws(0, 908, Draw::TriangleHiRes, 0.0f, 1.0f, 1.0f);
    expect_turned_about_y(0, 908, 15.0f, 6.5f);
    EXPECT_EQ(TriangleCount, 909);
}

TEST_F(ModelScene, SpikedIsTurnedHalfAroundAndPushedTowardsTheViewer) {
    const float t = 35.0f * 3.14159274f; // a multiple of pi in window 12: sin t is about 0
    scene_spiked(t);
    ASSERT_EQ(DrawCount, 1238);
    expect_draws(0, 1238, Draw::TriangleHiRes, 1.0f, 0.0f, 0.0f);
    // (3.26, 0.13, -0.13) scaled by 8, turned to (-x, y, -z) and moved by d = 20 (t - 106) along z.
    const float d = 20.0f * (t - 106.0f);
    expect_vector_near(DrawLog[0].tri.v[0], {-26.08f, 1.04f, 1.04f + d}, 1e-3f);
    EXPECT_EQ(TriangleCount, 1239);
}

TEST_F(ModelScene, SpikedAtOneHundredTenIsShiftedByEighty) {
    scene_spiked(110.0f);
    for (int i = 1; i <= 1238; ++i) // the turn keeps lengths: what is left over is the shift along z
        for (int k = 0; k < 3; ++k) {
            const Vector3 v = TriangleList[i].v[k], w = DrawLog[i - 1].tri.v[k];
            ASSERT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + (w.z - 80.0f) * (w.z - 80.0f)),
                        8.0f * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2e-3f)
                << "slot " << i;
        }
}

TEST_F(ModelScene, SpikedTwistsAboutZByTheSineOfBinFive) {
    scene_spiked(112.0f);
    const Vector3 still = DrawLog[5].tri.v[1];
    test::reset_scene_state();
    float bins[6] = {0, 0, 0, 0, 0, 0.5f};
    platform::offline::set_spectrum(bins, 6);
    scene_spiked(112.0f);
    const Vector3 twisted = DrawLog[5].tri.v[1];
    const double c = std::cos(std::sin(0.5)), s = std::sin(std::sin(0.5));
    EXPECT_NEAR(twisted.x, c * still.x + s * still.y, 1e-3);
    EXPECT_NEAR(twisted.y, -s * still.x + c * still.y, 1e-3);
    EXPECT_NEAR(twisted.z, still.z, 1e-3);
}

TEST_F(ModelScene, SpikedShowsRedShardsOnBlack) {
    scene_spiked(113.0f);
    int black = 0, red = 0;
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            const float *c = FrameBuffer + frame_index(x, y);
            ASSERT_EQ(c[1], 0.0f);
            ASSERT_EQ(c[2], 0.0f);
            black += c[0] == 0.0f; // no background fill: empty and seam blocks fold to black
            red += c[0] > 0.0f;
        }
    EXPECT_GT(black, 100);
    EXPECT_GT(red, 100);
}

// Times and spectra far outside the windows' own still give whole frames, with no undefined behaviour
// (the sanitizer build runs this too).
TEST_F(ModelScene, WildTimesAndSpectraStillDrawWholeFrames) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct SceneCase {
        void (*scene)(float);
        int draws;
    } scenes[] = {{scene_computer, 343}, {scene_head, 158}, {scene_creature, 908}, {scene_spiked, 1238}};
    for (float t : {nan, inf, -inf, 1e30f, -1e30f})
        for (float level : {0.0f, nan, 1e30f})
            for (const SceneCase &c : scenes) {
                test::reset_scene_state();
                platform::offline::set_spectrum_all(level);
                c.scene(t);
                ASSERT_EQ(DrawCount, c.draws) << "t " << t << ", spectrum " << level;
            }
}

} // namespace
} // namespace hovetra
