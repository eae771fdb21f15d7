// One showing: the demo's console calls sent to the viewers forked with it.
#pragma once
#include <csignal>

namespace platform::serve {

extern volatile sig_atomic_t StopRequested; // SIGINT or SIGTERM came

// In the listener, before any showing: opens the music once, so that the showings share its bytes.
void prepare_music(const char *music_file, const float *scene_time);
// In a showing's process, before the demo starts: frames at most fps a second; the viewers are
// restored and closed when the process ends.
void start_showing(double fps);

} // namespace platform::serve
