// The triangle and sphere rasterizers as plain scans of the whole box, light worked before the depth
// test: the oracle the renderer's faster scans must match bit for bit.
#pragma once
#include "render3d/render3d.h"
#include "textmode/textmode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hovetra::testing {

namespace straightforward {

// Plain Euclidean length, with no guard: a NaN or infinite component gives a NaN or infinite
// length.
inline float length_of(Vector3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float dot_of(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 cross_of(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector is divided by 0.0001 instead of 0, so it comes back as (0, 0, 0) rather
// than NaN. A NaN component still passes through.
inline Vector3 normalized(Vector3 v) {
    float length = length_of(v);
    if (length == 0.0f) length = 0.0001f;
    return {v.x / length, v.y / length, v.z / length};
}

// Turns a projected coordinate into a cell bound in 0..limit. The negated test sends NaN, zero and
// negatives to 0, values at or above limit (including +inf) give limit, and the rest truncate:
// 33.7 gives 33 and -5 gives 0.
inline int clamp_bound(double v, int limit) {
    if (!(v > 0.0)) return 0;
    if (v >= limit) return limit;
    return static_cast<int>(v);
}

// Rows count upward from j = 0, but storage runs the other way: last_row - j puts row last_row at
// offset 0 of column i's run of target.rows cells.
inline void plot_cell(const RasterTarget &target, int i, int j, float z, float r, float g, float b,
                      float shade) {
    const int cell = i * target.rows + (target.last_row - j);
    float &depth = target.depth[cell];
    // Ties pass the test, so a later surface at equal depth overwrites an earlier one. The z != z
    // check keeps a NaN depth from ever being stored.
    if (z < depth || z != z) return;
    depth = z;
    float *colour = target.frame + cell * 3;
    if (!target.overlay) {
        colour[0] = r * shade;
        colour[1] = g * shade;
        colour[2] = b * shade;
        return;
    }
    // An all-black cell takes the full shaded colour (m = 1); any other cell keeps 70 % of what it
    // had and adds 30 % of the new colour. For example, old (0, 0, 1) under unshaded red gives
    // (0.3, 0, 0.7).
    const float m = (colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f) ? 1.0f : 0.3f;
    colour[0] = colour[0] * (1.0f - m) + r * shade * m;
    colour[1] = colour[1] * (1.0f - m) + g * shade * m;
    colour[2] = colour[2] * (1.0f - m) + b * shade * m;
}

} // namespace straightforward

// The triangle is taken by non-const reference because the nudge below is written back into the
// caller's record. The normal is worked from the nudged vertices.
inline void straightforward_rasterize_triangle(Triangle &t, float r, float g, float b,
                                               const RasterTarget &target) {
    using namespace straightforward;
    for (Vector3 &v : t.v) {
        // y and z are each compared with x, which never changes, so a vertex (2, 2, 2) gets both
        // nudges. The sum is done in double and then rounded, so -10 becomes -9.999f.
        if (v.x == v.y) v.y = static_cast<float>(v.y + 0.001);
        if (v.x == v.z) v.z = static_cast<float>(v.z + 0.002);
    }
    const Vector3 V0 = t.v[0], V1 = t.v[1], V2 = t.v[2];
    const Vector3 N = normalized(cross_of({V1.x - V0.x, V1.y - V0.y, V1.z - V0.z}, //
                                          {V2.x - V0.x, V2.y - V0.y, V2.z - V0.z}));
    const double F = FocalLength;
    // The perspective scale is 1 at z = 0, 0 at z = -F (every vertex collapses onto the centre),
    // and negative below -F, which mirrors the triangle through the centre.
    const double s0 = (V0.z + F) / F, s1 = (V1.z + F) / F, s2 = (V2.z + F) / F;
    double X0 = V0.x * s0;
    const double Y0 = V0.y * s0, X1 = V1.x * s1, Y1 = V1.y * s1, X2 = V2.x * s2, Y2 = V2.y * s2;
    // X0 is the divisor for w0d, so it is kept from 0. This matters when vertex 0 projects onto
    // the centre column.
    if (X0 == 0.0) X0 = 0.0001;
    // D1 and D2 are cross products of projected vertices, and Den is the denominator for w2. All
    // three are in double so that nearly cancelling terms keep their precision, and each zero is
    // replaced by 0.0001 before dividing.
    double D1 = X0 * Y1 - X1 * Y0;
    const double D2 = X2 * Y0 - Y2 * X0;
    double Den = (X0 - X2) * D1 + (X0 - X1) * D2;
    if (Den == 0.0) Den = 0.0001;
    if (D1 == 0.0) D1 = 0.0001;
    const double cx = target.centre_x, cy = target.centre_y;
    // The scan box is the projected bounding box, shifted to screen cells and clamped. A triangle
    // wholly off one side clamps to a single edge column or row, where the weight tests reject it.
    const int colLo = clamp_bound(std::min(std::min(X0, X1), X2) + cx, target.last_column);
    const int colHi = clamp_bound(std::max(std::max(X0, X1), X2) + cx, target.last_column);
    const int rowLo = clamp_bound(std::min(std::min(Y0, Y1), Y2) + cy, target.last_row);
    const int rowHi = clamp_bound(std::max(std::max(Y0, Y1), Y2) + cy, target.last_row);
    for (int i = colLo; i <= colHi; ++i) {
        const double px = i - target.centre_x;
        for (int j = rowLo; j <= rowHi; ++j) {
            const double py = j - target.centre_y;
            const double q = py * X0 - Y0 * px;
            // The weights are percentages: w2 first, w1 from w2, w0 from both. A cell is skipped
            // once any weight leaves 0..100, and a NaN weight fails the comparison and is skipped
            // too.
            const double w2d = ((X1 - X0) * q + (X0 - px) * D1) * 100.0 / Den;
            if (!(w2d >= 0.0 && w2d <= 100.0)) continue;
            const double w1d = (D2 * w2d + 100.0 * q) / D1;
            if (!(w1d >= 0.0 && w1d <= 100.0)) continue;
            const double w0d = (100.0 * px - X1 * w1d - X2 * w2d) / X0;
            if (!(w0d >= 0.0 && w0d <= 100.0)) continue;
            const float w0 = static_cast<float>(w0d), w1 = static_cast<float>(w1d),
                        w2 = static_cast<float>(w2d);
            // Depth is the weighted model z, not the projected one, and P is the model-space point
            // that the light is aimed from.
            const float z = (w2 * V2.z + w1 * V1.z + w0 * V0.z) / 100.0f;
            const Vector3 P = {(w0 * V0.x + w1 * V1.x + w2 * V2.x) / 100.0f,
                               (w0 * V0.y + w1 * V1.y + w2 * V2.y) / 100.0f,
                               (w0 * V0.z + w1 * V1.z + w2 * V2.z) / 100.0f};
            const Vector3 Lu =
                normalized({LightPosition[0] - P.x, LightPosition[1] - P.y, LightPosition[2] - P.z});
            // The shade is the squared cosine, so flipping the normal by reversing the winding
            // gives the same shade.
            const float c = dot_of(Lu, N);
            plot_cell(target, i, j, z, r, g, b, c * c);
        }
    }
}

// R goes negative for a negative radius or when the scale is negative behind the eye, so the box
// ends are put in order before clamping and the disc is drawn with |R|.
inline void straightforward_rasterize_sphere(const Sphere &s, float r, float g, float b,
                                             const RasterTarget &target) {
    using namespace straightforward;
    const float F = FocalLength;
    const float scale = (s.z + F) / F;
    const float R = s.radius * scale, X = s.x * scale, Y = s.y * scale;
    const float cx = static_cast<float>(target.centre_x), cy = static_cast<float>(target.centre_y);
    float A = X - R + cx, B = X + R + cx;
    if (B <= A) std::swap(A, B);
    float C = Y - R + cy, D = Y + R + cy;
    if (D <= C) std::swap(C, D);
    const int colLo = clamp_bound(A, target.last_column), colHi = clamp_bound(B, target.last_column);
    const int rowLo = clamp_bound(C, target.last_row), rowHi = clamp_bound(D, target.last_row);
    for (int i = colLo; i <= colHi; ++i) {
        const float px = static_cast<float>(i - target.centre_x);
        const float dx = px - X;
        // t is the squared half-height of the disc in this column. Columns outside it, or NaN, are
        // skipped; h * h then recomputes t for the row test.
        const float t = R * R - dx * dx;
        if (!(t >= 0.0f)) continue;
        const float h = std::sqrt(t);
        for (int j = rowLo; j <= rowHi; ++j) {
            const float py = static_cast<float>(j - target.centre_y);
            const float dy = py - Y;
            const float u = h * h - dy * dy;
            // u = 0 on the rim still passes, so rim cells are drawn with dz = 0.
            if (!(u >= 0.0f)) continue;
            const float dz = std::sqrt(u);
            const Vector3 N = normalized({dx, dy, dz});
            // The surface bulges toward the viewer: the centre of a radius-10 sphere at z 0 gets
            // depth 10.
            const float zs = s.z + dz;
            // The light vector starts from the projected cell (px, py) and depth zs, not from a
            // model-space point.
            const Vector3 Lu =
                normalized({LightPosition[0] - px, LightPosition[1] - py, LightPosition[2] - zs});
            const float c = dot_of(Lu, N);
            plot_cell(target, i, j, zs, r, g, b, c * c);
        }
    }
}

} // namespace hovetra::testing
