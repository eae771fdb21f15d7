// Spectrum stack scene: ten nested red boxes around one axis, each as high as one spectrum bin.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_spectrum_stack(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    LightPosition[0] = 0.0f;
    LightPosition[1] = 200.0f * fcos(t);
    LightPosition[2] = 200.0f * fsin(t);
    FocalLength = 100.0f;
    Matrix3 M1 = rotation_matrix(0.0f, t / 10.0f, 0.0f);
    Matrix3 M2 = rotation_matrix(-0.5f, 0.0f, 0.0f); // tilted towards the viewer
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();

    for (int box = 1; box <= 10; ++box) {
        float k = static_cast<float>(box);
        float width = 3.0f * k;                            // innermost narrowest
        float height = 3.0f * (20.0f * s[4 * box] + 0.5f); // bins 4, 8, ... 40
        Vector3 corners[8];
        place_cube_corners(
            [&](Vector3 v) {
                return transform_point(M2, transform_point(M1, {width * v.x, height * v.y, width * v.z}));
            },
            corners);
        draw_placed_cube(numbers, corners, 1.0f, 0.0f, 0.0f);
    }
}

} // namespace hovetra
