// Fractal backdrop: escape-time filled set of a degree-six map, turning and breathing behind the head.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr int MAX_STEPS = 125;
constexpr float ESCAPE = 2000.0f;      // |w|^2 at which a point has escaped
constexpr int LANES = 4;               // cells in one vector
constexpr int VECTORS = 4;             // vectors stepped together
constexpr int GROUP = VECTORS * LANES; // cells of a row iterated side by side

// Every lane does exactly the arithmetic of a lone cell.
typedef float Lanes __attribute__((vector_size(LANES * sizeof(float))));
typedef int LaneFlags __attribute__((vector_size(LANES * sizeof(int)))); // -1 = still iterating

// Whether any lane is set: the upper half folded onto the lower, then two lanes read.
bool any_lane(LaneFlags flags) {
    static_assert(LANES == 4, "two folds of four lanes");
    LaneFlags folded = flags | __builtin_shufflevector(flags, flags, 2, 3, 0, 1);
    return (folded[0] | folded[1]) != 0;
}

// Four points w = u + vi on their way, with their step counts; a lane that stopped keeps its w and count.
struct Orbits {
    Lanes u, v;
    LaneFlags n, active;
};

// One step of w <- (w^2 + 0.284 - 0.0122i)^3 + (0.04 - s/1e6) + 0.9i for the lanes still active; a lane
// stops once |w|^2 reaches 2000. NaN compares false and stops a lane like an escape.
void escape_step(Orbits &o, float drift) {
    const Lanes u = o.u, v = o.v;
    Lanes p = u * u - v * v + 0.284f;
    Lanes q = 2.0f * u * v - 0.0122f;
    Lanes u1 = p * p * p - 3.0f * p * q * q + 0.04f - drift;
    Lanes v1 = 3.0f * p * p * q - q * q * q + 0.9f;
    Lanes B = u1 * u1 + v1 * v1;
    o.n -= o.active; // active lanes count this step
    o.u = o.active ? u1 : u;
    o.v = o.active ? v1 : v;
    o.active &= B < ESCAPE;
}

// Steps until |w|^2 reaches 2000, at most 125, for GROUP starting points. The vectors' chains of
// multiplications are independent, so one runs while another waits; a stopped lane stays as it is,
// so stepping on until every vector is done changes nothing.
void escape_steps(const float start_u[GROUP], const float start_v[GROUP], float s, int steps[GROUP]) {
    const float drift = s / 1000000.0f;
    Orbits o[VECTORS];
    for (int h = 0; h < VECTORS; ++h) {
        for (int l = 0; l < LANES; ++l) {
            o[h].u[l] = start_u[h * LANES + l];
            o[h].v[l] = start_v[h * LANES + l];
        }
        o[h].n = LaneFlags{};
        o[h].active = o[h].n - 1;
    }
    for (int step = 0; step < MAX_STEPS; ++step) {
        LaneFlags any = {};
        for (int h = 0; h < VECTORS; ++h) {
            escape_step(o[h], drift);
            any |= o[h].active;
        }
        if (!any_lane(any)) break;
    }
    for (int h = 0; h < VECTORS; ++h)
        for (int l = 0; l < LANES; ++l) steps[h * LANES + l] = o[h].n[l];
}

} // namespace

void scene_fractal_backdrop(float t) {
    float z = std::cos(t) * 10.0f + 13.0f;
    float s = z * z; // zoom divisor: a cell is 1/s wide
    float a = t / 5.0f;
    float ca = std::cos(a), sa = std::sin(a);

    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x0 = 0; x0 < SCREEN_COLUMNS; x0 += GROUP) {
            float u[GROUP], v[GROUP];
            int steps[GROUP];
            for (int l = 0; l < GROUP; ++l) {
                float px = (x0 + l - 40) / s, py = (y - 25) / s;
                u[l] = ca * px + sa * py;
                v[l] = ca * py - sa * px;
            }
            escape_steps(u, v, s, steps);
            for (int l = 0; l < GROUP; ++l) {
                float f = steps[l] / static_cast<float>(MAX_STEPS);
                float g = (1.0f - f) * 0.5f;
                fill_background_cell(x0 + l, y, g, g, f);
            }
        }
}

} // namespace hovetra
