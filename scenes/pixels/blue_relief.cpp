// Blue relief: rounded-square ripples spreading from the centre, lit by a circling light, in blue only.
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstdlib>

namespace hovetra {

namespace {

constexpr float TINY = 0.0001f; // stands in for an offset or a length that is exactly 0

float nonzero(float v) {
    return v == 0.0f ? TINY : v;
}

} // namespace

void scene_blue_relief(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    float a = 2.0f * s[4] + 5.0f * t; // light angle
    float light_x = 30.0f * std::sin(a), light_y = 30.0f * std::cos(a);
    float light_z = 20.0f * s[5] + 5.0f;
    float beat = 8.0f * s[20], drift = 8.0f * t;

    // The ripple's height h, the slope factor k and the normal's z and length depend on the cell only
    // through dx^4 and dy^4 (its x and y parts, the cubes times k, only change sign): columns 40 - d and
    // 40 + d (rows 25 - d and 25 + d) share them, worked once per frame.
    struct Ripple {
        float h, k, nz, n;
    } ripple[41][26];
    for (int adx = 0; adx <= 40; ++adx)
        for (int ady = 0; ady <= 25; ++ady) {
            float dx = nonzero(static_cast<float>(adx));
            float dy = nonzero(static_cast<float>(ady));
            float dx3 = dx * dx * dx, dy3 = dy * dy * dy;
            float r = std::sqrt(dx3 * dx + dy3 * dy); // rounded-square distance
            float phi = r / 32.0f + beat + drift;
            float h = (std::cos(phi) + 1.0f) * 0.5f;
            float k = std::sin(phi) / (32.0f * r);
            float nx = -dx3 * k, ny = -dy3 * k;
            float nz = std::sqrt(std::sqrt(4.0f - ny * ny) - nx * nx);
            float n = nonzero(std::sqrt(nx * nx + ny * ny + nz * nz));
            ripple[adx][ady] = {h, k, nz, n};
        }

    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float dx = nonzero(static_cast<float>(x - 40));
            float dy = nonzero(static_cast<float>(y - 25));
            float dx3 = dx * dx * dx, dy3 = dy * dy * dy;
            const Ripple &at = ripple[std::abs(x - 40)][std::abs(y - 25)];
            float nx = -dx3 * at.k, ny = -dy3 * at.k, nz = at.nz, n = at.n;

            float lx = light_x - dx, ly = light_y - dy, lz = light_z - at.h;
            float l = nonzero(std::sqrt(lx * lx + ly * ly + lz * lz));

            float d = (lz / l) * (nz / n) + (lx / l) * (nx / n) + (ly / l) * (ny / n);
            float e = d * d;
            if (!(e > 0.0f)) e = 0.0f; // also catches NaN
            FrameBuffer[frame_index(x, y) + 2] = (20.0f * e + 1.0f) / 21.0f;
        }
}

} // namespace hovetra
