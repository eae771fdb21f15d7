// Claw ring scene: ten claw arms from one shoulder leaning out 36 degrees apart, coloured by the spectrum.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// A negative value negated; zero and positive values kept as they are.
float magnitude(float x) {
    return x < 0.0f ? -x : x;
}

} // namespace

void scene_claw_ring(float t) {
    const float *bins = platform::FSOUND_DSP_GetSpectrum();

    FocalLength = 35.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 1000.0f;
    load_unit_cube();

    for (int arm = 1; arm <= 10; ++arm) {
        float i = static_cast<float>(arm);
        float u = (t + i) + bins[20]; // each arm one second ahead of the one before
        float swing = fcos(u);
        float shoulder = magnitude(swing * 0.8f) + PI * 0.5f; // bounces: bends one way only
        float elbow = magnitude(swing * (1.6f - bins[5]));
        float wrist = swing;
        float spin = (2.0f + bins[7]) * u;
        float knuckle = PI * -0.25f - fcos(u * 5.0f);
        float tip = fcos(u * 5.0f) + PI * 0.25f;
        float phi = ((PI + PI) / 10.0f) * i;
        Matrix3 placement = rotation_matrix(0.0f, phi, 0.0f);
        append_claw_arm(shoulder, elbow, wrist, spin, knuckle, tip, placement, 13 + 120 * (arm - 1));
    }

    Matrix3 G = rotation_matrix(0.0f, t * 0.5f, 0.0f);
    for (int32_t s = 13; s <= 1212; ++s)
        draw_placed(
            s,
            [&](Vector3 v) {
                return transform_point(G, {0.05f * v.x, 0.05f * v.y, 0.05f * v.z});
            },
            bins[3], 1.0f - bins[40], bins[5]);
}

} // namespace hovetra
