// Recording wrappers around the renderer's draw calls (linked with --wrap), and small test helpers.
#include "draw_log.h"
#include "tests/real_draws.h"

#include <algorithm>

#include "platform/offline/offline.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra::test {

// Only the first DRAW_LOG_CAPACITY calls are stored here, but the counters keep counting past it,
// so a test may read DrawLog[i] only while i stays below both DrawCount and the capacity.
DrawCall DrawLog[DRAW_LOG_CAPACITY];
int DrawCount = 0;
int TriangleDraws = 0;
int SphereDraws = 0;
bool ForwardDraws = true;

// Zeroes the counters but leaves old DrawCall records in place until new calls overwrite them, and
// turns forwarding to the renderer back on.
void reset_draw_log() {
    DrawCount = TriangleDraws = SphereDraws = 0;
    ForwardDraws = true;
}

// Each test starts here, so a FocalLength or light one scene sets cannot carry into the next; the
// offline platform and the draw log are reset too.
void reset_frame_state() {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float *c = FrameBuffer + frame_index(x, y);
            c[0] = c[1] = c[2] = 0.0f;
            DepthBuffer[depth_index(x, y)] = EMPTY_DEPTH;
        }
    OverlayFlag = 0;
    FocalLength = 100.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 70.0f;
    BannerScrollBase = 0;
    platform::offline::reset();
    reset_draw_log();
}

Cell cell_at(int x, int y) {
    const float *c = FrameBuffer + frame_index(x, y);
    return {c[0], c[1], c[2], DepthBuffer[depth_index(x, y)]};
}

// Swaps rows and columns of the row-major 3x3 matrix; for a rotation matrix this gives its
// inverse.
Matrix3 transpose(const Matrix3 &m) {
    return {{m.m[0], m.m[3], m.m[6], m.m[1], m.m[4], m.m[7], m.m[2], m.m[5], m.m[8]}};
}

Bounds logged_bounds(int first, int count, const Matrix3 &m) {
    // The bounds start inverted (lo huge, hi tiny) so that the first vertex sets both; with count
    // zero they come back inverted.
    Bounds b = {{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int i = first; i < first + count; ++i)
        for (const Vector3 &v : DrawLog[i].tri.v) {
            Vector3 p = transform_point(m, v);
            b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
            b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
        }
    return b;
}

} // namespace hovetra::test

using hovetra::test::DrawCall;
using hovetra::test::DrawCount;
using hovetra::test::DrawLog;

extern "C" {

// Copies TriangleList[index] as the scene filled it, before the renderer runs, then forwards the
// call unless ForwardDraws is false.
void __wrap__ZN7hovetra13draw_triangleEifff(int32_t index, float r, float g, float b) {
    if (DrawCount < hovetra::test::DRAW_LOG_CAPACITY)
        DrawLog[DrawCount] = DrawCall{false, hovetra::TriangleList[index], {}, r, g, b};
    ++DrawCount;
    ++hovetra::test::TriangleDraws;
    if (hovetra::test::ForwardDraws) __real__ZN7hovetra13draw_triangleEifff(index, r, g, b);
}

// Logged as draw_triangle logs the slot it is about to draw.
void __wrap__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(
    int32_t index, const hovetra::ProjectedVertex &v0, const hovetra::ProjectedVertex &v1,
    const hovetra::ProjectedVertex &v2, float r, float g, float b) {
    if (DrawCount < hovetra::test::DRAW_LOG_CAPACITY)
        DrawLog[DrawCount] = DrawCall{false, hovetra::Triangle{{v0.v, v1.v, v2.v}}, {}, r, g, b};
    ++DrawCount;
    ++hovetra::test::TriangleDraws;
    if (hovetra::test::ForwardDraws)
        __real__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(index, v0, v1, v2, r, g,
                                                                                      b);
}

// Each triangle of the list logged as draw_projected_triangle logs it; the list passed on whole.
void __wrap__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(const hovetra::ProjectedDraw *draws,
                                                                         int count) {
    // Every entry of the list is stored and counted on its own, so TriangleDraws counts triangles
    // rather than calls.
    for (int k = 0; k < count; ++k) {
        const hovetra::ProjectedDraw &d = draws[k];
        if (DrawCount < hovetra::test::DRAW_LOG_CAPACITY)
            DrawLog[DrawCount] =
                DrawCall{false, hovetra::Triangle{{d.v[0]->v, d.v[1]->v, d.v[2]->v}}, {}, d.r, d.g, d.b};
        ++DrawCount;
        ++hovetra::test::TriangleDraws;
    }
    if (hovetra::test::ForwardDraws)
        __real__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(draws, count);
}

// Every cube is drawn and logged, also one the renderer could leave out as hidden.
bool __wrap__ZN7hovetra26projected_triangles_hiddenEPKNS_15ProjectedVertexEiPA3_Khi(
    const hovetra::ProjectedVertex *, int, const uint8_t (*)[3], int) {
    // Answering false means no group is ever skipped as hidden, so every cube reaches the logging
    // wrappers and the call indices the tests compute stay fixed.
    return false;
}

// Sphere calls fill ball and leave tri empty; they still advance DrawCount, which shifts the log
// index of any later triangle.
void __wrap__ZN7hovetra11draw_sphereEifff(int32_t index, float r, float g, float b) {
    if (DrawCount < hovetra::test::DRAW_LOG_CAPACITY)
        DrawLog[DrawCount] = DrawCall{true, {}, hovetra::SphereList[index], r, g, b};
    ++DrawCount;
    ++hovetra::test::SphereDraws;
    if (hovetra::test::ForwardDraws) __real__ZN7hovetra11draw_sphereEifff(index, r, g, b);
}

} // extern "C"
