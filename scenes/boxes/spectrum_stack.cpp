// Spectrum stack scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_spectrum_stack(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
