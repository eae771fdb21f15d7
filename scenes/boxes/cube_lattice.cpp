// Cube lattice scene: a tumbling 5 x 5 x 5 lattice of breathing cubes, each flickering at its own rate.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_cube_lattice(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    float b = 0.1f * fcos(t) + 0.3f; // cube half-size factor, 0.2 .. 0.4
    float turn = t * 0.5f;
    Matrix3 G = rotation_matrix(turn, turn, turn);

    LightPosition[0] = 200.0f * s[10];
    LightPosition[1] = 200.0f * s[11];
    LightPosition[2] = 200.0f * s[12];
    float e = 2.0f - (s[4] + s[4]);
    float e2 = e * e;
    FocalLength = 200.0f / (e2 * e2 + 1.0f) + 50.0f; // the bass pulls the lattice closer
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();

    for (int di = 1; di <= 5; ++di)
        for (int li = 1; li <= 5; ++li)
            for (int mi = 1; mi <= 5; ++mi) {
                float D = static_cast<float>(di), L = static_cast<float>(li), M = static_cast<float>(mi);
                float tD = t * D;
                float q = fcos(M * (L * tD)); // flickers at D L M radians per second
                float k = q * q;
                Vector3 corners[8];
                place_cube_corners(
                    [&](Vector3 v) {
                        Vector3 p = {10.0f * ((3.0f - D) + b * v.x), 10.0f * ((3.0f - L) + b * v.y),
                                     10.0f * ((3.0f - M) + b * v.z)};
                        return transform_point(G, p);
                    },
                    corners);
                draw_placed_cube(numbers, corners, k, 1.0f, 1.0f - k);
            }
}

} // namespace hovetra
