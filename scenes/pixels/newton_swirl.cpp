// Newton swirl scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_newton_swirl(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
