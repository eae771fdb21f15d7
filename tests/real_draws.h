// The renderer's own draw calls under their __real_ names, for test wrappers linked with --wrap: each
// wrapper records or redirects a call and may pass it on to the renderer through these.
#pragma once
#include <cstdint>

#include "render3d/render3d.h"

extern "C" {

void __real__ZN7hovetra13draw_triangleEifff(int32_t index, float r, float g, float b);
void __real__ZN7hovetra11draw_sphereEifff(int32_t index, float r, float g, float b);
void __real__ZN7hovetra19draw_triangle_hiresEifff(int32_t index, float r, float g, float b);
void __real__ZN7hovetra17draw_sphere_hiresEifff(int32_t index, float r, float g, float b);
void __real__ZN7hovetra23draw_projected_triangleEiRKNS_15ProjectedVertexES2_S2_fff(
    int32_t index, const hovetra::ProjectedVertex &v0, const hovetra::ProjectedVertex &v1,
    const hovetra::ProjectedVertex &v2, float r, float g, float b);
void __real__ZN7hovetra24draw_projected_trianglesEPKNS_13ProjectedDrawEi(const hovetra::ProjectedDraw *draws,
                                                                         int count);
bool __real__ZN7hovetra26projected_triangles_hiddenEPKNS_15ProjectedVertexEiPA3_Khi(
    const hovetra::ProjectedVertex *vertices, int vertex_count, const uint8_t (*faces)[3], int face_count);
void __real__ZN7hovetra18rasterize_triangleERNS_8TriangleEfffRKNS_12RasterTargetE(
    hovetra::Triangle &t, float r, float g, float b, const hovetra::RasterTarget &);
void __real__ZN7hovetra16rasterize_sphereERKNS_6SphereEfffRKNS_12RasterTargetE(const hovetra::Sphere &s,
                                                                               float r, float g, float b,
                                                                               const hovetra::RasterTarget &);

} // extern "C"
