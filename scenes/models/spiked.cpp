// Spiked model scene: the model turned half around, rocking and twisting with bin 5, drifting nearer in red.
#include "platform/platform.h"
#include "scenes/models/model_scene.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_spiked(float t) {
    const float *bins = platform::FSOUND_DSP_GetSpectrum();
    build_spiked_model();
    FocalLength = 200.0f;
    set_orbit_light(t);

    const Matrix3 R = rotation_matrix(0.5f * fsin(t), PI, fsin(bins[5])); // no background: seams stay black
    const float d = 20.0f * (t - 106.0f);                                 // 65 at the window's start
    draw_model_hires(R, {8.0f, 8.0f, 8.0f}, d, 1.0f, 0.0f, 0.0f);
    resolve_hires();
}

} // namespace hovetra
