// Closing credits scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_credits(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
