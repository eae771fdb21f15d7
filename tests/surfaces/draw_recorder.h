// Records every draw_triangle and draw_sphere call the surface scenes make, then passes it on.
#pragma once
#include "render3d/render3d.h"

#include <cstdint>

namespace hovetra::test {

struct TriangleDraw {
    int32_t index;
    float r, g, b;
    Triangle triangle; // the slot as the scene left it, before the renderer nudges it
};

struct SphereDraw {
    int32_t index;
    float r, g, b;
    Sphere sphere;
};

constexpr int MAX_RECORDED_DRAWS = 8192;
extern TriangleDraw TriangleDraws[MAX_RECORDED_DRAWS];
extern SphereDraw SphereDraws[MAX_RECORDED_DRAWS];
extern int TriangleDrawCount; // every call counts; the first MAX_RECORDED_DRAWS are kept
extern int SphereDrawCount;
extern bool PassDrawsOn; // false: record only, so a test sees a scene's background alone

// Clears the records and passes draws on again.
void reset_draws();

} // namespace hovetra::test
