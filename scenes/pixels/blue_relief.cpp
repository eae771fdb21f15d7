// Blue relief scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_blue_relief(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
