// Fractal backdrop scene.
#include "scenes/scenes.h"

namespace hovetra {

void scene_fractal_backdrop(float) {}  // not drawn yet: the window stays black

} // namespace hovetra
