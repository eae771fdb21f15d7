// Spiked model scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_spiked(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
