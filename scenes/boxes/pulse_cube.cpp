// Pulse cube scene: a white cube with throbbing cyan and red boxes front and back, crossed by three bars.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_pulse_cube(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    FocalLength = 100.0f;
    Matrix3 M = rotation_matrix(0.5f * fcos(2.0f * t), t, 0.5f * fcos(6.0f * t));
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 200.0f;
    load_unit_cube();

    float E = 1.25f * (fcos(30.0f * t) + 10.0f) / 11.0f; // throb, 1.25 * 9/11 .. 1.25
    float Fx = 8.0f + s[5], Fy = 8.0f + s[6], Fz = 8.0f + s[7];

    // Per cube triangle, the six boxes in a fixed order: on equal depth the later one stays.
    for (int j = 1; j <= 12; ++j) {
        auto draw_box = [&](auto local, float r, float g, float b) {
            draw_placed(
                j, [&](Vector3 v) { return transform_point(M, local(v)); }, r, g, b);
        };
        draw_box([](Vector3 v) { return Vector3{20.0f * v.x, 20.0f * v.y, 20.0f * v.z}; }, 1.0f, 1.0f, 1.0f);
        draw_box(
            [&](Vector3 v) {
                return Vector3{E * v.x * Fx, E * v.y * Fy, (E * v.z + 3.0f) * Fz};
            },
            0.0f, 1.0f, 1.0f);
        draw_box(
            [&](Vector3 v) {
                return Vector3{E * v.x * Fx, E * v.y * Fy, (E * v.z - 3.0f) * Fz};
            },
            1.0f, 0.2f, 0.2f);
        // The bars: 48 long, 10 high, placed below and above the middle.
        draw_box(
            [](Vector3 v) {
                return Vector3{24.0f * v.x, -8.0f + 5.0f * v.y, 17.0f * v.z};
            },
            0.1f, 0.3f, 0.1f);
        draw_box(
            [](Vector3 v) {
                return Vector3{24.0f * v.x, 8.0f + 5.0f * v.y, 8.0f + 5.0f * v.z};
            },
            0.1f, 0.3f, 0.1f);
        draw_box(
            [](Vector3 v) {
                return Vector3{24.0f * v.x, 8.0f + 5.0f * v.y, -8.0f + 5.0f * v.z};
            },
            0.1f, 0.3f, 0.1f);
    }
}

} // namespace hovetra
