// Greeting word sequence: eight handles in soft strokes over the blue relief, shaken by the music.
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "shapes/shapes.h"

namespace hovetra {

// Each sub-scene: two high bins move the word right and down by up to 3 cells, bin 5 swells the
// strokes, and the whole word is composited once in its colour.

namespace {

void draw_greeting(const Word &word, float scale, float origin_x, float origin_y, const float *s, float r,
                   float g, float b) {
    ShapeScale = scale;
    ShapeOriginX = origin_x;
    ShapeOriginY = origin_y;
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(word);
    composite_shape_mask(r, g, b);
}

} // namespace

void scene_greeting_1(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    draw_greeting(GreetingWords[0], 3.0f, 3.0f * s[50] - 4.5f, 3.0f * s[40] + 10.0f, s, 1.0f, 0.0f, 0.0f);
}

void scene_greeting_2(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    draw_greeting(GreetingWords[1], 3.0f, 3.0f * s[55] - 7.5f, 3.0f * s[45], s, 1.0f, 0.0f, 0.0f);
}

void scene_greeting_3(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    const float scroll = 80.0f - (t - 119.2f) * 95.0f; // enters at the right, 95 cells/s
    draw_greeting(GreetingWords[2], 3.0f, 3.0f * s[55] + scroll, 3.0f * s[45] + 5.0f, s, 1.0f, 1.0f, 1.0f);
}

void scene_greeting_4(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    draw_greeting(GreetingWords[3], 2.5f, 3.0f * s[55] - 4.0f, 3.0f * s[45] + 10.0f, s, 1.0f, 0.0f, 0.0f);
}

void scene_greeting_5(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    draw_greeting(GreetingWords[4], 2.5f, 3.0f * s[55], 3.0f * s[45] + 10.0f, s, 1.0f, 0.0f, 0.0f);
}

void scene_greeting_6(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    draw_greeting(GreetingWords[5], 2.5f, 3.0f * s[55] - 2.0f, 3.0f * s[45] + 10.0f, s, 1.0f, 0.0f, 0.0f);
}

void scene_greeting_7(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    // No green: over green the strokes show magenta.
    draw_greeting(GreetingWords[6], 1.6f, 3.0f * s[55] - 7.0f, 3.0f * s[45], s, 1.0f, 0.0f, 1.0f);
}

void scene_greeting_8(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    draw_greeting(GreetingWords[7], 3.0f, 3.0f * s[55], 3.0f * s[45], s, 1.0f, 0.0f, 1.0f);
}

} // namespace hovetra
