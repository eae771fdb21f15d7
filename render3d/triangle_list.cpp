// The global triangle and sphere stores every 3D scene draws from, and the unit cube.
#include "render3d/render3d.h"

namespace hovetra {

Triangle TriangleList[TRIANGLE_CAPACITY];
int32_t TriangleCount = 0;
Sphere SphereList[SPHERE_CAPACITY];

void add_triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2) {
    if (TriangleCount < 0 || TriangleCount >= TRIANGLE_CAPACITY) return; // full: refuse, never write past
    TriangleList[TriangleCount] = {{{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}}};
    ++TriangleCount;
}

namespace {

// Corners at +-1, two triangles per face; the windings are not consistent, which the squared shade hides.
const Triangle UNIT_CUBE[12] = {
    {{{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}}},     {{{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}}},    // z = +1
    {{{1, 1, -1}, {1, -1, -1}, {-1, 1, -1}}},  {{{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}}}, // z = -1
    {{{1, 1, 1}, {1, -1, -1}, {1, 1, -1}}},    {{{1, 1, 1}, {1, -1, -1}, {1, -1, 1}}},     // x = +1
    {{{-1, 1, 1}, {-1, -1, -1}, {-1, 1, -1}}}, {{{-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}}},  // x = -1
    {{{1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}},    {{{1, 1, 1}, {-1, 1, -1}, {-1, 1, 1}}},     // y = +1
    {{{1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}}, {{{1, -1, 1}, {-1, -1, -1}, {-1, -1, 1}}},  // y = -1
};

} // namespace

void load_unit_cube() {
    for (int i = 0; i < 12; ++i) TriangleList[1 + i] = UNIT_CUBE[i];
}

} // namespace hovetra
