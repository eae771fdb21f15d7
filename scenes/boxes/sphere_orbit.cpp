// Sphere orbit scene: a red and a blue box facing each other, a breathing ring of ten spheres between them,
// over a swirling background, the light circling the group.
#include <cmath>

#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// The swirl wall: a lens around a moving centre over a wavy plane, tinted by a turning unit vector.
void paint_swirl(float t) {
    float d = fcos(3.0f * t) + 2.0f, e = fcos(5.0f * t) + 2.0f, f = fsin(7.0f * t) + 2.0f;
    float g = std::sqrt(d * d + e * e + f * f); // at least sqrt 3: each term is at least 1
    float hx = 10.0f * fcos(2.0f * t), hy = 10.0f * fsin(4.0f * t);
    float w = fcos(10.0f * t);

    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float m = static_cast<float>(x - 40) / 5.0f, n = static_cast<float>(y - 25) / 5.0f;
            float r1 = std::sqrt((m - hx) * (m - hx) + (n - hy) * (n - hy)) / 5.0f;
            float o = 1.0f / (r1 * r1 + 1.0f) * (w + w) + 1.0f; // lens: magnifies or shrinks the plane
            float B1 = fcos(m * o + 9.0f * t);
            float ny = n * o;
            float C1 = fsin(3.0f * t + ny);
            float mx = m * o;
            float r2 = std::sqrt(mx * mx + ny * ny);
            float u = ((fcos(1.0f / (r2 * r2 + 1.0f)) + 1.0f) * 0.5f) * ((C1 * B1 + 1.0f) * 0.5f);
            float D1 = fcos(mx * u);
            float V1 = fsin(ny * u);
            float r3 = std::sqrt((mx - hx) * (mx - hx) + (ny - hy) * (ny - hy)) / 10.0f;
            float level = ((V1 * D1 + 1.0f) * 0.5f) * (1.0f / (r3 * r3 + 1.0f));
            fill_background_cell(x, y, d / g * level, e / g * level, f / g * level);
        }
}

} // namespace

void scene_sphere_orbit(float t) {
    paint_swirl(t);
    FocalLength = 200.0f;
    Matrix3 G = rotation_matrix(t / 5.0f, 2.0f * t, t);
    Vector3 light = transform_point(G, {50.0f * fcos(3.0f * t), 50.0f * fsin(3.0f * t), 0.0f});
    LightPosition[0] = light.x;
    LightPosition[1] = light.y;
    LightPosition[2] = light.z;

    // Breathing factor: 1 at sin 2t = 0, large near the pole where 10 sin 2t + 1 = 0. A divisor of exactly
    // 0 (no float time of the demo gives one) is replaced by 0.0001 like every other zero guard.
    float pole = 10.0f * fsin(2.0f * t) + 1.0f;
    if (pole == 0.0f) pole = 0.0001f;
    float B = 21.0f - 20.0f / pole;

    for (int sphere = 1; sphere <= 10; ++sphere) {
        float a = static_cast<float>(sphere);
        bool odd = sphere % 2 == 1;
        float phi = 3.0f * t + PI * 2.0f * a / 10.0f;
        float lift = 20.0f * fsin(t);
        Vector3 p = {fcos(phi) * B, fsin(phi) * B, odd ? lift : -lift}; // odd above, even below
        Vector3 centre = transform_point(G, p);
        SphereList[0] = {centre.x, centre.y, centre.z, B / 5.0f};
        draw_sphere(0, 0.0f, 1.0f, odd ? 0.0f : 1.0f); // green and cyan in turn
    }

    load_unit_cube();
    float gap = 0.5f * B + 15.0f; // each box's centre from the middle
    for (int j = 1; j <= 12; ++j) {
        draw_placed(
            j,
            [&](Vector3 v) {
                return transform_point(G, {10.0f * v.x, 10.0f * v.y, 15.0f * v.z + gap});
            },
            1.0f, 0.0f, 0.0f);
        draw_placed(
            j,
            [&](Vector3 v) {
                return transform_point(G, {10.0f * v.x, 10.0f * v.y, 15.0f * v.z - gap});
            },
            0.0f, 0.0f, 1.0f);
    }
}

} // namespace hovetra
