// Bumpy sphere of points: 4000 single-cell points of a tumbling, pulsing sphere, yellow far to red near.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr float PI = 3.14159274f;
constexpr float FOCAL = 41.0f;

float dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

void scene_bumpy_sphere_points(float t) {
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) fill_background_cell(x, y, 0.0f, 0.0f, 0.0f);

    FocalLength = FOCAL;
    const float light[3] = {50.0f * std::cos(3.0f * t), 50.0f * std::sin(3.0f * t), 0.0f};
    float sa = std::sin(t / 5.0f), ca = std::cos(t / 5.0f);
    float sb = std::sin(t / 2.0f), cb = std::cos(t / 2.0f);
    const float row0[3] = {cb * cb, ca * sb - sa * sb * cb, ca * sb * cb + sa * sb};
    const float row1[3] = {-cb * sb, ca * cb + sa * sb * sb, cb * sa - ca * sb * sb};
    const float row2[3] = {-sb, -cb * sa, ca * cb};
    LightPosition[0] = dot(row0, light);
    LightPosition[1] = dot(row1, light);
    LightPosition[2] = dot(row2, light);

    float pulse = 4.0f * t;
    // The sines and cosines of each θ (index i) and φ (index j), once per frame.
    float cos_theta[101], sin_theta[101], bumps_theta[101];
    for (int i = 1; i <= 100; ++i) {
        float theta = 2.0f * PI * i / 100.0f - PI;
        cos_theta[i] = std::cos(theta);
        sin_theta[i] = std::sin(theta);
        bumps_theta[i] = std::sin(3.0f * theta);
    }
    float cos_phi[41], sin_phi[41], bumps_phi[41];
    for (int j = 1; j <= 40; ++j) {
        float phi = PI * j / 40.0f - PI / 2.0f;
        cos_phi[j] = std::cos(phi);
        sin_phi[j] = std::sin(phi);
        bumps_phi[j] = std::cos(3.0f * phi + pulse);
    }
    for (int i = 1; i <= 100; ++i)
        for (int j = 1; j <= 40; ++j) {
            float rho = (bumps_phi[j] * bumps_theta[i] + 1.0f) * 20.0f;
            float cphi = cos_phi[j];
            const float p[3] = {cphi * cos_theta[i] * rho, cphi * sin_theta[i] * rho, sin_phi[j] * rho};
            float N = dot(row2, p); // depth, larger is nearer
            float O = (N + FOCAL) / FOCAL;
            float P = dot(row0, p) * O + 40.0f;
            float Q = 25.0f - dot(row1, p) * O;
            if (!(P >= 0.0f && P <= 80.0f && Q >= 0.0f && Q <= 50.0f)) continue; // also drops NaN
            int X = static_cast<int>(P), Y = static_cast<int>(Q); // 80 or 50 land in the margin
            float h = O * 0.5f;
            if (h > 1.0f) h = 1.0f;
            float &depth = DepthBuffer[depth_index(X, Y)];
            if (depth <= N) { // ties pass: the later point wins
                depth = N;
                paint_cell(X, Y, 1.0f, 1.0f - h, 0.0f);
            }
        }
}

} // namespace hovetra
