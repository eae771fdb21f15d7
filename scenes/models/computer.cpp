// Computer model scene: the monitor spinning about y in cyan on white, a yellow ball swelling with bin 5.
#include "platform/platform.h"
#include "scenes/models/model_scene.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_computer(float t) {
    const float *bins = platform::FSOUND_DSP_GetSpectrum();
    fill_background_hires(1.0f, 1.0f, 1.0f);
    build_computer_model();
    FocalLength = 200.0f;
    set_orbit_light(t);

    SphereList[0] = {0.0f, 0.0f, 0.0f, 5.0f * bins[5] + 7.0f}; // radius 7 in silence, about 12 when loud
    draw_sphere_hires(0, 1.0f, 1.0f, 0.0f);

    const Matrix3 R = rotation_matrix(0.0f, 3.0f * t, 0.0f); // half a turn a second about y
    draw_model_hires(R, {4.0f, 4.0f, 4.0f}, 0.0f, 0.0f, 1.0f, 1.0f);
    resolve_hires();
}

} // namespace hovetra
