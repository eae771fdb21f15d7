// Loudness, true peak, clipping and DC of a stereo master, measured as EBU R 128 and ITU-R BS.1770 define
// them (libebur128), to check the soundtrack against its targets.
#pragma once
#include <cstdint>

namespace hovetra::soundtrack {

// What the master is checked by.
struct MasterFigures {
    double integrated = 0.0; // LUFS, gated loudness of the whole
    double loudest_3s = 0.0; // LUFS, loudest short-term (3 s) loudness, read every 100 ms
    double true_peak = 0.0;  // dBTP, four times oversampled, both channels
    double worst_dc = 0.0;   // largest |mean| of one channel over a 10 s block (the last may be shorter)
    long clipped = 0;        // samples at |x| >= 0.999
};

// Measures `frames` interleaved stereo frames at `rate`. False when the meter cannot start.
bool measure_master(const float *samples, int64_t frames, int rate, MasterFigures *figures);

// The soundtrack's targets after Vorbis encoding and decoding.
constexpr double TARGET_LOUDNESS = -10.0;  // LUFS, integrated
constexpr double LOUDNESS_TOLERANCE = 1.0; // LU either side
constexpr double MAX_TRUE_PEAK = -1.0;     // dBTP
constexpr double MAX_LOUDEST_3S = -6.0;    // LUFS
constexpr double MAX_BLOCK_DC = 0.002;     // |mean| of a channel in every 10 s block

} // namespace hovetra::soundtrack
