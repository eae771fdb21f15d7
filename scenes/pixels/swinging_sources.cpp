// Swinging sources: two circular waves whose sources swing through the centre; blue is their product.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr float PI = 3.14159274f;
constexpr float TINY = 0.0001f; // stands in for an offset that is exactly 0

float nonzero(float v) {
    return v == 0.0f ? TINY : v;
}

// 0 at or below 0, 1 at or above 1; NaN passes through.
float clamp_unit(float v) {
    if (v <= 0.0f) return 0.0f;
    if (v >= 1.0f) return 1.0f;
    return v;
}

} // namespace

void scene_swinging_sources(float t) {
    float omega = 5.0f * t;
    float R = 30.0f * std::cos(omega); // swing, -30..30
    float s1x = R * std::cos(omega), s1y = R * std::sin(omega);
    float s2x = R * std::cos(omega + PI), s2y = R * std::sin(omega + PI);
    float travel = 4.0f * t;

    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float dx = nonzero(static_cast<float>(x - 40));
            float dy = nonzero(static_cast<float>(y - 25));
            float x1 = s1x + dx, y1 = s1y + dy;
            float x2 = s2x + dx, y2 = s2y + dy;
            float r1 = std::sqrt(x1 * x1 + y1 * y1);
            float r2 = std::sqrt(x2 * x2 + y2 * y2);
            float phi1 = r1 * 0.5f + travel, phi2 = r2 * 0.5f + travel;
            float c1 = std::cos(phi1), c2 = std::cos(phi2);
            float blue = c1 * c2;
            float g1 = c2 * std::sin(phi1) / (2.0f * r1);
            float g2 = c1 * std::sin(phi2) / (2.0f * r2);
            float red = -x1 * g2 - x2 * g1; // each offset pairs with the other source's slope
            float green = -y1 * g2 - y2 * g1;
            float *cell = FrameBuffer + frame_index(x, y);
            cell[0] = clamp_unit(red);
            cell[1] = clamp_unit(green);
            cell[2] = clamp_unit(blue);
        }
}

} // namespace hovetra
