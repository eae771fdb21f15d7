// Fractal backdrop: escape-time filled set of a degree-six map, turning and breathing behind the head.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr int MAX_STEPS = 125;
constexpr float ESCAPE = 2000.0f; // |w|^2 at which a point has escaped
constexpr int LANES = 4;          // cells of a row iterated side by side

// Eight cells step together; every lane does exactly the arithmetic of a lone cell.
typedef float Lanes __attribute__((vector_size(LANES * sizeof(float))));
typedef int LaneFlags __attribute__((vector_size(LANES * sizeof(int)))); // -1 = still iterating

// Steps of w <- (w^2 + 0.284 - 0.0122i)^3 + (0.04 - s/1e6) + 0.9i until |w|^2 reaches 2000, at most 125,
// for eight starting points at once. NaN compares false and ends a lane like an escape.
void escape_steps(const float start_u[LANES], const float start_v[LANES], float s, int steps[LANES]) {
    const float drift = s / 1000000.0f;
    Lanes u, v;
    for (int l = 0; l < LANES; ++l) {
        u[l] = start_u[l];
        v[l] = start_v[l];
    }
    LaneFlags n = {}, active = n - 1;
    for (int step = 0; step < MAX_STEPS; ++step) {
        Lanes p = u * u - v * v + 0.284f;
        Lanes q = 2.0f * u * v - 0.0122f;
        Lanes u1 = p * p * p - 3.0f * p * q * q + 0.04f - drift;
        Lanes v1 = 3.0f * p * p * q - q * q * q + 0.9f;
        Lanes B = u1 * u1 + v1 * v1;
        n -= active; // active lanes count this step
        u = active ? u1 : u;
        v = active ? v1 : v;
        active &= B < ESCAPE;
        bool any = false;
        for (int l = 0; l < LANES; ++l) any |= active[l] != 0;
        if (!any) break;
    }
    for (int l = 0; l < LANES; ++l) steps[l] = n[l];
}

} // namespace

void scene_fractal_backdrop(float t) {
    float z = std::cos(t) * 10.0f + 13.0f;
    float s = z * z; // zoom divisor: a cell is 1/s wide
    float a = t / 5.0f;
    float ca = std::cos(a), sa = std::sin(a);

    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x0 = 0; x0 < SCREEN_COLUMNS; x0 += LANES) {
            float u[LANES], v[LANES];
            int steps[LANES];
            for (int l = 0; l < LANES; ++l) {
                float px = (x0 + l - 40) / s, py = (y - 25) / s;
                u[l] = ca * px + sa * py;
                v[l] = ca * py - sa * px;
            }
            escape_steps(u, v, s, steps);
            for (int l = 0; l < LANES; ++l) {
                float f = steps[l] / static_cast<float>(MAX_STEPS);
                float g = (1.0f - f) * 0.5f;
                fill_background_cell(x0 + l, y, g, g, f);
            }
        }
}

} // namespace hovetra
