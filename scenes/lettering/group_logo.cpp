// Group logo scene: "Hovetra" letter by letter, each in its own colour, widths pulsing along the word.
#include "scenes/scenes.h"
#include "shapes/shapes.h"

#include <cmath>

namespace hovetra {

namespace {

constexpr float LETTER_COLOURS[7][3] = {{1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0},
                                        {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};

} // namespace

void scene_group_logo(float t) {
    ShapeScale = 3.0f;
    ShapeOriginX = -20.0f;
    ShapeOriginY = 0.0f;
    const float six_t = 6.0f * t;
    for (int k = 0; k < 7; ++k) {
        // width 1 to 2, the wave running along the word; the phase is summed in double
        ShapeLineWidth = static_cast<float>(std::cos(static_cast<double>(six_t) + k) * 0.5 + 1.5);
        draw_glyph(GroupLogoWord.glyphs[k]);
        const float *colour = LETTER_COLOURS[k];
        composite_shape_mask(colour[0], colour[1],
                             colour[2]); // one letter at a time: it covers the one before
    }
}

} // namespace hovetra
