// Flat-shaded triangle rasterizer with depth test and squared point-light shade.
#include "render3d/render3d.h"
#include "textmode/textmode.h"

#include <algorithm>

namespace hovetra {

int clamp_bound(double v, int limit) {
    if (!(v > 0.0)) return 0; // also NaN, so no conversion can overflow
    if (v >= limit) return limit;
    return static_cast<int>(v);
}

void rasterize_triangle(Triangle &t, float r, float g, float b, const RasterTarget &target) {
    // Nudge equal coordinates of each vertex; the record keeps the nudge.
    for (Vector3 &v : t.v) {
        if (v.x == v.y) v.y = static_cast<float>(v.y + 0.001);
        if (v.x == v.z) v.z = static_cast<float>(v.z + 0.002);
    }
    const Vector3 V0 = t.v[0], V1 = t.v[1], V2 = t.v[2];
    const Vector3 N = normalize3(cross3({V1.x - V0.x, V1.y - V0.y, V1.z - V0.z}, //
                                        {V2.x - V0.x, V2.y - V0.y, V2.z - V0.z}));

    // Perspective: z = F doubles the size, z = -F shrinks to the centre, no clipping. The projection
    // and the weights are worked in double: in single precision an edge that points almost at the
    // screen centre makes D1 cancel out, and the triangle comes out speckled with missed cells.
    const double F = FocalLength;
    const double s0 = (V0.z + F) / F, s1 = (V1.z + F) / F, s2 = (V2.z + F) / F;
    double X0 = V0.x * s0;
    const double Y0 = V0.y * s0, X1 = V1.x * s1, Y1 = V1.y * s1, X2 = V2.x * s2, Y2 = V2.y * s2;
    if (X0 == 0.0) X0 = 0.0001; // w0 divides by X0

    double D1 = X0 * Y1 - X1 * Y0;
    const double D2 = X2 * Y0 - Y2 * X0;
    double Den = (X0 - X2) * D1 + (X0 - X1) * D2;
    if (Den == 0.0) Den = 0.0001;
    if (D1 == 0.0) D1 = 0.0001; // after Den, which uses the unguarded D1

    const double cx = target.centre_x, cy = target.centre_y;
    const int colLo = clamp_bound(std::min(std::min(X0, X1), X2) + cx, target.last_column);
    const int colHi = clamp_bound(std::max(std::max(X0, X1), X2) + cx, target.last_column);
    const int rowLo = clamp_bound(std::min(std::min(Y0, Y1), Y2) + cy, target.last_row);
    const int rowHi = clamp_bound(std::max(std::max(Y0, Y1), Y2) + cy, target.last_row);

    for (int i = colLo; i <= colHi; ++i) {
        const double px = i - target.centre_x;
        for (int j = rowLo; j <= rowHi; ++j) {
            const double py = j - target.centre_y;
            // Barycentric weights scaled to sum to 100; bounds inclusive so edges and vertices draw.
            const double q = py * X0 - Y0 * px;
            const double w2d = ((X1 - X0) * q + (X0 - px) * D1) * 100.0 / Den;
            if (!(w2d >= 0.0 && w2d <= 100.0)) continue;
            const double w1d = (D2 * w2d + 100.0 * q) / D1;
            if (!(w1d >= 0.0 && w1d <= 100.0)) continue;
            const double w0d = (100.0 * px - X1 * w1d - X2 * w2d) / X0;
            if (!(w0d >= 0.0 && w0d <= 100.0)) continue;
            const float w0 = static_cast<float>(w0d), w1 = static_cast<float>(w1d), w2 = static_cast<float>(w2d);

            const float z = (w2 * V2.z + w1 * V1.z + w0 * V0.z) / 100.0f; // screen-space, unperspective
            const Vector3 P = {(w0 * V0.x + w1 * V1.x + w2 * V2.x) / 100.0f,
                               (w0 * V0.y + w1 * V1.y + w2 * V2.y) / 100.0f,
                               (w0 * V0.z + w1 * V1.z + w2 * V2.z) / 100.0f};
            const Vector3 Lu =
                normalize3({LightPosition[0] - P.x, LightPosition[1] - P.y, LightPosition[2] - P.z});
            const float c = dot3(Lu, N);
            plot_cell(target, i, j, z, r, g, b, c * c); // squared: both sides of a face lit alike
        }
    }
}

void draw_triangle(int32_t index, float r, float g, float b) {
    if (index < 0 || index >= TRIANGLE_CAPACITY) return;
    const RasterTarget screen = {FrameBuffer, DepthBuffer, GRID_ROWS, 40, 25, 80, 50, OverlayFlag != 0};
    rasterize_triangle(TriangleList[index], r, g, b, screen);
}

} // namespace hovetra
