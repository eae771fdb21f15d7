// Striped torus: a spinning, tumbling torus in cyan and yellow bands that whiten with one spectrum bin.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "scenes/surfaces/surface_quad.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

constexpr int SEGMENTS = 50; // bands around the ring, quads around the tube

// Drawn points for θ(i) and φ(j), i and j from 0 to 50, projected; each is shared by up to four quads.
ProjectedVertex TorusPoints[SEGMENTS + 1][SEGMENTS + 1];

float segment_angle(int k) {
    return 2.0f * PI * static_cast<float>(k) / 50.0f - PI;
}

} // namespace

void scene_striped_torus(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    const Matrix3 spin = rotation_matrix(0.0f, 0.0f, 3.0f * t); // about the torus axis
    const Matrix3 tumble = rotation_matrix(t, t, t);
    LightPosition[0] = 200.0f;
    LightPosition[1] = 200.0f;
    LightPosition[2] = 200.0f;

    // Sine and cosine of each segment angle (θ and φ alike), once per frame.
    float cos_a[SEGMENTS + 1], sin_a[SEGMENTS + 1];
    for (int k = 0; k <= SEGMENTS; ++k) {
        cos_a[k] = fcos(segment_angle(k));
        sin_a[k] = fsin(segment_angle(k));
    }
    for (int i = 0; i <= SEGMENTS; ++i) {
        Vector3 row[SEGMENTS + 1];
        for (int j = 0; j <= SEGMENTS; ++j) {       // θ = angle i, φ = angle j
            const float r = 3.0f * cos_a[j] + 7.0f; // major radius 21, tube radius 9
            const Vector3 local = {3.0f * cos_a[i] * r, 3.0f * sin_a[i] * r, 9.0f * sin_a[j]};
            row[j] = transform_point(tumble, transform_point(spin, local));
        }
        project_vertices(row, SEGMENTS + 1, TorusPoints[i]);
    }

    for (int i = 0; i < SEGMENTS; ++i) {
        // Odd bands yellow and even bands cyan in silence; both white when bin 5 is loud.
        const bool odd = i % 2 == 1;
        const float r = odd ? 1.0f : s[5], g = 1.0f, b = odd ? s[5] : 1.0f;
        for (int j = 0; j < SEGMENTS; ++j) {
            const ProjectedVertex &p00 = TorusPoints[i][j];
            const ProjectedVertex &p01 = TorusPoints[i][j + 1];
            const ProjectedVertex &p10 = TorusPoints[i + 1][j];
            const ProjectedVertex &p11 = TorusPoints[i + 1][j + 1];
            draw_surface_quad(p11, p00, p01, p11, p10, p00, r, g, b);
        }
    }
    finish_surface();
}

} // namespace hovetra
