// Lobed torus: a torus whose tube swells in four to eight lobes, knocked about by three spectrum bins.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "scenes/surfaces/surface_quad.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr int SEGMENTS = 30; // around the ring and around the tube

// Drawn points for u(i) and w(j), i and j from 0 to 30, projected; each is shared by up to four quads.
ProjectedVertex TorusPoints[SEGMENTS + 1][SEGMENTS + 1];

float segment_angle(int k) {
    return 2.0f * PI * static_cast<float>(k) / 30.0f - PI;
}

// A loud bin (above 0.5) turns one way, a quiet one the other.
float signed_bin(float bin) {
    return bin > 0.5f ? bin : -bin;
}

} // namespace

void scene_lobed_torus(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    const Matrix3 m = rotation_matrix(signed_bin(s[5]) + 0.1f, t + signed_bin(s[6]), signed_bin(s[9]) + 0.1f);
    LightPosition[0] = 200.0f;
    LightPosition[1] = 200.0f;
    LightPosition[2] = 200.0f;

    const float lobes = std::floor(2.0f * fcos(t) + 6.0f); // 4 to 8
    const float tube = fcos(t) + 3.0f;                     // tube radius 1 to 5 before the factor 3
    const float ring = 2.0f * fsin(2.0f * t) + 7.0f;       // ring radius 5 to 9 before the factor 3

    // Sine and cosine of each segment angle (u and w alike) and the lobe sine of each u, once per frame.
    float cos_a[SEGMENTS + 1], sin_a[SEGMENTS + 1], lobe_sin[SEGMENTS + 1];
    for (int k = 0; k <= SEGMENTS; ++k) {
        const float angle = segment_angle(k);
        cos_a[k] = fcos(angle);
        sin_a[k] = fsin(angle);
        lobe_sin[k] = fsin(lobes * angle);
    }
    for (int i = 0; i <= SEGMENTS; ++i) {
        Vector3 row[SEGMENTS + 1];
        for (int j = 0; j <= SEGMENTS; ++j) { // u = angle i, w = angle j
            const float rho = lobe_sin[i] + tube;
            const float r = ring + cos_a[j] * rho;
            row[j] = transform_point(m, {3.0f * cos_a[i] * r, 3.0f * sin_a[i] * r, 3.0f * sin_a[j] * rho});
        }
        project_vertices(row, SEGMENTS + 1, TorusPoints[i]);
    }

    float green[SEGMENTS]; // around the tube, by the quad's j
    for (int j = 0; j < SEGMENTS; ++j) green[j] = (fcos(t + segment_angle(j + 1)) + 1.0f) * 0.5f;
    for (int i = 0; i < SEGMENTS; ++i) {
        const float blue = (cos_a[i + 1] + 1.0f) * 0.5f; // around the ring
        for (int j = 0; j < SEGMENTS; ++j) {
            const ProjectedVertex &a = TorusPoints[i + 1][j + 1];
            const ProjectedVertex &b = TorusPoints[i][j];
            const ProjectedVertex &e = TorusPoints[i][j + 1];
            const ProjectedVertex &d = TorusPoints[i + 1][j];
            draw_surface_quad(a, b, e, a, d, b, 1.0f, green[j], blue);
        }
    }
    finish_surface();
}

} // namespace hovetra
