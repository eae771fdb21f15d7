// The renderer's narrowed, depth-first scans against the straightforward scans: every colour, depth and
// nudged record bit for bit, on random and awkward triangles and spheres and on whole scene frames.
#include "raster_fixture.h"
#include "raster_switch.h"
#include "straightforward_raster.h"
#include "tests/lane_widths.h"

#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace hovetra {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Two copies of grids the size of the hi-res ones, so that either target fits.
float FrameA[HIRES_COLUMNS * HIRES_ROWS * 3], FrameB[HIRES_COLUMNS * HIRES_ROWS * 3];
float DepthA[HIRES_COLUMNS * HIRES_ROWS], DepthB[HIRES_COLUMNS * HIRES_ROWS];

RasterTarget target_over(float *frame, float *depth, bool hires, bool overlay) {
    if (hires) return {frame, depth, HIRES_ROWS, 80, 50, 160, 100, false};
    return {frame, depth, GRID_ROWS, 40, 25, 80, 50, overlay};
}

bool same_bits(const void *a, const void *b, size_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

// First cell whose colour or depth bits differ, as "column,row", or "" when none does.
std::string first_difference(const RasterTarget &a, const RasterTarget &b) {
    for (int i = 0; i <= a.last_column; ++i)
        for (int y = 0; y <= a.last_row; ++y) {
            const int cell = i * a.rows + y;
            if (!same_bits(a.depth + cell, b.depth + cell, sizeof(float)) ||
                !same_bits(a.frame + cell * 3, b.frame + cell * 3, 3 * sizeof(float)))
                return std::to_string(i) + "," + std::to_string(y);
        }
    return "";
}

// Draws one triangle through both scans onto a and b: success when the nudged records and the grids come
// out with the same bits; a failure names the first cell that differs and the triangle.
::testing::AssertionResult scans_agree(const Triangle &t, float r, float g, float bl, const RasterTarget &a,
                                       const RasterTarget &b) {
    Triangle ta = t, tb = t;
    rasterize_triangle(ta, r, g, bl, a);
    testing::straightforward_rasterize_triangle(tb, r, g, bl, b);
    const std::string at = first_difference(a, b);
    if (same_bits(&ta, &tb, sizeof ta) && at.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (at.empty() ? "nudged record differs" : "cell " + at + " differs") << ", triangle " << t.v[0].x
           << " " << t.v[0].y << " " << t.v[0].z << " / " << t.v[1].x << " " << t.v[1].y << " " << t.v[1].z
           << " / " << t.v[2].x << " " << t.v[2].y << " " << t.v[2].z;
}

// Grids as a frame in progress: some cells empty, some black, the rest coloured at a depth near 0.
void fill_grids(std::mt19937 &rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), depth(-30.0f, 30.0f);
    for (size_t cell = 0; cell < std::size(DepthA); ++cell) {
        const float roll = unit(rng);
        DepthA[cell] = roll < 0.4f ? EMPTY_DEPTH : depth(rng);
        for (int ch = 0; ch < 3; ++ch) FrameA[cell * 3 + ch] = roll < 0.6f ? 0.0f : unit(rng);
    }
    std::memcpy(FrameB, FrameA, sizeof FrameA);
    std::memcpy(DepthB, DepthA, sizeof DepthA);
}

using TriangleMaker = std::function<Triangle(std::mt19937 &)>;

Vector3 uniform_point(std::mt19937 &rng, float xy, float z) {
    std::uniform_real_distribution<float> a(-xy, xy), d(-z, z);
    return {a(rng), a(rng), d(rng)};
}

Vector3 offset(Vector3 v, std::mt19937 &rng, float size) {
    std::uniform_real_distribution<float> d(-size, size);
    return {v.x + d(rng), v.y + d(rng), v.z + d(rng)};
}

// Kinds of triangle, each with what makes it awkward for a scan that skips cells.
struct Kind {
    const char *name;
    TriangleMaker make;
};

const Kind KINDS[] = {
    {"small",
     [](std::mt19937 &rng) {
         Vector3 v = uniform_point(rng, 45, 20);
         return Triangle{{v, offset(v, rng, 6), offset(v, rng, 6)}};
     }},
    {"screen-sized",
     [](std::mt19937 &rng) {
         return Triangle{
             {uniform_point(rng, 70, 60), uniform_point(rng, 70, 60), uniform_point(rng, 70, 60)}};
     }},
    {"integer vertices at z 0: edges through cell centres",
     [](std::mt19937 &rng) {
         std::uniform_int_distribution<int> a(-45, 45);
         auto p = [&] { return Vector3{float(a(rng)), float(a(rng)), 0.0f}; };
         return Triangle{{p(), p(), p()}};
     }},
    {"half-integer vertices, edges along rows, columns and diagonals",
     [](std::mt19937 &rng) {
         std::uniform_int_distribution<int> a(-60, 60), k(0, 3);
         Vector3 v = {a(rng) * 0.5f, a(rng) * 0.5f, 0.0f};
         float s = static_cast<float>(a(rng)) * 0.25f;
         Vector3 e[] = {{s, 0, 0}, {0, s, 0}, {s, s, 0}, {s, -s, 0}};
         Vector3 u = e[k(rng)], w = e[k(rng)];
         return Triangle{{v, {v.x + u.x, v.y + u.y, 0}, {v.x + w.x + 1, v.y + w.y, 0}}};
     }},
    {"sliver",
     [](std::mt19937 &rng) {
         std::uniform_real_distribution<float> t(0, 1), thin(-0.01f, 0.01f);
         std::uniform_int_distribution<int> power(0, 6);
         Vector3 a = uniform_point(rng, 50, 20), b = uniform_point(rng, 50, 20);
         float s = t(rng), h = thin(rng) * std::pow(10.0f, -static_cast<float>(power(rng)));
         Vector3 c = {a.x + s * (b.x - a.x) + h, a.y + s * (b.y - a.y) - h, a.z + s * (b.z - a.z)};
         return Triangle{{a, b, c}};
     }},
    {"collinear or repeated vertices",
     [](std::mt19937 &rng) {
         std::uniform_int_distribution<int> pick(0, 2);
         Vector3 a = uniform_point(rng, 40, 20), b = uniform_point(rng, 40, 20);
         Vector3 mid = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
         Vector3 third[] = {a, b, mid};
         return Triangle{{a, b, third[pick(rng)]}};
     }},
    {"edge pointing at the centre",
     [](std::mt19937 &rng) {
         std::uniform_real_distribution<float> angle(0, 6.2831853f), r(1, 40), w(0.5f, 15);
         float th = angle(rng), r0 = r(rng), r1 = r0 + w(rng);
         Vector3 a = {r0 * std::cos(th), r0 * std::sin(th), 0}, b = {r1 * std::cos(th), r1 * std::sin(th), 0};
         return Triangle{{a, b, offset(b, rng, 8)}};
     }},
    {"vertex on the centre column or row",
     [](std::mt19937 &rng) {
         Vector3 v = uniform_point(rng, 30, 10);
         Vector3 a = {0.0f, v.y, v.z}, b = {v.x, 0.0f, v.z};
         return Triangle{{a, b, offset(v, rng, 10)}};
     }},
    {"just beside an edge column of the grid, or just inside it",
     [](std::mt19937 &rng) {
         const float edges[] = {-40.0f, 40.0f, -80.0f, 80.0f};
         std::uniform_int_distribution<int> edge(0, 3), power(0, 13), inside(0, 5);
         std::uniform_real_distribution<float> y(-20.0f, 20.0f);
         const float e = edges[edge(rng)], outward = e < 0.0f ? -1.0f : 1.0f;
         auto p = [&] {
             const float gap =
                 std::pow(10.0f, -static_cast<float>(power(rng))) * (inside(rng) == 0 ? -1.0f : 1.0f);
             return Vector3{e + outward * gap, y(rng), 0.0f}; // z 0: projected as it is
         };
         return Triangle{{p(), p(), p()}};
     }},
    {"near or behind the eye",
     [](std::mt19937 &rng) {
         std::uniform_real_distribution<float> z(-FocalLength * 1.5f, -FocalLength * 0.8f);
         Vector3 v = uniform_point(rng, 30, 0);
         auto p = [&](Vector3 q) { return Vector3{q.x, q.y, z(rng)}; };
         return Triangle{{p(v), p(offset(v, rng, 20)), p(offset(v, rng, 20))}};
     }},
    {"huge and tiny coordinates",
     [](std::mt19937 &rng) {
         const float scales[] = {1e-30f, 1e-20f, 1e-8f, 1e3f, 1e6f, 1e15f, 1e20f, 1e30f, 3e38f};
         std::uniform_int_distribution<int> pick(0, 8);
         Vector3 v[3];
         for (Vector3 &p : v) {
             Vector3 u = uniform_point(rng, 1, 1);
             float s = scales[pick(rng)];
             p = {u.x * s, u.y * s, u.z * (s > 1e4f ? 1.0f : s)};
         }
         return Triangle{{v[0], v[1], v[2]}};
     }},
    {"infinite and NaN coordinates",
     [](std::mt19937 &rng) {
         Triangle t{{uniform_point(rng, 40, 20), uniform_point(rng, 40, 20), uniform_point(rng, 40, 20)}};
         const float odd[] = {INF, -INF, NaN, 1e38f, -3.4e38f};
         std::uniform_int_distribution<int> vertex(0, 2), axis(0, 2), which(0, 4);
         float *c = &t.v[vertex(rng)].x;
         c[axis(rng)] = odd[which(rng)];
         return t;
     }},
};

struct Settings {
    float focal;
    bool hires, overlay;
};

// Draws each kind of triangle, one at a time, through both scans onto equal grids and compares.
TEST(ScanEquivalence, TrianglesMatchTheStraightforwardScanBitForBit) {
    testing::for_each_lane_width([&] {
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> colour(0.0f, 1.0f), light(-150.0f, 150.0f);
        const Settings settings[] = {{100, false, false}, {100, false, true}, {72.5f, true, false},
                                     {30, false, false},  {1, false, true},   {-60, false, false},
                                     {0, false, false}};
        int drawn_cells = 0;
        for (const Kind &kind : KINDS)
            for (const Settings &s : settings) {
                SCOPED_TRACE(kind.name);
                FocalLength = s.focal;
                const RasterTarget a = target_over(FrameA, DepthA, s.hires, s.overlay);
                const RasterTarget b = target_over(FrameB, DepthB, s.hires, s.overlay);
                fill_grids(rng);
                for (int n = 0; n < 300; ++n) {
                    if (n % 50 == 0) fill_grids(rng);
                    LightPosition[0] = light(rng);
                    LightPosition[1] = light(rng);
                    LightPosition[2] = light(rng);
                    const Triangle t = kind.make(rng);
                    const float r = colour(rng), g = colour(rng), bl = colour(rng);
                    ASSERT_TRUE(scans_agree(t, r, g, bl, a, b))
                        << "focal " << s.focal << (s.hires ? " hi-res" : "");
                    for (int i = 0; i <= a.last_column; ++i)
                        for (int y = 0; y <= a.last_row; ++y)
                            drawn_cells += DepthA[i * a.rows + y] != EMPTY_DEPTH;
                }
            }
        FocalLength = 100.0f;
        EXPECT_GT(drawn_cells, 1000000); // the comparison saw cells drawn, not only empty grids
    });
}

// Vertices projected once and drawn by draw_projected_triangle give the screen and the slot exactly what
// draw_triangle gives them from the same vertices in the slot, deferred or not, with and without overlay.
TEST(ScanEquivalence, ProjectedVerticesDrawWhatTheSlotDrawsOneByOneOrAsAList) {
    testing::for_each_lane_width([&] {
        std::mt19937 rng(1213);
        std::uniform_real_distribution<float> colour(0.0f, 1.0f);
        const float focals[] = {100.0f, 30.0f, -60.0f, 0.0f};
        static float frame[std::size(FrameBuffer)], depth[std::size(DepthBuffer)];
        int drawn_cells = 0;
        struct Mode {
            bool overlay, deferred;
        };
        const Mode modes[] = {
            {false, false}, {true, false}, {false, true}}; // deferral is for screens without overlay
        for (const Kind &kind : KINDS)
            for (float focal : focals)
                for (const Mode &mode : modes) {
                    SCOPED_TRACE(std::string(kind.name) + ", focal " + std::to_string(focal));
                    FocalLength = focal;
                    OverlayFlag = mode.overlay;
                    const bool deferred = mode.deferred;
                    fill_grids(rng);
                    std::memcpy(FrameBuffer, FrameA, sizeof FrameBuffer);
                    std::memcpy(DepthBuffer, DepthA, sizeof DepthBuffer);
                    Triangle batch[40], slots[40];
                    float colours[40][3];
                    for (int n = 0; n < 40; ++n) {
                        batch[n] = kind.make(rng);
                        for (float &c : colours[n]) c = colour(rng);
                    }
                    // Through the slot.
                    if (deferred) begin_deferred_light();
                    for (int n = 0; n < 40; ++n) {
                        TriangleList[2] = batch[n];
                        draw_triangle(2, colours[n][0], colours[n][1], colours[n][2]);
                        slots[n] = TriangleList[2];
                    }
                    if (deferred) end_deferred_light();
                    std::memcpy(frame, FrameBuffer, sizeof frame);
                    std::memcpy(depth, DepthBuffer, sizeof depth);
                    // Projected once, as the scenes share them.
                    std::memcpy(FrameBuffer, FrameA, sizeof FrameBuffer);
                    std::memcpy(DepthBuffer, DepthA, sizeof DepthBuffer);
                    if (deferred) begin_deferred_light();
                    for (int n = 0; n < 40; ++n) {
                        const ProjectedVertex p[3] = {project_vertex(batch[n].v[0]),
                                                      project_vertex(batch[n].v[1]),
                                                      project_vertex(batch[n].v[2])};
                        draw_projected_triangle(2, p[0], p[1], p[2], colours[n][0], colours[n][1],
                                                colours[n][2]);
                        ASSERT_TRUE(same_bits(&TriangleList[2], &slots[n], sizeof(Triangle)))
                            << "triangle " << n;
                    }
                    if (deferred) end_deferred_light();
                    ASSERT_TRUE(same_bits(frame, FrameBuffer, sizeof frame));
                    ASSERT_TRUE(same_bits(depth, DepthBuffer, sizeof depth));
                    // All forty as one list, through slots 2 and 3 in turn, as the surfaces draw theirs.
                    std::memcpy(FrameBuffer, FrameA, sizeof FrameBuffer);
                    std::memcpy(DepthBuffer, DepthA, sizeof DepthBuffer);
                    ProjectedVertex projected[40][3];
                    ProjectedDraw draws[40];
                    for (int n = 0; n < 40; ++n) {
                        for (int k = 0; k < 3; ++k) projected[n][k] = project_vertex(batch[n].v[k]);
                        draws[n] = {{&projected[n][0], &projected[n][1], &projected[n][2]},
                                    colours[n][0],
                                    colours[n][1],
                                    colours[n][2],
                                    2 + n % 2};
                    }
                    if (deferred) begin_deferred_light();
                    draw_projected_triangles(draws, 40);
                    if (deferred) end_deferred_light();
                    ASSERT_TRUE(same_bits(frame, FrameBuffer, sizeof frame)) << "as one list";
                    ASSERT_TRUE(same_bits(depth, DepthBuffer, sizeof depth)) << "as one list";
                    ASSERT_TRUE(same_bits(&TriangleList[2], &slots[38], sizeof(Triangle)));
                    ASSERT_TRUE(same_bits(&TriangleList[3], &slots[39], sizeof(Triangle)));
                    for (float d : depth) drawn_cells += d != EMPTY_DEPTH;
                }
        FocalLength = 100.0f;
        OverlayFlag = 0;
        EXPECT_GT(drawn_cells, 50000); // the comparison saw cells drawn
    });
}

// A cube the renderer may leave out as hidden must be one whose twelve faces, scanned straightforwardly,
// change no colour or depth bit. Cubes of every size, on and off the screen, some with corners on the centre
// lines, over walls at depths about their own; enough of them must be left out, for either reason, and enough
// drawn.
TEST(ScanEquivalence, CubesLeftOutAsHiddenDrawNothing) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.01f, 30.0f), angle(0.0f, 6.3f);
    std::uniform_int_distribution<int> pick(0, 9);
    static float frame[std::size(FrameBuffer)], depth[std::size(DepthBuffer)];
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();
    int off_screen = 0, behind = 0, drawn = 0;
    for (int n = 0; n < 6000; ++n) {
        FocalLength = n % 3 == 0 ? 45.0f : 100.0f;
        // A third of the cubes face the screen squarely: their front face lies wholly at the nearest depth.
        const Matrix3 m = n % 3 == 1 ? rotation_matrix(0.0f, 0.0f, 0.0f)
                                     : rotation_matrix(angle(rng), angle(rng), angle(rng));
        const float s = size(rng) * (pick(rng) == 0 ? 1e-3f : 1.0f);
        Vector3 centre = {unit(rng) * 120.0f, unit(rng) * 80.0f, unit(rng) * 40.0f};
        if (pick(rng) == 0) centre.x = centre.y = 0.0f; // corners on the centre lines
        Vector3 corners[8];
        place_cube_corners(
            [&](Vector3 v) {
                const Vector3 p = transform_point(m, {v.x * s, v.y * s, v.z * s});
                return Vector3{p.x + centre.x, p.y + centre.y, p.z + centre.z};
            },
            corners);
        if (pick(rng) == 0) corners[pick(rng) % 8].x = 0.0f; // a projected X of exactly 0
        ProjectedVertex projected[8];
        project_corners(corners, projected);
        // A wall near the cube's depth with holes of nearer or farther cells, or a flat one a hair either
        // side of its nearest corner (nearer is larger).
        float nearest = -INF;
        for (const Vector3 &c : corners) nearest = std::max(nearest, c.z);
        const float hair[] = {-1e-2f, -1e-3f, -1e-5f, 0.0f, 1e-7f, 1e-5f, 1e-3f};
        const bool flat = n % 2 == 1;
        const float wall = flat ? nearest + std::fabs(nearest) * hair[pick(rng) % 7]
                                : centre.z + (unit(rng) + 1.0f) * 1.5f * s;
        for (size_t cell = 0; cell < std::size(DepthBuffer); ++cell) {
            DepthBuffer[cell] = !flat && pick(rng) == 0 ? wall + unit(rng) * s : wall;
            FrameBuffer[cell * 3] = FrameBuffer[cell * 3 + 1] = FrameBuffer[cell * 3 + 2] = 0.5f;
        }
        std::memcpy(frame, FrameBuffer, sizeof frame);
        std::memcpy(depth, DepthBuffer, sizeof depth);
        const std::vector<bool> hidden_at =
            testing::at_each_lane_width([&] { return cube_hidden(numbers, projected); });
        const bool hidden = hidden_at[0];
        ASSERT_TRUE(std::all_of(hidden_at.begin(), hidden_at.end(), [&](bool h) { return h == hidden; }))
            << "cube " << n << ": the lane widths disagree";
        testing::UseStraightforwardScans = true;
        for (int j = 1; j <= 12; ++j) draw_projected_corners(j, numbers, projected, 1.0f, 0.0f, 0.0f);
        testing::UseStraightforwardScans = false;
        const bool unchanged =
            same_bits(frame, FrameBuffer, sizeof frame) && same_bits(depth, DepthBuffer, sizeof depth);
        if (hidden) {
            ASSERT_TRUE(unchanged) << "cube " << n << " left out but draws";
            (std::fabs(centre.x) > 60.0f || std::fabs(centre.y) > 40.0f ? off_screen : behind) += 1;
        }
        drawn += !unchanged;
    }
    FocalLength = 100.0f;
    EXPECT_GT(off_screen, 300);
    EXPECT_GT(behind, 300);
    EXPECT_GT(drawn, 300);
}

// Each kind of triangle drawn over a wall just beyond its nearest vertex: whether a box wholly behind what is
// there can be left unscanned turns on the roundings of the weights and the depth, so the wall sits a little
// nearer than the vertex, at its depth, one float step beyond it and a little further.
TEST(ScanEquivalence, TrianglesOverAWallAtTheirNearestDepthMatchTheStraightforwardScan) {
    testing::for_each_lane_width([&] {
        std::mt19937 rng(20261213);
        std::uniform_real_distribution<float> colour(0.0f, 1.0f);
        const float relative[] = {-1e-3f, -1e-6f, 0.0f, 1e-7f, 1e-6f, 1e-5f, 1e-4f, 2e-4f, 1e-3f};
        const Settings settings[] = {{100, false, false}, {72.5f, true, false}, {30, false, true}};
        int drew = 0, drew_nothing = 0;
        for (const Kind &kind : KINDS)
            for (const Settings &s : settings) {
                SCOPED_TRACE(kind.name);
                FocalLength = s.focal;
                const RasterTarget a = target_over(FrameA, DepthA, s.hires, s.overlay);
                const RasterTarget b = target_over(FrameB, DepthB, s.hires, s.overlay);
                for (int n = 0; n < 200; ++n) {
                    const Triangle t = kind.make(rng);
                    const float nearest = std::max(std::max(t.v[0].z, t.v[1].z), t.v[2].z);
                    for (float above : relative) {
                        float wall = nearest + std::fabs(nearest) * above;
                        if (above == 1e-7f) wall = std::nextafter(nearest, INF);
                        std::fill(std::begin(DepthA), std::end(DepthA), wall);
                        std::fill(std::begin(FrameA), std::end(FrameA), 0.25f);
                        std::memcpy(FrameB, FrameA, sizeof FrameA);
                        std::memcpy(DepthB, DepthA, sizeof DepthA);
                        const float r = colour(rng), g = colour(rng), bl = colour(rng);
                        ASSERT_TRUE(scans_agree(t, r, g, bl, a, b))
                            << "focal " << s.focal << ", wall " << wall;
                        const bool landed = std::find_if(std::begin(DepthA), std::end(DepthA), [&](float d) {
                                                return !same_bits(&d, &wall, sizeof d);
                                            }) != std::end(DepthA);
                        (landed ? drew : drew_nothing) += 1;
                    }
                }
            }
        FocalLength = 100.0f;
        EXPECT_GT(drew, 200);          // walls nearer than the nearest vertex let corners through
        EXPECT_GT(drew_nothing, 1000); // and walls beyond it hold them back
    });
}

// Deferred light paints each cell once, for its last landing, at the flush: after the flush the grids must
// be those of painting every landing at once. The light moves between triangles, and a sequence is flushed at
// random points. Overlay and hi-res targets are painted at once and must match as well.
TEST(ScanEquivalence, DeferredLightMatchesTheStraightforwardScanBitForBit) {
    testing::for_each_lane_width([&] {
        std::mt19937 rng(5150);
        std::uniform_real_distribution<float> colour(0.0f, 1.0f), light(-150.0f, 150.0f);
        std::uniform_int_distribution<int> flush_after(1, 120);
        const Settings settings[] = {{100, false, false}, {72.5f, false, false}, {30, false, false},
                                     {-60, false, false}, {100, false, true},    {72.5f, true, false}};
        int landed_cells = 0;
        for (const Kind &kind : KINDS)
            for (const Settings &s : settings) {
                SCOPED_TRACE(kind.name);
                FocalLength = s.focal;
                const RasterTarget a = target_over(FrameA, DepthA, s.hires, s.overlay);
                const RasterTarget b = target_over(FrameB, DepthB, s.hires, s.overlay);
                fill_grids(rng);
                int next_flush = flush_after(rng);
                for (int n = 0; n < 300; ++n) {
                    if (n % 100 == 0) {
                        flush_deferred_light(a);
                        fill_grids(rng);
                    }
                    if (--next_flush == 0) {
                        flush_deferred_light(a);
                        ASSERT_EQ(first_difference(a, b), "") << "flushed after triangle " << n;
                        next_flush = flush_after(rng);
                    }
                    LightPosition[0] = light(rng);
                    LightPosition[1] = light(rng);
                    LightPosition[2] = light(rng);
                    Triangle ta = kind.make(rng), tb = ta;
                    const float r = colour(rng), g = colour(rng), bl = colour(rng);
                    const std::vector<float> depth_before(DepthA, DepthA + std::size(DepthA));
                    rasterize_triangle_deferred(ta, r, g, bl, a);
                    testing::straightforward_rasterize_triangle(tb, r, g, bl, b);
                    ASSERT_TRUE(same_bits(&ta, &tb, sizeof ta)) << "nudged record, focal " << s.focal;
                    for (size_t cell = 0; cell < std::size(DepthA); ++cell)
                        landed_cells += !same_bits(&DepthA[cell], &depth_before[cell], sizeof(float));
                }
                flush_deferred_light(a);
                ASSERT_EQ(first_difference(a, b), "")
                    << "focal " << s.focal << (s.hires ? " hi-res" : "") << (s.overlay ? " overlay" : "");
            }
        FocalLength = 100.0f;
        EXPECT_GT(landed_cells, 100000); // the comparison saw many landings, not only hidden triangles
    });
}

// More landing triangles than the deferred records hold before a flush: the records are flushed as they fill.
TEST(ScanEquivalence, DeferredLightKeepsItsResultWhenItsRecordsFill) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> colour(0.0f, 1.0f);
    FocalLength = 100.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 70.0f;
    const RasterTarget a = target_over(FrameA, DepthA, false, false);
    const RasterTarget b = target_over(FrameB, DepthB, false, false);
    std::fill(std::begin(DepthA), std::end(DepthA), EMPTY_DEPTH);
    std::fill(std::begin(FrameA), std::end(FrameA), 0.0f);
    std::memcpy(FrameB, FrameA, sizeof FrameA);
    std::memcpy(DepthB, DepthA, sizeof DepthA);
    for (int n = 0; n < 20000; ++n) { // each a little nearer than the last, so that every one lands
        Vector3 v = uniform_point(rng, 35, 0);
        v.z = -50.0f + n * 0.005f;
        Triangle ta{{v, offset(v, rng, 4), offset(v, rng, 4)}};
        for (Vector3 &p : ta.v) p.z = v.z;
        Triangle tb = ta;
        const float r = colour(rng), g = colour(rng), bl = colour(rng);
        rasterize_triangle_deferred(ta, r, g, bl, a);
        testing::straightforward_rasterize_triangle(tb, r, g, bl, b);
    }
    flush_deferred_light(a);
    EXPECT_EQ(first_difference(a, b), "");
}

TEST(ScanEquivalence, SpheresMatchTheStraightforwardScanBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> colour(0.0f, 1.0f), light(-150.0f, 150.0f), radius(-25.0f, 25.0f);
    for (const Settings &s : {Settings{100, false, false}, Settings{100, false, true},
                              Settings{72.5f, true, false}, Settings{-40, false, false}})
        for (int n = 0; n < 2000; ++n) {
            FocalLength = s.focal;
            if (n % 50 == 0) fill_grids(rng);
            const RasterTarget a = target_over(FrameA, DepthA, s.hires, s.overlay);
            const RasterTarget b = target_over(FrameB, DepthB, s.hires, s.overlay);
            LightPosition[0] = light(rng);
            LightPosition[1] = light(rng);
            LightPosition[2] = light(rng);
            Vector3 c = uniform_point(rng, 50, 40);
            Sphere sphere = {c.x, c.y, c.z, n % 97 == 0 ? NaN : radius(rng)};
            const float r = colour(rng), g = colour(rng), bl = colour(rng);
            rasterize_sphere(sphere, r, g, bl, a);
            testing::straightforward_rasterize_sphere(sphere, r, g, bl, b);
            ASSERT_EQ(first_difference(a, b), "") << "sphere " << c.x << " " << c.y << " " << c.z;
        }
    FocalLength = 100.0f;
}

// Everything a 3D scene leaves behind: both grids, the hi-res grids and the records it drew from.
struct SceneResult {
    std::vector<float> frame, depth, hires_frame, hires_depth;
    std::vector<Triangle> triangles;
    std::vector<Sphere> spheres;
};

SceneResult run_scene(void (*scene)(float), float t, bool straightforward) {
    testing::reset_render_state();
    platform::offline::reset();
    platform::offline::set_spectrum_all(0.3f);
    BannerScrollBase = 186;
    FocalLength = 72.5f;
    std::fill(std::begin(TriangleList), std::end(TriangleList), Triangle{});
    std::fill(std::begin(SphereList), std::end(SphereList), Sphere{});
    testing::UseStraightforwardScans = straightforward;
    scene(t);
    testing::UseStraightforwardScans = false;
    return {
        {std::begin(FrameBuffer), std::end(FrameBuffer)},   {std::begin(DepthBuffer), std::end(DepthBuffer)},
        {std::begin(HiResFrame), std::end(HiResFrame)},     {std::begin(HiResDepth), std::end(HiResDepth)},
        {std::begin(TriangleList), std::end(TriangleList)}, {std::begin(SphereList), std::end(SphereList)}};
}

template <typename T> bool same_bits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && same_bits(a.data(), b.data(), a.size() * sizeof(T));
}

// The pillar field over its ripples, as its timeline window draws them at time t.
void pillars_over_ripples(float t) {
    scene_twin_ripples(t);
    scene_pillar_field(t * 1.5f);
}

TEST(ScanEquivalence, SceneFramesMatchTheStraightforwardScans) {
    testing::for_each_lane_width([&] {
        struct Case {
            const char *name;
            void (*scene)(float);
            float t;
        };
        const Case cases[] = {
            {"cube grid", scene_cube_grid, 1.5f},
            {"rose surface", scene_rose_surface, 20.0f},
            {"rose surface", scene_rose_surface, 31.3f},
            {"banner drum", scene_banner_drum, 25.0f},
            {"computer", scene_computer, 34.0f},
            {"sphere chain", scene_sphere_chain, 31.0f},
            {"sphere cloud", scene_sphere_cloud, 24.0f},
            {"claw arm", scene_claw_arm, 42.0f},
            {"claw ring", scene_claw_ring, 52.0f},
            {"head", scene_head, 60.0f},
            {"pillar field", scene_pillar_field, 105.0f},
            {"pillar field", scene_pillar_field, 112.4f},
            {"pillars over ripples", pillars_over_ripples, 62.5f}, // most landings painted over later
            {"pillars over ripples", pillars_over_ripples, 70.0f}, // most triangles wholly hidden
            {"creature", scene_creature, 80.0f},
            {"pulse cube", scene_pulse_cube, 85.0f},
            {"pulse cube", scene_pulse_cube, 87.5f},
            {"sphere orbit", scene_sphere_orbit, 100.0f},
            {"spiked", scene_spiked, 112.0f},
            {"spiked", scene_spiked, 115.5f},
            {"lobed torus", scene_lobed_torus, 140.0f},
            {"striped torus", scene_striped_torus, 160.0f},
            {"cube lattice", scene_cube_lattice, 167.5f},
            {"spectrum stack", scene_spectrum_stack, 178.0f},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
            const SceneResult fast = run_scene(c.scene, c.t, false), plain = run_scene(c.scene, c.t, true);
            EXPECT_TRUE(same_bits(fast.frame, plain.frame));
            EXPECT_TRUE(same_bits(fast.depth, plain.depth));
            EXPECT_TRUE(same_bits(fast.hires_frame, plain.hires_frame));
            EXPECT_TRUE(same_bits(fast.hires_depth, plain.hires_depth));
            EXPECT_TRUE(same_bits(fast.triangles, plain.triangles));
            EXPECT_TRUE(same_bits(fast.spheres, plain.spheres));
            int lit = 0;
            for (float v : fast.frame) lit += v != 0.0f;
            EXPECT_GT(lit, 150); // the frame drew something to compare
        }
    });
}

} // namespace
} // namespace hovetra
