// Head model scene: the red head facing the viewer, swaying, nodding with the music and swelling under a
// wandering point, with a white fang and eyes, and green balls circling it.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

int32_t HeadExtraStart = 0;

void scene_head(float t) {
    const float *bins = platform::FSOUND_DSP_GetSpectrum();

    build_head_model();
    HeadExtraStart = TriangleCount; // the fang and the eyes follow the model
    add_triangle(0.734f, -1.804f, -0.193f, 0.9f, -0.548f, 0.372f, 0.734f, -1.804f, 0.193f);
    add_triangle(0.9f, -0.548f, 0.372f, 0.871f, -0.229f, -0.03f, 0.871f, -0.229f, 0.03f);
    add_triangle(0.9f, -0.548f, 0.372f, 0.9f, -0.548f, -0.372f, 0.871f, -0.229f, -0.03f);
    add_triangle(0.9f, -0.548f, 0.372f, 0.734f, -1.804f, -0.193f, 0.9f, -0.548f, -0.372f);
    add_triangle(0.387f, 0.551f, -0.84f, 0.665f, 0.225f, -0.156f, 0.705f, -0.212f, -0.625f);
    add_triangle(0.665f, 0.225f, 0.156f, 0.387f, 0.551f, 0.84f, 0.705f, -0.212f, 0.625f);

    FocalLength = 60.0f + 15.0f * fcos(t);

    const float b = 1.0f - bins[3] * bins[4];
    const float m = 1.0f / ((2.0f * b * b) * (2.0f * b * b) + 1.0f); // 0.2 in silence, towards 1 when loud

    LightPosition[0] = 50.0f * fcos(6.0f * t);
    LightPosition[1] = 50.0f * fcos(m * t);
    LightPosition[2] = 50.0f * fsin(6.0f * t);

    for (int i = 1; i <= 10; ++i) { // pairs with equal d draw the same ball twice
        const int d = i / 2;
        const float theta = m + 4.0f * t + static_cast<float>(d);
        SphereList[0] = {30.0f * fcos(theta), -30.0f * fsin(static_cast<float>(d) + 2.0f * t),
                         30.0f * fsin(theta), 10.0f};
        draw_sphere(0, 0.5f, 1.0f, 0.5f);
    }

    const float t7 = 7.0f * t;
    const Vector3 p = {0.5f * fcos(t7), fsin(-6.0f * t), 0.5f * fsin(t7)}; // the bulge centre
    const float h = 2.0f * fcos(t7) + 8.0f;
    const Matrix3 M1 = rotation_matrix(0.0f, 0.0f, m); // snout tipped down
    const Matrix3 M2 =
        rotation_matrix(0.0f, (2.0f / 3.0f) * fcos(t + t) - PI / 2.0f, 0.0f); // face the viewer

    for (int32_t i = 1; i < TriangleCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const Vector3 v = TriangleList[i].v[k];
            const float s = 4.0f * distance3(v, p);
            const float bulge = 1.0f + 2.0f / (1.0f + s * s); // 3 at the centre, towards 1 away from it
            const Vector3 w = {15.0f * bulge * v.x, 15.0f * bulge * v.y + h, 20.0f * bulge * v.z};
            TriangleList[0].v[k] = transform_point(M2, transform_point(M1, w));
        }
        if (i < HeadExtraStart)
            draw_triangle(0, 1.0f, 0.0f, 0.0f);
        else
            draw_triangle(0, 1.0f, 1.0f, 1.0f);
    }
}

} // namespace hovetra
