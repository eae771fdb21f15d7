// Closing credits scene: the author's and the musician's handles in cyan over the last picture.
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "shapes/shapes.h"

namespace hovetra {

void scene_credits(float) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    ShapeScale = 2.6f;
    ShapeOriginX = 3.0f * s[35];
    ShapeOriginY = 3.0f * s[25];
    ShapeLineWidth = s[5] + 0.8f;
    draw_word(CreditsLines[0]);
    draw_word(CreditsLines[1]);
    composite_shape_mask(0.0f, 1.0f, 1.0f); // both lines in one mask: overlaps take the larger coverage
}

} // namespace hovetra
