// Browser backend: the console drawn into the page's canvas, the clock from the music's audio context
// while it plays, keys from the page, the music through Web Audio. The page drives it through these calls.
#pragma once
#include <cstdint>

extern "C" {
// Before the demo starts: render the first frame at or after `seconds` on a 30 fps virtual clock, show
// it and stop there (the timeline runs from 0 as the offline renderer runs it).
void web_stop_at(double seconds);
// Before the demo starts: time every frame on the 30 fps virtual clock up to `seconds` (or the end) for
// the table of web_bench_table; each frame is drawn too, and its drawing timed apart.
void web_bench_until(double seconds);
// Before the demo starts: every spectrum bin reads 0 and no sound is played.
void web_silence();
// A key from the page, for _kbhit and _getch; 27 is Escape.
void web_push_key(int key);
// Draws the start screen saying that the demo is loading (its tables and music come before the start).
void web_show_loading_screen();
// Per window and sub-scene: frames, median, min and max compute time and median drawing time in ms,
// as one text table.
const char *web_bench_table();
}
