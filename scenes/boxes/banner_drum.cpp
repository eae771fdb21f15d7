// Banner drum scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_banner_drum(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
