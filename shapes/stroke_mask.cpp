// Soft strokes drawn into CoverageMask by maximum, and the mask composited in one colour.
#include "shapes/shapes.h"
#include "textmode/textmode.h"

#include <algorithm>
#include <cmath>

namespace hovetra {

namespace {

// A bounding-box coordinate truncated and clamped to 0..limit; NaN and -inf give 0, +inf gives limit.
int clamp_box(float v, int limit) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int>(v);
}

// A scan bound widened by the margin, truncated: below 1 becomes 0, from limit on it is limit.
int clamp_scan(float v, int limit) {
    if (!(v >= 1.0f)) return 0; // also NaN from a width that is not a number
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int>(v);
}

} // namespace

void draw_shape_line(float x1, float y1, float x2, float y2) {
    const float S = ShapeScale, W = ShapeLineWidth;
    const float X1 = static_cast<float>(static_cast<double>(x1) * S + ShapeOriginX);
    const float Y1 = static_cast<float>(static_cast<double>(y1) * S + ShapeOriginY);
    const float X2 = static_cast<float>(static_cast<double>(x2) * S + ShapeOriginX);
    const float Y2 = static_cast<float>(static_cast<double>(y2) * S + ShapeOriginY);

    // y = m x + k; a vertical stroke is a very steep line rather than a branch of its own.
    const float m = (X1 != X2) ? (Y1 - Y2) / (X1 - X2) : 1000000.0f;
    const float k = static_cast<float>(Y1 - static_cast<double>(m) * X1);

    const float xmin = (X2 <= X1) ? X2 : X1, xmax = (X2 <= X1) ? X1 : X2;
    const float ymin = (Y2 <= Y1) ? Y2 : Y1, ymax = (Y2 <= Y1) ? Y1 : Y2;

    const float M = W + W; // coverage is 1/65 at twice the width: the scan stops there
    const int firstColumn = clamp_scan(static_cast<float>(clamp_box(xmin, 80)) - M, 80);
    const int lastColumn = clamp_scan(static_cast<float>(clamp_box(xmax, 80)) + M, 80);
    const int firstRow = clamp_scan(static_cast<float>(clamp_box(ymin, 50)) - M, 50);
    const int lastRow = clamp_scan(static_cast<float>(clamp_box(ymax, 50)) + M, 50);

    const double md = m, kd = k;
    for (int x = firstColumn; x <= lastColumn; ++x) {
        for (int y = firstRow; y <= lastRow; ++y) {
            // Foot of the perpendicular in double: with m = 1e6 a float foot point smears vertical strokes.
            double qx = (x - (kd - y) * md) / (md * md + 1.0);
            double qy = md * qx + kd;
            qx = std::max(std::min(qx, static_cast<double>(xmax)), static_cast<double>(xmin));
            qy = std::max(std::min(qy, static_cast<double>(ymax)), static_cast<double>(ymin));
            const float d = static_cast<float>(std::sqrt((x - qx) * (x - qx) + (y - qy) * (y - qy)));
            const float u = d / W;
            const float coverage = 1.0f / (u * u * u * u * u * u + 1.0f);
            float &mask = CoverageMask[depth_index(x, y)];
            if (coverage >= mask) mask = coverage; // maximum: crossing strokes do not add up
        }
    }
}

void composite_shape_mask(float r, float g, float b) {
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float &mask = CoverageMask[depth_index(x, y)];
            const float a = mask;
            mask = 0.0f;
            float *cell = FrameBuffer + frame_index(x, y);
            cell[0] = cell[0] * (1.0f - a) + a * r;
            cell[1] = cell[1] * (1.0f - a) + a * g;
            cell[2] = cell[2] * (1.0f - a) + a * b;
        }
    }
}

} // namespace hovetra
