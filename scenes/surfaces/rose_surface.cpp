// Rose surface: a tumbling closed surface whose radius is the product of two cosine roses.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "scenes/surfaces/surface_quad.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr float RADIUS_SCALE = 30.0f;
constexpr int BANDS = 50; // quads around the axis and along it

// Drawn surface points for θ(k) and φ(l), k and l from 1 to 51, projected; each is shared by up to four
// quads.
ProjectedVertex SurfacePoints[BANDS + 2][BANDS + 2];

float theta(int k) {
    return 2.0f * PI * static_cast<float>(k) / 50.0f - PI;
}
float phi(int k) {
    return static_cast<float>(k) * PI / 51.0f - PI / 2.0f;
}

// Sine, cosine and lobe cosine cos(n * a) of one angle a, for n lobes; worked once per frame.
struct AngleTerms {
    float cos, sin, lobe_cos;
};

AngleTerms angle_terms(float a, float lobes) {
    return {fcos(a), fsin(a), fcos(lobes * a)};
}

// The point for (θ, φ) with the frame's lobe counts p and q, rotated by M and pushed towards the eye.
Vector3 surface_point(const AngleTerms &th, const AngleTerms &ph, const Matrix3 &m, float zshift) {
    const float rho = RADIUS_SCALE * th.lobe_cos * ph.lobe_cos; // negative: the opposite side
    const Vector3 local = {th.cos * ph.cos * rho, th.sin * ph.cos * rho, ph.sin * rho};
    Vector3 drawn = transform_point(m, local);
    drawn.z += zshift;
    return drawn;
}

// Ring pattern: every fifth θ band red, moving one band per 0.2 of T; one test per band.
bool red_band(float T, int i) {
    // trunc(5T + i) is a multiple of 5; tested on the float so that no huge T becomes an int.
    const float band = std::trunc(5.0f * T + static_cast<float>(i));
    return std::fmod(band, 5.0f) == 0.0f;
}

// Colour of quad (i, j) in the ring pattern: red on a red band, else a blue/green checkerboard.
void pattern_colour(bool red, int i, int j, float colour[3]) {
    const bool blue = (i % 2) == (j % 2);
    colour[0] = red ? 1.0f : 0.0f;
    colour[1] = !red && !blue ? 1.0f : 0.0f;
    colour[2] = !red && blue ? 1.0f : 0.0f;
}

float positive_or_zero(float v) {
    return v > 0.0f ? v : 0.0f;
} // NaN becomes 0 too

} // namespace

void scene_rose_surface(float T) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    const Matrix3 m = rotation_matrix(T * 0.5f, T, T * 0.5f);
    LightPosition[0] = 100.0f;
    LightPosition[1] = 100.0f;
    LightPosition[2] = 100.0f;

    const float e = 2.0f - (s[4] + s[4]);
    const float zshift = 40.0f / (e * e * (e * e) + 1.0f); // 40/17 in silence, 40 at full bass
    const float p = std::floor(3.0f * fcos(T / 20.0f));    // lobes around the axis: 2, 1, 0, -1
    const float q = std::floor(6.0f * fsin(T / 20.0f));    // lobes along it: 1 to 5

    AngleTerms thetas[BANDS + 2], phis[BANDS + 2];
    for (int k = 1; k <= BANDS + 1; ++k) {
        thetas[k] = angle_terms(theta(k), p);
        phis[k] = angle_terms(phi(k), q);
    }
    for (int k = 1; k <= BANDS + 1; ++k) {
        Vector3 row[BANDS + 1];
        for (int l = 1; l <= BANDS + 1; ++l) row[l - 1] = surface_point(thetas[k], phis[l], m, zshift);
        project_vertices(row, BANDS + 1, &SurfacePoints[k][1]);
    }

    const bool smooth = fcos(T / 5.0f) > 0.0f; // exactly 0 already selects the ring pattern
    float colour[3] = {positive_or_zero((fcos(T) + 1.0f) * 0.5f),
                       positive_or_zero((fsin(T * 0.5f) + 1.0f) * 0.5f),
                       positive_or_zero((fcos(6.0f * T) + 1.0f) * 0.5f)};

    for (int i = 1; i <= BANDS; ++i) {
        const bool red = !smooth && red_band(T, i);
        for (int j = 1; j <= BANDS; ++j) {
            const ProjectedVertex &p00 = SurfacePoints[i][j];
            const ProjectedVertex &p01 = SurfacePoints[i][j + 1];
            const ProjectedVertex &p11 = SurfacePoints[i + 1][j + 1];
            const ProjectedVertex &p10 = SurfacePoints[i + 1][j];
            if (!smooth) pattern_colour(red, i, j, colour);
            draw_surface_quad(p00, p01, p11, p00, p11, p10, colour[0], colour[1], colour[2]);
        }
    }
    finish_surface();
}

} // namespace hovetra
