// Sphere chain: a closed chain of 30 swelling spheres before an interference of two circling centres.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

// Background first, then the light, then the spheres: the light's height reads b from the loop's
// last cell, and each sphere is drawn over the finished background.
void scene_sphere_chain(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();

    const float e = 50.0f * fcos(s[7] / 5.0f + t); // orbit radius of the two bright centres
    const float p1x = e * fcos(t), p1y = e * fsin(t);
    const float p2x = e * fcos(PI + t), p2y = e * fsin(PI + t);
    const float pulse = 4.0f * fcos(3.0f * s[5] + 5.0f * t);
    // w runs from 1 when pulse is 0 down to 1/17 when pulse is ±4, so speed lies in 2..4; pulse 4
    // gives w ≈ 0.059 and speed ≈ 2.12.
    const float w = 1.0f / (pulse * pulse + 1.0f);
    const float speed = 2.0f * w + 2.0f;

    float b = 0.0f; // the last cell's value also sets the light's height
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            const float cx = static_cast<float>(x - 40), cy = static_cast<float>(y - 25);
            const float r1 = std::sqrt((cx - p1x) * (cx - p1x) + (cy - p1y) * (cy - p1y)) / 30.0f;
            const float r2 = std::sqrt((cx - p2x) * (cx - p2x) + (cy - p2y) * (cy - p2y)) / 30.0f;
            // Each 1/(r²+1) term is 1 at its centre and falls off with distance (r counted in
            // 30-cell units), so nearness nears 1 far from both centres; at one centre with the
            // other far off it is about 0.5.
            const float nearness = (2.0f - 1.0f / (r1 * r1 + 1.0f) - 1.0f / (r2 * r2 + 1.0f)) * 0.5f;
            b = fcos(t * speed + nearness * 25.0f + std::sqrt(cx * cx + cy * cy) / 80.0f);
            b = b * b;
            fill_background_cell(x, y, 0.0f, b, (speed * 0.25f + (1.0f - b)) * 0.5f); // blue 0.25 to 1
        }

    FocalLength = 60.0f;
    LightPosition[0] = 100.0f * fcos(6.0f * t);
    LightPosition[1] = 10.0f * fcos(t * b);
    LightPosition[2] = 100.0f * fsin(6.0f * t);

    const Matrix3 g = rotation_matrix(t, t, t);
    for (int d = 1; d <= 30; ++d) {
        const float H = PI * 2.0f * static_cast<float>(d) / 30.0f; // place along the chain
        const Vector3 local = {30.0f * fsin(t - H) * fcos(2.0f * t + H), 30.0f * fcos(t - H),
                               30.0f * fsin(t + H)};
        const Vector3 centre = transform_point(g, local);
        const float radius = 10.0f * s[5] + (7.0f * fcos(5.0f * t - H * H + s[4]) + 8.0f + 10.0f * s[8]);
        // Slot 0 is reused for every sphere, so each one is drawn right after it is placed.
        SphereList[0] = {centre.x, centre.y, centre.z, radius};
        draw_sphere(0, (fcos(t * 0.5f + 5.0f * H) + 1.0f) * 0.5f, (fsin(t * 0.5f - 5.0f * H) + 1.0f) * 0.5f,
                    0.0f);
    }
}

} // namespace hovetra
