// Scene routines: each takes the scene time t in seconds and paints FrameBuffer for one frame.
#pragma once
#include <array>
#include <cstdint>

#include "render3d/render3d.h"

namespace hovetra {

// Model scenes (scenes/models/).
extern int32_t HeadExtraStart; // first slot of the head's fang and eyes (143), drawn white; set every frame
void scene_computer(float t);
void scene_head(float t);
void scene_creature(float t);
void scene_spiked(float t);

// Box scenes (scenes/boxes/).
void scene_cube_grid(float t);
void scene_cube_ring(float t);
void scene_banner_drum(float t);
void scene_claw_arm(float t);
void scene_claw_ring(float t);
void scene_pillar_field(float t);
// The twin ripples and the pillar field over them at scene time t, as one frame of the window shows them.
void scene_pillar_field_over_ripples(float t);
void scene_pulse_cube(float t);
void scene_sphere_orbit(float t);
void scene_cube_lattice(float t);
void scene_spectrum_stack(float t);

// Banner lettering, 8 rows x 128 columns at 128*row + column: 0 ink, 1 paper; column 0 scrolls in first.
extern const std::array<float, 8 * 128> BannerBitmap;
// Tenth-second count at which the banner's current pass began; 0 at start-up.
extern int32_t BannerScrollBase;
// Writes the ten boxes of a claw arm (120 triangles) into slots first..first+119, placed by P; the cube
// must be in slots 1..12. Returns first + 120.
int32_t append_claw_arm(float shoulder, float elbow, float wrist, float spin, float knuckle, float tip,
                        const Matrix3 &placement, int32_t first);

// Surface and sphere scenes (scenes/surfaces/).
void scene_rose_surface(float t);
void scene_sphere_cloud(float t);
void scene_sphere_chain(float t);
void scene_lobed_torus(float t);
void scene_striped_torus(float t);

// Pixel scenes (scenes/pixels/).
void scene_fractal_backdrop(float t);
void scene_twin_ripples(float t);
void scene_newton_swirl(float t);
void scene_blue_relief(float t);
void scene_swinging_sources(float t);
void scene_bumpy_sphere_points(float t);
void scene_sponge_march(float t);

// Sponge settings written by scene_sponge_march at the start of every frame and read by sponge_sample.
struct SpongeSettings {
    float LightDir[3]; // unit light direction, turned with the camera each frame
    float HitFlag;     // 0 at the start of each ray, 1 once sponge_sample met solid material
    float Levels;      // 1: the tunnel test runs while its counter is <= 1, i.e. twice
    float CubeSize;    // 60: the sponge fills 0..60 on every axis
    float HoleHigh;    // 40: upper bound of the middle third
    float Third;       // 20: one third, and lower bound of the middle third
};
extern SpongeSettings SpongeParams;

// Colour of one sponge sample; red and blue are always 0.
struct SpongeColour {
    float r, g, b;
};
// Solid sponge at (px, py, pz): the face's green (0, d^2, 0) and HitFlag = 1; else black, HitFlag unchanged.
SpongeColour sponge_sample(float px, float py, float pz);

// Lettering scenes (scenes/lettering/).
// One stroke of a letter between two points of its word's design grid (x right, y down, in units).
struct Stroke {
    int8_t x1, y1, x2, y2;
};
// One letter: the strokes drawn (and, in the group logo, composited) together.
struct Glyph {
    char letter;
    const Stroke *strokes;
    int32_t count;
};
// One word or line of lettering, its letters from left to right.
struct Word {
    const Glyph *glyphs;
    int32_t count;
};
extern const Word GreetingWords[8]; // the words of scene_greeting_1 .. scene_greeting_8
extern const Word GroupLogoWord;    // "Hovetra", one colour and width per letter
extern const Word CreditsLines[2];  // "Quellbranox", then "Morv" in square brackets
// draw_shape_line for every stroke of one letter / of every letter of a word.
void draw_glyph(const Glyph &glyph);
void draw_word(const Word &word);

void scene_greeting_1(float t);
void scene_greeting_2(float t);
void scene_greeting_3(float t);
void scene_greeting_4(float t);
void scene_greeting_5(float t);
void scene_greeting_6(float t);
void scene_greeting_7(float t);
void scene_greeting_8(float t);
void scene_group_logo(float t);
void scene_credits(float t);

} // namespace hovetra
