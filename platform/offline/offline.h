// Offline backend: a virtual clock and a settable spectrum, no terminal and no sound device.
// The music file is decoded and its spectrum follows the virtual clock from FSOUND_Stream_Play on;
// a spectrum set here overrides it. Frames, the title and message boxes are recorded for reading back.
#pragma once
#include <cstdint>

namespace platform::offline {

void set_time_ms(uint32_t ms);          // what timeGetTime returns from now on
uint32_t time_ms();
void set_spectrum(const float *bins, int count);  // bins past count read 0; overrides the music
void set_spectrum_all(float value);               // overrides the music
void clear_spectrum();                            // back to the music's spectrum (zero when none plays)
void push_key(int key);                 // queued for _kbhit/_getch
// Called after every presented frame (the attribute write), e.g. to advance the clock.
void set_present_hook(void (*hook)());

int present_count();
const char *presented_chars();      // 4000 bytes of the last frame
const uint16_t *presented_attrs();  // 4000 attributes of the last frame
const char *title();
int message_box_count();
const char *last_message_text();
const char *last_message_caption();

// Back to the start state: clock 0, no spectrum override, nothing playing, no keys, no hook,
// counters cleared. An open stream stays open for its owner to close.
void reset();

} // namespace platform::offline
