// The chain of twenty time windows: per-frame work, cell mode and end time of each.
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <cstdio>

namespace hovetra {

float LastShownTime = 0.0f;
int32_t CurrentWindow = 0;
void (*BeforeConvertHook)() = nullptr;

namespace {

// One frame of a window's work at scene time t; returns the frame's cell mode. Each window's work stays
// a function of its own: inlined into the timeline, they all made one function of 86 KB in the browser
// build, which the browser compiled fully only after many frames, in one long pause, and which carried
// the frame loop's stack saving for the waits through every scene.
using WindowWork = int32_t (*)(float t);

// Frames until the t of the frame just shown reaches the end time (t widened to double). One function
// for every window, apart from the start-up, so that the frame loop the browser compiles is small.
[[gnu::noinline]] void run_window(int32_t window, double end, WindowWork work) {
    CurrentWindow = window;
    float t;
    do {
        t = scene_time_now();
        SceneTime = t;
        CellMode = work(t);
        if (BeforeConvertHook) BeforeConvertHook();
        convert_frame(CellMode);
        present_frame();
        LastShownTime = t;
    } while (static_cast<double>(t) < end);
}

// A later window is entered only while the last shown t is below its end time.
void run_window_if_open(int32_t window, double end, WindowWork work) {
    if (static_cast<double>(LastShownTime) < end) run_window(window, end, work);
}

[[gnu::noinline]] int32_t cube_grid_window(float t) {
    scene_cube_grid(t);
    emboss_frame();
    return 0;
}

[[gnu::noinline]] int32_t rose_window(float t) {
    scene_rose_surface(t + t);
    blur_frame_box();
    ripple_contrast_frame(t);
    return 5;
}

[[gnu::noinline]] int32_t cube_ring_window(float t) {
    scene_cube_ring(t);
    return 0;
}

[[gnu::noinline]] int32_t banner_window(float t) {
    SceneChoice choice = choose_window4_scene(t);
    choice.scene(t);
    return choice.mode;
}

[[gnu::noinline]] int32_t claw_arm_window(float t) {
    draw_spectrum_rings();
    scene_claw_arm(t);
    const float *bins = platform::FSOUND_DSP_GetSpectrum();
    return bins[4] >= 0.5f ? 2 : 1; // NaN compares false: mode 1
}

[[gnu::noinline]] int32_t claw_ring_window(float t) {
    draw_spectrum_rings();
    scene_claw_ring(t);
    return 0;
}

[[gnu::noinline]] int32_t head_window(float t) {
    scene_fractal_backdrop(t);
    scene_head(t);
    return 0;
}

[[gnu::noinline]] int32_t pillar_window(float t) {
    scene_pillar_field_over_ripples(t);
    return 0;
}

[[gnu::noinline]] int32_t creature_window(float t) {
    scene_creature(t);
    tint_frame();
    return 0;
}

[[gnu::noinline]] int32_t swirl_scroller_window(float t) {
    if (!shows_picture_scroller(t)) {
        scene_newton_swirl(t);
        scene_pulse_cube(t);
    } else {
        draw_picture_scroller(t);
        tint_frame();
    }
    return 0;
}

[[gnu::noinline]] int32_t sphere_orbit_window(float t) {
    scene_sphere_orbit(t);
    return 0;
}

[[gnu::noinline]] int32_t spiked_window(float t) {
    scene_spiked(t);
    return 0;
}

[[gnu::noinline]] int32_t greetings_window(float t) {
    scene_blue_relief(t);
    SceneChoice choice = choose_greeting(t);
    choice.scene(t);
    return choice.mode;
}

[[gnu::noinline]] int32_t torus_window(float t) {
    scene_swinging_sources(t);
    scene_lobed_torus(t);
    return 0;
}

[[gnu::noinline]] int32_t logo_window(float t) {
    if (shows_group_logo(t)) {
        scene_cube_lattice(t);
        scene_group_logo(t);
        return 13;
    }
    scene_striped_torus(t);
    return 0;
}

[[gnu::noinline]] int32_t point_sphere_window(float t) {
    scene_bumpy_sphere_points(t);
    blur_frame_weighted();
    tint_frame_channels();
    return 0;
}

[[gnu::noinline]] int32_t spectrum_stack_window(float t) {
    scene_bumpy_sphere_points(t);
    blur_frame_weighted();
    tint_frame();
    scene_spectrum_stack(t);
    return 0;
}

[[gnu::noinline]] int32_t newton_window(float t) {
    scene_newton_swirl(t);
    return 0;
}

[[gnu::noinline]] int32_t sponge_window(float t) {
    scene_sponge_march(t);
    return 1;
}

[[gnu::noinline]] int32_t credits_window(float t) {
    scene_sponge_march(t);
    invert_frame();
    blur_frame_weighted();
    emboss_frame();
    tint_frame();
    scene_credits(t);
    return 4;
}

} // namespace

// Sub-window bounds are compared in single precision, strictly, in the order given.
SceneChoice choose_window4_scene(float t) {
    if (23.168f < t && t < 26.168f) return {scene_sphere_cloud, 5};
    if (t > 33.146f) return {scene_computer, 1};
    if (t > 29.844f) return {scene_sphere_chain, 1};
    return {scene_banner_drum, (19.937f < t && t < 21.937f) ? 6 : 5};
}

SceneChoice choose_greeting(float t) {
    if (t < 117.54f) return {scene_greeting_1, 12};
    if (t < 119.2f) return {scene_greeting_2, 1};
    if (t < 120.85f) return {scene_greeting_3, 0};
    if (t < 122.51f) return {scene_greeting_4, 0};
    if (t < 124.1644f) return {scene_greeting_5, 0};
    if (t < 125.82f) return {scene_greeting_6, 8};
    if (t < 127.47f) return {scene_greeting_7, 4};
    return {scene_greeting_8, 0};
}

bool shows_picture_scroller(float t) {
    return !(t < 87.98f);
}
bool shows_group_logo(float t) {
    return t > 166.09f;
}

namespace {
const char *sub_scene_name(void (*scene)(float)) {
    struct {
        void (*scene)(float);
        const char *name;
    } names[] = {{scene_sphere_cloud, "sphere cloud"}, {scene_computer, "computer"},
                 {scene_sphere_chain, "sphere chain"}, {scene_banner_drum, "banner drum"},
                 {scene_greeting_1, "greeting 1"},     {scene_greeting_2, "greeting 2"},
                 {scene_greeting_3, "greeting 3"},     {scene_greeting_4, "greeting 4"},
                 {scene_greeting_5, "greeting 5"},     {scene_greeting_6, "greeting 6"},
                 {scene_greeting_7, "greeting 7"},     {scene_greeting_8, "greeting 8"}};
    for (auto &n : names)
        if (n.scene == scene) return n.name;
    return "?";
}
} // namespace

void window_label(int32_t window, float t, char *label, int size) {
    const char *part = "";
    switch (window) {
    case 4:
        part = sub_scene_name(choose_window4_scene(t).scene);
        break;
    case 10:
        part = shows_picture_scroller(t) ? "picture scroller" : "swirl + pulse cube";
        break;
    case 13:
        part = sub_scene_name(choose_greeting(t).scene);
        break;
    case 15:
        part = shows_group_logo(t) ? "lattice + logo" : "striped torus";
        break;
    }
    std::snprintf(label, static_cast<size_t>(size), part[0] ? "%d %s" : "%d", static_cast<int>(window), part);
}

void run_timeline() {
    run_window(1, 3.32, cube_grid_window); // the first window always shows a frame
    run_window_if_open(2, 16.57, rose_window);
    run_window_if_open(3, 18.57, cube_ring_window);
    run_window_if_open(4, 36.43, banner_window);
    run_window_if_open(5, 49.68, claw_arm_window);
    run_window_if_open(6, 56.27, claw_ring_window);
    run_window_if_open(7, 62.32, head_window);
    run_window_if_open(8, 76.18, pillar_window);
    run_window_if_open(9, 82.78, creature_window);
    run_window_if_open(10, 96.02, swirl_scroller_window);
    run_window_if_open(11, 109.25f, sphere_orbit_window); // the one end time kept in single precision
    run_window_if_open(12, 115.89, spiked_window);
    run_window_if_open(13, 129.126, greetings_window);
    run_window_if_open(14, 156.09, torus_window);
    run_window_if_open(15, 169.051, logo_window);
    run_window_if_open(16, 175.4722, point_sphere_window);
    if (static_cast<double>(LastShownTime) < 182.1) {
        OverlayFlag = 1; // set once on entering, kept for the whole window
        run_window(17, 182.1, spectrum_stack_window);
    }
    OverlayFlag = 0; // cleared whether or not the window above ran
    run_window_if_open(18, 185.1, newton_window);
    run_window_if_open(19, 206.32, sponge_window);
    run_window_if_open(20, 212.6, credits_window);
}

} // namespace hovetra
