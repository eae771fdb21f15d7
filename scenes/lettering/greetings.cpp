// Greeting word sequence: eight handles in soft strokes over the blue relief, shaken by the music.
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "shapes/shapes.h"

namespace hovetra {

// Each sub-scene: two high bins move the word right and down by up to 3 cells, bin 5 swells the
// strokes, and the whole word is composited once in its colour.

void scene_greeting_1(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 3.0f;
    ShapeOriginX = 3.0f * s[50] - 4.5f;
    ShapeOriginY = 3.0f * s[40] + 10.0f;
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[0]);
    composite_shape_mask(1.0f, 0.0f, 0.0f);
}

void scene_greeting_2(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 3.0f;
    ShapeOriginX = 3.0f * s[55] - 7.5f;
    ShapeOriginY = 3.0f * s[45];
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[1]);
    composite_shape_mask(1.0f, 0.0f, 0.0f);
}

void scene_greeting_3(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 3.0f;
    ShapeOriginX = 3.0f * s[55] + (80.0f - (t - 119.2f) * 95.0f); // enters at the right, 95 cells/s
    ShapeOriginY = 3.0f * s[45] + 5.0f;
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[2]);
    composite_shape_mask(1.0f, 1.0f, 1.0f);
}

void scene_greeting_4(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 2.5f;
    ShapeOriginX = 3.0f * s[55] - 4.0f;
    ShapeOriginY = 3.0f * s[45] + 10.0f;
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[3]);
    composite_shape_mask(1.0f, 0.0f, 0.0f);
}

void scene_greeting_5(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 2.5f;
    ShapeOriginX = 3.0f * s[55];
    ShapeOriginY = 3.0f * s[45] + 10.0f;
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[4]);
    composite_shape_mask(1.0f, 0.0f, 0.0f);
}

void scene_greeting_6(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 2.5f;
    ShapeOriginX = 3.0f * s[55] - 2.0f;
    ShapeOriginY = 3.0f * s[45] + 10.0f;
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[5]);
    composite_shape_mask(1.0f, 0.0f, 0.0f);
}

void scene_greeting_7(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 1.6f;
    ShapeOriginX = 3.0f * s[55] - 7.0f;
    ShapeOriginY = 3.0f * s[45];
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[6]);
    composite_shape_mask(1.0f, 0.0f, 1.0f); // no green: over green the strokes show magenta
}

void scene_greeting_8(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 3.0f;
    ShapeOriginX = 3.0f * s[55];
    ShapeOriginY = 3.0f * s[45];
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(GreetingWords[7]);
    composite_shape_mask(1.0f, 0.0f, 1.0f);
}

} // namespace hovetra
