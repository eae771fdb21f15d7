// Creature model scene: the creature stretched past the screen, spinning about y in cyan on white.
#include "scenes/models/model_scene.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_creature(float t) {
    fill_background_hires(1.0f, 1.0f, 1.0f);
    build_creature_model();
    FocalLength = 200.0f;
    set_orbit_light(t);

    const Matrix3 R = rotation_matrix(0.0f, 3.0f * t, 0.0f);
    draw_model_hires(R, {15.0f, 6.5f, 15.0f}, 0.0f, 0.0f, 1.0f, 1.0f); // wider than tall: 15 across, 6.5 up
    resolve_hires();
}

} // namespace hovetra
