// Pulse cube scene: a white cube with throbbing cyan and red boxes front and back, crossed by three bars.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// A box's local point is (size * v + offset) * swell, per coordinate, for a cube corner v.
struct PulseBox {
    Vector3 size, offset, swell;
    float r, g, b;
};

} // namespace

void scene_pulse_cube(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    FocalLength = 100.0f;
    Matrix3 M = rotation_matrix(0.5f * fcos(2.0f * t), t, 0.5f * fcos(6.0f * t));
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 200.0f;
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();

    float E = 1.25f * (fcos(30.0f * t) + 10.0f) / 11.0f; // throb, 1.25 * 9/11 .. 1.25
    Vector3 F = {8.0f + s[5], 8.0f + s[6], 8.0f + s[7]}; // the music swells the front and back boxes
    Vector3 one = {1.0f, 1.0f, 1.0f};
    const PulseBox boxes[6] = {
        {{20.0f, 20.0f, 20.0f}, {0.0f, 0.0f, 0.0f}, one, 1.0f, 1.0f, 1.0f}, // body
        {{E, E, E}, {0.0f, 0.0f, 3.0f}, F, 0.0f, 1.0f, 1.0f},               // front box
        {{E, E, E}, {0.0f, 0.0f, -3.0f}, F, 1.0f, 0.2f, 0.2f},              // back box
        {{24.0f, 5.0f, 17.0f}, {0.0f, -8.0f, 0.0f}, one, 0.1f, 0.3f, 0.1f}, // lower bar
        {{24.0f, 5.0f, 5.0f}, {0.0f, 8.0f, 8.0f}, one, 0.1f, 0.3f, 0.1f},   // upper front bar
        {{24.0f, 5.0f, 5.0f}, {0.0f, 8.0f, -8.0f}, one, 0.1f, 0.3f, 0.1f},  // upper back bar
    };

    Vector3 corners[6][8];
    for (int i = 0; i < 6; ++i) {
        const PulseBox &box = boxes[i];
        place_cube_corners(
            [&](Vector3 v) {
                Vector3 p = {(box.size.x * v.x + box.offset.x) * box.swell.x,
                             (box.size.y * v.y + box.offset.y) * box.swell.y,
                             (box.size.z * v.z + box.offset.z) * box.swell.z};
                return transform_point(M, p);
            },
            corners[i]);
    }
    ProjectedVertex projected[6][8];
    for (int i = 0; i < 6; ++i) project_corners(corners[i], projected[i]);
    // Per cube triangle all six boxes, in table order: on equal depth the later one stays.
    for (int j = 1; j <= 12; ++j)
        for (int i = 0; i < 6; ++i)
            draw_projected_corners(j, numbers, projected[i], boxes[i].r, boxes[i].g, boxes[i].b);
}

} // namespace hovetra
