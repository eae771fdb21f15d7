// Steps shared by the hi-res model scenes: the circling light and drawing the turned model.
#include "scenes/models/model_scene.h"

#include "scenes/scene_helpers.h"
#include "textmode/textmode.h"

namespace hovetra {

void set_orbit_light(float t) {
    const float t4 = 4.0f * t, t2 = t + t;
    LightPosition[0] = 150.0f * fcos(t4);
    LightPosition[1] = 150.0f * fcos(t2);
    LightPosition[2] = 150.0f * fsin(t4);
}

void draw_model_hires(const Matrix3 &m, Vector3 scale, float dz, float r, float g, float b) {
    for (int32_t i = 1; i < TriangleCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const Vector3 v = TriangleList[i].v[k];
            Vector3 w = transform_point(m, {scale.x * v.x, scale.y * v.y, scale.z * v.z});
            w.z += dz;
            TriangleList[0].v[k] = w;
        }
        draw_triangle_hires(0, r, g, b);
    }
}

} // namespace hovetra
