// Sphere cloud: 900 small spheres over a twisting closed surface, before wavy red and blue bands.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_sphere_cloud(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();

    float wave[SCREEN_COLUMNS]; // the same down each column
    for (int x = 0; x < SCREEN_COLUMNS; ++x) wave[x] = fcos(static_cast<float>(x) / 3.0f + 3.0f * t + s[10]);
    float level = 0.0f; // 0.5 to 1; the last cell's value also sets the light's height
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            level = (fcos(wave[x] + (5.0f * t + 2.0f * s[9] + static_cast<float>(y) * 0.25f)) + 3.0f) * 0.25f;
            fill_background_cell(x, y, s[5] * level, 0.0f, s[6] * level);
        }

    FocalLength = 60.0f;
    LightPosition[0] = 100.0f * fcos(6.0f * t);
    LightPosition[1] = 10.0f * fcos(t * level);
    LightPosition[2] = 100.0f * fsin(6.0f * t);

    const Matrix3 g = rotation_matrix(t, t, t);
    // The terms of one ring angle F (index d) or one angle along the ring A (index e), once per frame.
    float F[31], ring_cos[31], ring_sin[31], ring_colour[31], A[31], along_sin[31], along_cos[31];
    for (int k = 1; k <= 30; ++k) {
        F[k] = PI * 2.0f * static_cast<float>(k) / 30.0f; // ring angle: its height and width
        A[k] = 2.0f * PI * static_cast<float>(k) / 30.0f; // angle along the ring
        ring_cos[k] = fcos(2.0f * t + F[k]);
        ring_sin[k] = fsin(t + F[k]);
        ring_colour[k] = (fcos(t * 0.5f + 5.0f * F[k]) + 1.0f) * 0.5f;
        along_sin[k] = fsin(t + A[k]);
        along_cos[k] = fcos(t + A[k]);
    }
    for (int d = 1; d <= 30; ++d)
        for (int e = 1; e <= 30; ++e) {
            const Vector3 local = {30.0f * along_sin[e] * ring_cos[d], -30.0f * along_cos[e],
                                   30.0f * ring_sin[d]};
            const Vector3 centre = transform_point(g, local);
            SphereList[0] = {centre.x, centre.y, centre.z, 2.0f * fcos(t + F[d] * A[e]) + 3.0f};
            draw_sphere(0, 0.0f, 1.0f, ring_colour[d]);
        }
}

} // namespace hovetra
