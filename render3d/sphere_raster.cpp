// Sphere renderer: the projected disc scanned cell by cell with the bulge of a hemisphere.
#include "render3d/render3d.h"
#include "textmode/textmode.h"

#include <cmath>
#include <utility>

namespace hovetra {

void rasterize_sphere(const Sphere &s, float r, float g, float b, const RasterTarget &target) {
    const float F = FocalLength;
    const float scale = (s.z + F) / F;
    const float R = s.radius * scale, X = s.x * scale, Y = s.y * scale;

    // A negative radius or a sphere behind the eye gives a reversed range.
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
        const float t = R * R - dx * dx;
        if (!(t >= 0.0f)) continue; // outside the disc, or not a number
        const float h = std::sqrt(t);
        for (int j = rowLo; j <= rowHi; ++j) {
            const float py = static_cast<float>(j - target.centre_y);
            const float dy = py - Y;
            const float u = h * h - dy * dy;
            if (!(u >= 0.0f)) continue;
            const float dz = std::sqrt(u); // height of the hemisphere above the disc
            const float zs = s.z + dz;
            const int cell = raster_cell(target, i, j);
            if (!take_depth(target, cell, zs)) continue; // hidden cells need no light
            const Vector3 N = normalize3({dx, dy, dz});
            const Vector3 Lu =
                normalize3({LightPosition[0] - px, LightPosition[1] - py, LightPosition[2] - zs});
            const float c = dot3(Lu, N);
            paint_shaded(target, cell, r, g, b, c * c);
        }
    }
}

void draw_sphere(int32_t index, float r, float g, float b) {
    if (index < 0 || index >= SPHERE_CAPACITY) return;
    const RasterTarget screen = {FrameBuffer, DepthBuffer, GRID_ROWS, 40, 25, 80, 50, OverlayFlag != 0};
    rasterize_sphere(SphereList[index], r, g, b, screen);
}

} // namespace hovetra
