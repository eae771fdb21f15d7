// How the page runs the demo: live on the real clock, or on a 30 fps virtual clock to show one frame or
// to time every frame. The backend asks these at each clock reading and each presented frame.
#pragma once
#include <cstdint>

namespace platform::web {

bool on_virtual_clock(); // a test or timing run: no sound, the clock below instead of the page's
uint32_t virtual_ms();   // the virtual clock: frame n at round(n * 1000 / 30) ms
bool silenced();         // every spectrum bin 0 and no sound
bool past_end();         // a timing run's clock has jumped past the last window: no frame reads the music
// Shows a finished frame as the mode wants it: drawn and waited on in the live run; counted, timed or
// shown once on the virtual clock.
void present_cells(const uint8_t *chars, const uint16_t *attrs);
// Live runs: the start screen until the user starts the demo with a key or click, which lets the page
// play sound, and until the page has decoded the music file when a stream opened (`music`). Timing runs
// wait unseen while the page warms up; test runs go straight on.
void wait_for_start(bool music);
// The music has just started: the timeline's first frame begins, and with it the first timed frame.
void music_started();
// Draws 80 x 50 cells into the canvas with the 8x8 font and console colours, one font pixel per pixel.
void draw_to_canvas(const uint8_t *chars, const uint16_t *attrs);

} // namespace platform::web
