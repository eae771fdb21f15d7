// Wrappers (linked with --wrap) that send the scenes' and the hi-res renderer's draw calls to the
// renderer or, when switched, to the straightforward scans.
#include "raster_switch.h"
#include "tests/real_draws.h"
#include "straightforward_raster.h"

namespace hovetra::testing {

// False by default, so each wrapper below calls the real renderer until a test switches it on.
bool UseStraightforwardScans = false;

namespace {

// Describes the normal screen grids as a raster target, with the overlay taken from OverlayFlag at
// the time of the call.
RasterTarget screen_target() {
    return {FrameBuffer, DepthBuffer, GRID_ROWS, 40, 25, 80, 50, OverlayFlag != 0};
}

} // namespace

} // namespace hovetra::testing

using hovetra::RasterTarget;
using hovetra::Sphere;
using hovetra::Triangle;
using hovetra::testing::UseStraightforwardScans;

extern "C" {

// Linked with --wrap, calls to the renderer's function arrive here, and the __real_ name reaches
// the function itself.
void __wrap__ZN7hovetra13draw_triangleEifff(int32_t index, float r, float g, float b) {
    if (!UseStraightforwardScans) return __real__ZN7hovetra13draw_triangleEifff(index, r, g, b);
    // Switched, an index outside the triangle list is ignored rather than read.
    if (index < 0 || index >= hovetra::TRIANGLE_CAPACITY) return;
    hovetra::testing::straightforward_rasterize_triangle(hovetra::TriangleList[index], r, g, b,
                                                         hovetra::testing::screen_target());
}

// Switched, the slot is filled with the three vertices and scanned straightforwardly, projections and all.
void __wrap__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(
    int32_t index, const hovetra::ProjectedVertex &v0, const hovetra::ProjectedVertex &v1,
    const hovetra::ProjectedVertex &v2, float r, float g, float b) {
    if (!UseStraightforwardScans)
        return __real__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(index, v0, v1,
                                                                                             v2, r, g, b);
    if (index < 0 || index >= hovetra::TRIANGLE_CAPACITY) return;
    // The slot is overwritten, so after the call TriangleList[index] holds the three vertices
    // passed in.
    hovetra::TriangleList[index] = Triangle{{v0.v, v1.v, v2.v}};
    hovetra::testing::straightforward_rasterize_triangle(hovetra::TriangleList[index], r, g, b,
                                                         hovetra::testing::screen_target());
}

// Switched, each triangle goes through the wrapper above, one at a time.
void __wrap__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(const hovetra::ProjectedDraw *draws,
                                                                         int count) {
    if (!UseStraightforwardScans)
        return __real__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(draws, count);
    for (int k = 0; k < count; ++k) {
        const hovetra::ProjectedDraw &d = draws[k];
        // Called through the wrapper, so each triangle gets the same index check and slot fill as
        // a single draw.
        __wrap__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(
            d.index, *d.v[0], *d.v[1], *d.v[2], d.r, d.g, d.b);
    }
}

// Switched, every solid is drawn: the straightforward scans leave nothing out.
bool __wrap__ZN7hovetra26projected_triangles_hiddenEPKNS_15ProjectedVertexEiPA3_Khi(
    const hovetra::ProjectedVertex *vertices, int vertex_count, const uint8_t (*faces)[3], int face_count) {
    // Returning false means no solid is reported hidden, so every one reaches the draw calls.
    if (UseStraightforwardScans) return false;
    return __real__ZN7hovetra26projected_triangles_hiddenEPKNS_15ProjectedVertexEiPA3_Khi(
        vertices, vertex_count, faces, face_count);
}

void __wrap__ZN7hovetra11draw_sphereEifff(int32_t index, float r, float g, float b) {
    if (!UseStraightforwardScans) return __real__ZN7hovetra11draw_sphereEifff(index, r, g, b);
    if (index < 0 || index >= hovetra::SPHERE_CAPACITY) return;
    hovetra::testing::straightforward_rasterize_sphere(hovetra::SphereList[index], r, g, b,
                                                       hovetra::testing::screen_target());
}

// Targets come from the caller, so both the hi-res and the screen grids switch with this wrapper.
void __wrap__ZN7hovetra18rasterize_triangleERNS_8TriangleEfffRKNS_12RasterTargetE(
    Triangle &t, float r, float g, float b, const RasterTarget &target) {
    if (!UseStraightforwardScans)
        return __real__ZN7hovetra18rasterize_triangleERNS_8TriangleEfffRKNS_12RasterTargetE(t, r, g, b,
                                                                                            target);
    hovetra::testing::straightforward_rasterize_triangle(t, r, g, b, target);
}

void __wrap__ZN7hovetra16rasterize_sphereERKNS_6SphereEfffRKNS_12RasterTargetE(const Sphere &s, float r,
                                                                               float g, float b,
                                                                               const RasterTarget &target) {
    if (!UseStraightforwardScans)
        return __real__ZN7hovetra16rasterize_sphereERKNS_6SphereEfffRKNS_12RasterTargetE(s, r, g, b, target);
    // The caller's target is passed on as given, hi-res or screen.
    hovetra::testing::straightforward_rasterize_sphere(s, r, g, b, target);
}

} // extern "C"
