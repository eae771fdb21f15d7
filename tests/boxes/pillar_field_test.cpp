// Pillar field scene: pillar heights on the wave, colour bands along N + W, interleaved cube and pillar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "draw_log.h"
#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {
namespace {

class PillarField : public ::testing::Test {
  protected:
    void SetUp() override { test::reset_frame_state(); }
};

// Logged call of cube triangle j of cube (N, W), or of its pillar: N outer, W inner, cube and pillar in turn.
int call_of(int N, int W, int j, bool pillar) {
    return ((N - 1) * 15 + (W - 1)) * 24 + 2 * (j - 1) + pillar;
}

// Bounds of cube (N, W) or its pillar in the field's own frame (the turn and tilt undone).
test::Bounds field_bounds(int N, int W, bool pillar, float T) {
    const Matrix3 back = test::transpose(rotation_matrix(0.0f, T / 10.0f, 0.0f));
    const Matrix3 untilt = test::transpose(rotation_matrix(-0.3f, 0.0f, 0.0f));
    test::Bounds b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int j = 1; j <= 12; ++j)
        for (const Vector3 &v : test::DrawLog[call_of(N, W, j, pillar)].tri.v) {
            Vector3 p = transform_point(back, transform_point(untilt, v));
            b.lo = {std::fmin(b.lo.x, p.x), std::fmin(b.lo.y, p.y), std::fmin(b.lo.z, p.z)};
            b.hi = {std::fmax(b.hi.x, p.x), std::fmax(b.hi.y, p.y), std::fmax(b.hi.z, p.z)};
        }
    return b;
}

// With silence and 5 T a multiple of 2 pi, pillar (N, W) has h = 2 cos(N/2) sin(W/2) + 3: half-height 4.05 h
// and half-width 4.05 (0.8 - h/10); every cube is 8.1 wide around ((8 - N) 9, 0, (8 - W) 9).
TEST_F(PillarField, PillarsRideTheWave) {
    for (float T : {0.0f, static_cast<float>(8.0 * M_PI)}) {
        test::reset_frame_state();
        scene_pillar_field(T);
        ASSERT_EQ(test::TriangleDraws, 5400);
        for (int N = 1; N <= 15; N += 7)
            for (int W = 1; W <= 15; W += 2) {
                SCOPED_TRACE(::testing::Message() << "T " << T << " N " << N << " W " << W);
                double h = 2.0 * std::cos(0.5 * N) * std::sin(0.5 * W) + 3.0;
                test::Bounds cube = field_bounds(N, W, false, T), pillar = field_bounds(N, W, true, T);
                EXPECT_NEAR(cube.hi.y, 4.05, 1e-3);
                EXPECT_NEAR(cube.hi.x - cube.lo.x, 8.1, 2e-3);
                EXPECT_NEAR((cube.lo.x + cube.hi.x) * 0.5, (8 - N) * 9.0, 2e-3);
                EXPECT_NEAR((cube.lo.z + cube.hi.z) * 0.5, (8 - W) * 9.0, 2e-3);
                EXPECT_NEAR(pillar.hi.y, 4.05 * h, 1e-3);
                EXPECT_NEAR(pillar.lo.y, -4.05 * h, 1e-3);
                EXPECT_NEAR(pillar.hi.x - pillar.lo.x, 8.1 * (0.8 - h / 10.0), 2e-3);
            }
    }
}

TEST_F(PillarField, BassRaisesThePillarsOnly) {
    float bins[9] = {};
    bins[8] = 1.0f;
    platform::offline::set_spectrum(bins, 9);
    scene_pillar_field(0.0f);
    double h = 2.0 * std::cos(0.5 * 3) * std::sin(0.5 * 4) + 3.0;
    EXPECT_NEAR(field_bounds(3, 4, true, 0.0f).hi.y, 4.05 * (h + 1.0), 1e-3);
    EXPECT_NEAR(field_bounds(3, 4, true, 0.0f).hi.x - field_bounds(3, 4, true, 0.0f).lo.x,
                8.1 * (0.8 - h / 10.0), 2e-3);
    EXPECT_NEAR(field_bounds(3, 4, false, 0.0f).hi.y, 4.05, 1e-3);
}

// Cubes (k, k, 1 - k) and pillars (0.5, k, 0.5) with k = cos^2(T + N + W): equal along each diagonal.
TEST_F(PillarField, ColoursRunInDiagonalBands) {
    const float T = 100.0f;
    scene_pillar_field(T);
    for (int N = 1; N <= 15; ++N)
        for (int W = 1; W <= 15; ++W) {
            double k = std::pow(std::cos(T + N + W), 2.0);
            for (int j = 1; j <= 12; ++j) {
                const test::DrawCall &cube = test::DrawLog[call_of(N, W, j, false)];
                const test::DrawCall &pillar = test::DrawLog[call_of(N, W, j, true)];
                ASSERT_NEAR(cube.r, k, 1e-5) << N << "," << W;
                ASSERT_EQ(cube.g, cube.r);
                ASSERT_EQ(cube.b, 1.0f - cube.r);
                ASSERT_EQ(pillar.r, 0.5f);
                ASSERT_EQ(pillar.g, cube.r);
                ASSERT_EQ(pillar.b, 0.5f);
                // the same diagonal N + W, one step along it
                if (N < 15 && W > 1) {
                    ASSERT_EQ(cube.r, test::DrawLog[call_of(N + 1, W - 1, j, false)].r);
                }
            }
        }
}

// Corners placed once per box give each triangle exactly the vertices that placing its own corners gives.
TEST_F(PillarField, PlacedCornersAreThePointsEachTriangleWouldPlace) {
    test::ForwardDraws = false;
    load_unit_cube();
    const Matrix3 m = rotation_matrix(0.7f, -1.3f, 2.1f);
    auto place = [&](Vector3 v) {
        return transform_point(
            m, {(3.1f + 0.45f * 0.37f * v.x) * 9.0f, 1.7f * v.y, (-2.2f + 0.45f * v.z) * 9.0f});
    };
    Vector3 corners[8];
    place_cube_corners(place, corners);
    ProjectedVertex projected[8];
    project_corners(corners, projected);
    const CubeCornerNumbers numbers = number_cube_corners();
    for (int j = 1; j <= 12; ++j) {
        draw_projected_corners(j, numbers, projected, 1.0f, 1.0f, 1.0f);
        draw_placed(j, place, 1.0f, 1.0f, 1.0f);
    }
    ASSERT_EQ(test::TriangleDraws, 24);
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(std::memcmp(&test::DrawLog[2 * j].tri, &test::DrawLog[2 * j + 1].tri, sizeof(Triangle)), 0)
            << "triangle " << j + 1;
}

// The window's frame drawn field first must be the frame of the ripples with the field drawn over them: every
// colour and depth bit, margin included, with the bass in range and, drawn in the old order, out of it.
TEST_F(PillarField, FieldOverRipplesIsTheRipplesThenTheField) {
    struct Frame {
        std::vector<float> colour, depth;
    };
    auto clear = [] {
        std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
        std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
        FocalLength = 72.5f;
    };
    auto grab = [] {
        return Frame{{std::begin(FrameBuffer), std::end(FrameBuffer)},
                     {std::begin(DepthBuffer), std::end(DepthBuffer)}};
    };
    int field_cells = 0;
    for (float bass : {0.0f, 0.3f, 1.0f, 40.0f, 100.0f})
        for (float t : {62.5f, 66.0f, 70.0f, 75.9f}) {
            SCOPED_TRACE(::testing::Message() << "bass " << bass << " t " << t);
            float bins[9] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, bass};
            platform::offline::set_spectrum(bins, 9);
            clear();
            scene_twin_ripples(t);
            scene_pillar_field(t * 1.5f);
            const Frame before = grab();
            clear();
            test::reset_draw_log();
            scene_pillar_field_over_ripples(t);
            const Frame after = grab();
            ASSERT_EQ(
                std::memcmp(before.colour.data(), after.colour.data(), before.colour.size() * sizeof(float)),
                0);
            ASSERT_EQ(
                std::memcmp(before.depth.data(), after.depth.data(), before.depth.size() * sizeof(float)), 0);
            for (float d : after.depth) field_cells += d > BACKGROUND_DEPTH;
        }
    EXPECT_GT(field_cells, 20 * 1000); // the field covered much of the ripples in every frame
}

TEST_F(PillarField, KeepsTheInheritedFocalLength) {
    FocalLength = 72.5f;
    scene_pillar_field(93.5f);
    EXPECT_EQ(FocalLength, 72.5f);
    EXPECT_EQ(LightPosition[0], 200.0f);
    EXPECT_EQ(LightPosition[2], 200.0f);
}

// A frame over a painted wall: uncovered cells keep the wall, covered ones show a cube or pillar colour.
TEST_F(PillarField, FrameShowsTheFieldOverTheWall) {
    fill_background(0.3f, 0.3f, 0.3f);
    FocalLength = 72.5f;
    const float T = 96.0f;
    scene_pillar_field(T);
    int covered = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 50; ++y) {
            test::Cell c = test::cell_at(x, y);
            if (c.depth == BACKGROUND_DEPTH) {
                ASSERT_EQ(c.r, 0.3f);
                continue;
            }
            ++covered;
            bool cube = std::fabs(c.r - c.g) < 1e-6f;   // (k, k, 1 - k) times the shade
            bool pillar = std::fabs(c.r - c.b) < 1e-6f; // (0.5, k, 0.5) times the shade
            ASSERT_TRUE(cube || pillar) << x << "," << y;
        }
    EXPECT_GT(covered, 1000);
    EXPECT_GT(test::cell_at(40, 25).depth, BACKGROUND_DEPTH); // the middle of the field
}

} // namespace
} // namespace hovetra
