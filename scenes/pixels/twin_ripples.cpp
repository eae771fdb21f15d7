// Twin ripples: grey interference of two circular waves whose centres circle the middle of the screen.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>

namespace hovetra {

void scene_twin_ripples(float t) {
    float k = (std::cos(t / 5.0f) + 2.0f) * 0.5f; // wave number, 0.5..1.5
    float R = std::cos(4.0f * t) * 10.0f + 15.0f; // orbit radius, 5..25
    float ox = R * std::cos(t), oy = R * std::sin(t);
    float P1x = 40.0f + ox, P1y = 25.0f + oy;
    float P2x = 40.0f - ox, P2y = 25.0f - oy;
    float c = std::cos(t / 3.0f);
    float h = (c * c + 1.0f) * 0.5f; // brightness, 0.5..1

    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            if (!(DepthBuffer[depth_index(x, y)] <= BACKGROUND_DEPTH)) continue; // kept, as the fill keeps it
            float d1x = x - P1x, d1y = y - P1y, d2x = x - P2x, d2y = y - P2y;
            float r1 = std::sqrt(d1x * d1x + d1y * d1y);
            float r2 = std::sqrt(d2x * d2x + d2y * d2y);
            float w1 = (std::cos(k * r1) + 1.0f) * 0.5f;
            float w2 = (std::cos(k * r2) + 1.0f) * 0.5f;
            float w = w1 * w2;
            float v = w * h;
            fill_background_cell(x, y, v, v, v);
        }
}

} // namespace hovetra
