// Wraps the renderer's draw calls at link time (--wrap) to count and record them.
#include "tests/surfaces/draw_recorder.h"
#include "tests/real_draws.h"

namespace hovetra::test {

TriangleDraw TriangleDraws[MAX_RECORDED_DRAWS];
SphereDraw SphereDraws[MAX_RECORDED_DRAWS];
int TriangleDrawCount = 0;
int SphereDrawCount = 0;
bool PassDrawsOn = true;

void reset_draws() {
    TriangleDrawCount = 0;
    SphereDrawCount = 0;
    PassDrawsOn = true;
}

} // namespace hovetra::test

using namespace hovetra;
using namespace hovetra::test;

// The linker sends calls of hovetra::draw_triangle and hovetra::draw_sphere (by mangled name) here, and
// the __real_ names (tests/real_draws.h) to the renderer itself.
extern "C" void __wrap__ZN7hovetra13draw_triangleEifff(int32_t index, float r, float g, float b) {
    if (TriangleDrawCount < MAX_RECORDED_DRAWS && index >= 0 && index < TRIANGLE_CAPACITY)
        TriangleDraws[TriangleDrawCount] = {index, r, g, b, TriangleList[index]};
    ++TriangleDrawCount;
    if (PassDrawsOn) __real__ZN7hovetra13draw_triangleEifff(index, r, g, b);
}

// Recorded as draw_triangle records the slot it is about to draw.
extern "C" void __wrap__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(
    int32_t index, const ProjectedVertex &v0, const ProjectedVertex &v1, const ProjectedVertex &v2, float r,
    float g, float b) {
    if (TriangleDrawCount < MAX_RECORDED_DRAWS && index >= 0 && index < TRIANGLE_CAPACITY)
        TriangleDraws[TriangleDrawCount] = {index, r, g, b, Triangle{{v0.v, v1.v, v2.v}}};
    ++TriangleDrawCount;
    if (PassDrawsOn)
        __real__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(index, v0, v1, v2, r, g,
                                                                                      b);
}

// Each triangle recorded as draw_projected_triangle records it; the list passed on whole.
extern "C" void
__wrap__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(const ProjectedDraw *draws, int count) {
    for (int k = 0; k < count; ++k) {
        const ProjectedDraw &d = draws[k];
        if (TriangleDrawCount < MAX_RECORDED_DRAWS && d.index >= 0 && d.index < TRIANGLE_CAPACITY)
            TriangleDraws[TriangleDrawCount] = {d.index, d.r, d.g, d.b,
                                                Triangle{{d.v[0]->v, d.v[1]->v, d.v[2]->v}}};
        ++TriangleDrawCount;
    }
    if (PassDrawsOn) __real__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(draws, count);
}

extern "C" void __wrap__ZN7hovetra11draw_sphereEifff(int32_t index, float r, float g, float b) {
    if (SphereDrawCount < MAX_RECORDED_DRAWS && index >= 0 && index < SPHERE_CAPACITY)
        SphereDraws[SphereDrawCount] = {index, r, g, b, SphereList[index]};
    ++SphereDrawCount;
    if (PassDrawsOn) __real__ZN7hovetra11draw_sphereEifff(index, r, g, b);
}
