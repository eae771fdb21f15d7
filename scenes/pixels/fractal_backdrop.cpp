// Fractal backdrop: escape-time filled set of a degree-six map, turning and breathing behind the head.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstring>
#if EIGHT_LANES
#include <immintrin.h>
#endif

namespace hovetra {

namespace {

constexpr int MAX_STEPS = 125;
constexpr float ESCAPE = 2000.0f; // |w|^2 at which a point has escaped

// Cells of a row iterated side by side: four vectors of four lanes, or where the processor has AVX-512, the
// whole row in five vectors of sixteen. Every lane does exactly the arithmetic of a lone cell, and a stopped
// lane stays as it is, so how the cells are grouped changes nothing.
typedef float Lanes4 __attribute__((vector_size(4 * sizeof(float))));
typedef int LaneFlags4 __attribute__((vector_size(4 * sizeof(int)))); // -1 = still iterating
constexpr int GROUP = 16;
#if EIGHT_LANES
typedef float Lanes16 __attribute__((vector_size(16 * sizeof(float))));
typedef int LaneFlags16 __attribute__((vector_size(16 * sizeof(int))));
#endif

// Whether any lane is set: the upper half folded onto the lower, then two lanes read.
ALWAYS_INLINE bool any_lane(LaneFlags4 flags) {
    LaneFlags4 folded = flags | __builtin_shufflevector(flags, flags, 2, 3, 0, 1);
    return (folded[0] | folded[1]) != 0;
}
#if EIGHT_LANES
EIGHT_LANES_CODE inline bool any_lane(LaneFlags16 flags) {
    const __m512i bits = reinterpret_cast<__m512i>(flags);
    return _mm512_test_epi32_mask(bits, bits) != 0;
}
#endif

// Points w = u + vi on their way, with their step counts; a lane that stopped keeps its w and count.
template <typename Lanes, typename LaneFlags> struct Orbits {
    Lanes u, v;
    LaneFlags n, active;
};

// One step of w <- (w^2 + 0.284 - 0.0122i)^3 + (0.04 - s/1e6) + 0.9i for the lanes still active; a lane
// stops once |w|^2 reaches 2000. NaN compares false and stops a lane like an escape.
template <typename Lanes, typename LaneFlags>
ALWAYS_INLINE void escape_step(Orbits<Lanes, LaneFlags> &o, float drift) {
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

// Steps until |w|^2 reaches 2000, at most 125, for the VECTORS * lanes starting points. The vectors' chains
// of multiplications are independent, so one runs while another waits; a stopped lane stays as it is, so
// stepping on until every vector is done changes nothing.
template <typename Lanes, typename LaneFlags, int VECTORS>
ALWAYS_INLINE void escape_steps(const float *start_u, const float *start_v, float s, int *steps) {
    constexpr int LANES = sizeof(Lanes) / sizeof(float);
    const float drift = s / 1000000.0f;
    Orbits<Lanes, LaneFlags> o[VECTORS];
    for (int h = 0; h < VECTORS; ++h) {
        std::memcpy(&o[h].u, start_u + h * LANES, sizeof o[h].u);
        std::memcpy(&o[h].v, start_v + h * LANES, sizeof o[h].v);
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
    for (int h = 0; h < VECTORS; ++h) std::memcpy(steps + h * LANES, &o[h].n, sizeof o[h].n);
}

// The steps of a row's cells, from their starting points.
void escape_row(const float u[SCREEN_COLUMNS], const float v[SCREEN_COLUMNS], float s,
                int steps[SCREEN_COLUMNS]) {
    static_assert(SCREEN_COLUMNS % GROUP == 0, "a row is whole groups");
    for (int x0 = 0; x0 < SCREEN_COLUMNS; x0 += GROUP)
        escape_steps<Lanes4, LaneFlags4, GROUP / 4>(u + x0, v + x0, s, steps + x0);
}

#if EIGHT_LANES
EIGHT_LANES_CODE void escape_row_wide(const float u[SCREEN_COLUMNS], const float v[SCREEN_COLUMNS], float s,
                                      int steps[SCREEN_COLUMNS]) {
    static_assert(SCREEN_COLUMNS % 16 == 0, "a row is whole vectors");
    escape_steps<Lanes16, LaneFlags16, SCREEN_COLUMNS / 16>(u, v, s, steps);
}
#endif

} // namespace

void scene_fractal_backdrop(float t) {
    float z = std::cos(t) * 10.0f + 13.0f;
    float s = z * z; // zoom divisor: a cell is 1/s wide
    float a = t / 5.0f;
    float ca = std::cos(a), sa = std::sin(a);

    for (int y = 0; y < SCREEN_ROWS; ++y) {
        float u[SCREEN_COLUMNS], v[SCREEN_COLUMNS];
        int steps[SCREEN_COLUMNS];
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float px = (x - 40) / s, py = (y - 25) / s;
            u[x] = ca * px + sa * py;
            v[x] = ca * py - sa * px;
        }
#if EIGHT_LANES
        if (EightLanes)
            escape_row_wide(u, v, s, steps);
        else
#endif
            escape_row(u, v, s, steps);
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float f = steps[x] / static_cast<float>(MAX_STEPS);
            float g = (1.0f - f) * 0.5f;
            fill_background_cell(x, y, g, g, f);
        }
    }
}

} // namespace hovetra
