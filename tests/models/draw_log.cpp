// Recording wrappers around the renderer's draw calls (linked with --wrap) and the scene test reset.
#include "draw_log.h"
#include "tests/real_draws.h"

#include <algorithm>
#include <iterator>

#include "platform/offline/offline.h"
#include "textmode/textmode.h"

namespace hovetra::test {

DrawCall DrawLog[DRAW_LOG_CAPACITY];
int DrawCount = 0;

// Only rewinds the count. Old entries stay in DrawLog until record overwrites them.
void reset_draw_log() {
    DrawCount = 0;
}

// Scans only the stored entries, because DrawCount keeps growing past the capacity. After 2005
// calls, only the first 2000 are checked.
int count_draws(Draw kind) {
    return static_cast<int>(std::count_if(DrawLog, DrawLog + std::min(DrawCount, DRAW_LOG_CAPACITY),
                                          [kind](const DrawCall &c) { return c.kind == kind; }));
}

// Clears the grids and restores the settings before rewinding the log, so each test starts from an
// empty log and the start-up values.
void reset_scene_state() {
    std::fill(std::begin(FrameBuffer), std::end(FrameBuffer), 0.0f);
    std::fill(std::begin(DepthBuffer), std::end(DepthBuffer), EMPTY_DEPTH);
    std::fill(std::begin(HiResFrame), std::end(HiResFrame), 0.0f);
    std::fill(std::begin(HiResDepth), std::end(HiResDepth), EMPTY_DEPTH);
    OverlayFlag = 0;
    FocalLength = 100.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 70.0f;
    platform::offline::reset();
    reset_draw_log();
}

namespace {

// Stores a call only while there is room but always increments, so a DrawCount above
// DRAW_LOG_CAPACITY shows that calls were dropped.
void record(Draw kind, const Triangle &tri, const Sphere &ball, float r, float g, float b) {
    if (DrawCount < DRAW_LOG_CAPACITY) DrawLog[DrawCount] = DrawCall{kind, tri, ball, r, g, b};
    ++DrawCount;
}

} // namespace
} // namespace hovetra::test

using hovetra::SphereList;
using hovetra::TriangleList;
using hovetra::test::Draw;
using hovetra::test::record;

extern "C" {

// The slot is logged before the real call runs, so the entry keeps the triangle as the scene wrote
// it. The entry's sphere is left value-initialised.
void __wrap__ZN7hovetra13draw_triangleEifff(int32_t index, float r, float g, float b) {
    record(Draw::Triangle, TriangleList[index], {}, r, g, b);
    __real__ZN7hovetra13draw_triangleEifff(index, r, g, b);
}

// Same order as the triangle wrapper: the sphere record is copied before the real draw, and the
// entry's triangle is left empty.
void __wrap__ZN7hovetra11draw_sphereEifff(int32_t index, float r, float g, float b) {
    record(Draw::Sphere, {}, SphereList[index], r, g, b);
    __real__ZN7hovetra11draw_sphereEifff(index, r, g, b);
}

void __wrap__ZN7hovetra19draw_triangle_hiresEifff(int32_t index, float r, float g, float b) {
    record(Draw::TriangleHiRes, TriangleList[index], {}, r, g, b);
    __real__ZN7hovetra19draw_triangle_hiresEifff(index, r, g, b);
}

void __wrap__ZN7hovetra17draw_sphere_hiresEifff(int32_t index, float r, float g, float b) {
    record(Draw::SphereHiRes, {}, SphereList[index], r, g, b);
    __real__ZN7hovetra17draw_sphere_hiresEifff(index, r, g, b);
}

} // extern "C"
