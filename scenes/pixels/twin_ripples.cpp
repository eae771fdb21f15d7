// Twin ripples scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_twin_ripples(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
