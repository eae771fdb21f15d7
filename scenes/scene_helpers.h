// Arithmetic shared by the 3D scenes: the float pi, sines and cosines stored as floats, placed points.
#pragma once
#include <cmath>
#include <cstdint>

#include "render3d/render3d.h"

namespace hovetra {

constexpr float PI = 3.14159274f; // pi as the scenes store it

// Sine and cosine of a single-precision angle, evaluated in double and stored as float.
inline float fsin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
inline float fcos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}

// M times the column vector p, row by row, in the order transform_triangle uses.
inline Vector3 transform_point(const Matrix3 &m, Vector3 p) {
    return {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z, m.m[3] * p.x + m.m[4] * p.y + m.m[5] * p.z,
            m.m[6] * p.x + m.m[7] * p.y + m.m[8] * p.z};
}

inline Vector3 add3(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Copies TriangleList slot `slot` into the work slot 0 with every vertex v moved to place(v), then draws
// slot 0. The box scenes draw every cube (and claw arm) triangle this way.
template <typename Place> void draw_placed(int32_t slot, Place place, float r, float g, float b) {
    for (int k = 0; k < 3; ++k) TriangleList[0].v[k] = place(TriangleList[slot].v[k]);
    draw_triangle(0, r, g, b);
}

// The eight corners of the unit cube, each coordinate -1 or +1 (bit 0 of the index x, bit 1 y, bit 2 z),
// moved to place(v).
template <typename Place> void place_cube_corners(Place place, Vector3 corners[8]) {
    for (int c = 0; c < 8; ++c)
        corners[c] = place({c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f});
}

// The corner number (as place_cube_corners numbers them) of each vertex of the slots 1..12 that
// load_unit_cube filled; index [slot][vertex], row 0 unused.
struct CubeCornerNumbers {
    uint8_t of[13][3];
};

// Reads the numbers from the slots; a scene that draws many cubes numbers them once per frame.
inline CubeCornerNumbers number_cube_corners() {
    CubeCornerNumbers numbers = {};
    for (int slot = 1; slot <= 12; ++slot)
        for (int k = 0; k < 3; ++k) {
            const Vector3 &v = TriangleList[slot].v[k];
            numbers.of[slot][k] = static_cast<uint8_t>((v.x > 0.0f) | (v.y > 0.0f) << 1 | (v.z > 0.0f) << 2);
        }
    return numbers;
}

// Each corner projected once: its twelve triangles then share the projections.
inline void project_corners(const Vector3 corners[8], ProjectedVertex projected[8]) {
    project_vertices(corners, 8, projected);
}

// draw_placed for a slot that load_unit_cube filled, with its vertices taken from corners placed and
// projected once per cube: the same points, without placing or projecting a corner again for every
// triangle that meets there.
inline void draw_projected_corners(int32_t slot, const CubeCornerNumbers &numbers,
                                   const ProjectedVertex corners[8], float r, float g, float b) {
    const uint8_t *of = numbers.of[slot];
    draw_projected_triangle(0, corners[of[0]], corners[of[1]], corners[of[2]], r, g, b);
}

// draw_projected_corners of slot as an entry of a list for draw_projected_triangles.
inline ProjectedDraw projected_corners_draw(int32_t slot, const CubeCornerNumbers &numbers,
                                            const ProjectedVertex corners[8], float r, float g, float b) {
    const uint8_t *of = numbers.of[slot];
    return {{&corners[of[0]], &corners[of[1]], &corners[of[2]]}, r, g, b, 0};
}

// Whether no triangle of the cube could land now or later in the frame: it may be left out.
inline bool cube_hidden(const CubeCornerNumbers &numbers, const ProjectedVertex corners[8]) {
    return projected_triangles_hidden(corners, 8, numbers.of + 1, 12);
}

// What drawing the cube leaves in the work slot, for a cube left out.
inline void record_cube(const CubeCornerNumbers &numbers, const ProjectedVertex corners[8]) {
    const uint8_t *of = numbers.of[12];
    record_projected_triangle(0, corners[of[0]], corners[of[1]], corners[of[2]]);
}

// The whole cube of corners placed once, slot by slot in one colour; one test leaves out a cube that is
// hidden or off the screen.
inline void draw_placed_cube(const CubeCornerNumbers &numbers, const Vector3 corners[8], float r, float g,
                             float b) {
    ProjectedVertex projected[8];
    project_corners(corners, projected);
    if (cube_hidden(numbers, projected)) return record_cube(numbers, projected);
    ProjectedDraw faces[12];
    for (int j = 1; j <= 12; ++j) faces[j - 1] = projected_corners_draw(j, numbers, projected, r, g, b);
    draw_projected_triangles(faces, 12);
}

} // namespace hovetra
