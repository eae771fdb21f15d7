// Claw arm scene: one green claw arm over the spectrum rings, its motion jolted forward by the music.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_claw_arm(float t) {
    const float *bins = platform::FSOUND_DSP_GetSpectrum();
    float u = t + bins[5]; // loud passages push the pose ahead

    FocalLength = 35.0f;
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 1000.0f;
    load_unit_cube();

    float swing = fcos(u);
    float shoulder = swing * 0.5f + PI * 0.5f;
    float elbow = swing * 1.6f;
    float wrist = swing;
    float spin = u / 3.0f;
    float knuckle = PI * -0.25f - fcos(u * 5.0f);
    float tip = fcos(u * 5.0f) + PI * 0.25f; // knuckle + tip = 0: outer segments keep the hand's turn
    const Matrix3 identity = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    append_claw_arm(shoulder, elbow, wrist, spin, knuckle, tip, identity, 13);

    Matrix3 G = rotation_matrix(0.0f, u * 0.5f, 0.0f);
    for (int32_t s = 13; s <= 132; ++s)
        draw_placed(
            s,
            [&](Vector3 v) {
                return transform_point(G, {0.05f * v.x, 0.05f * v.y, 0.05f * v.z});
            },
            0.0f, 1.0f, 0.0f);
}

} // namespace hovetra
