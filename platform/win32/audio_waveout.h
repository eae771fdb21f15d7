// The Windows sound device: a stream played through waveOut, position read back from the device.
#pragma once
#include "platform/audio/audio.h"

namespace platform::win32 {

// Plays 16-bit mono or stereo streams on the default waveOut device, decoding them block by block on
// a feeder thread of its own. start() is false when there is no device (waveOutOpen fails) or the
// stream has no frames or more than two channels; the caller then keeps time by the clock. Only one
// stream plays at a time.
extern const audio::Output WaveOut;

} // namespace platform::win32
