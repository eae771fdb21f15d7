// The page's side of the browser backend (platform/web/page_calls.js): drawing, title, clock, sound, waits.
#pragma once
#include <cstdint>

extern "C" {
void web_draw_pixels(const uint8_t *rgba, int width, int height); // one picture into the canvas
void web_set_title(const char *title);                            // the page title
uint32_t web_clock_ms(); // ms: the music's heard position while it plays, else performance.now()
void web_message_box(const char *text, const char *caption); // a note on the page; does not wait
// Plays the music file, as the page decoded it, through Web Audio from its first frame; 0 when the page's
// audio context is not running or its decoded sound is not the stream's length.
int web_audio_start(double frames, int channels, int rate);
double web_audio_heard_seconds(); // seconds of the sound the listener has heard, never going back
void web_audio_stop();
void web_frame_shown(float t, int frame); // the frame asked for by web_stop_at is on the canvas
// A span of the page clock named in the browser's timeline (a trace shows it): a slow timed frame.
void web_mark_span(const char *name, double start_ms, double end_ms);

// Waits that give the browser its turn; the demo's stack is kept (Asyncify) and resumed after.
void web_wait_frame(); // until the next animation frame
// Until the user starts the demo and, when a music stream opened (`music` 1), the page has decoded the file.
void web_wait_for_start(int music);
void web_yield();   // until the browser has run its pending work
void web_suspend(); // never resumes: the page keeps the last picture
}
