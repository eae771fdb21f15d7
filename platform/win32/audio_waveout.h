// The Windows sound device: a decoded sound played through waveOut, position read back from the device.
#pragma once
#include "platform/audio/audio.h"

namespace platform::win32 {

// Plays 16-bit mono or stereo sounds on the default waveOut device. start() is false when there is no
// device (waveOutOpen fails) or the sound has no frames or more than two channels; the caller then
// keeps time by the clock. Only one sound plays at a time.
extern const audio::Output WaveOut;

} // namespace platform::win32
