// The sound device of the terminal backend: SDL2's audio output, with the position the listener hears.
#pragma once
#include "platform/audio/audio.h"

namespace platform::sdl {

// Starts SDL's audio subsystem; false when this machine has no audio driver that works.
bool init_audio();
// The device as the stream layer drives it. start() opens a device in the stream's own format and
// fails (the clock then drives the position) when there is none; heard_frame() counts the frames
// handed over minus those still buffered, advanced by the time since the last hand-over, and
// changes at most once a millisecond; stop() closes the device. The stream is decoded on SDL's thread.
const audio::Output *output();
void quit_audio();

} // namespace platform::sdl
