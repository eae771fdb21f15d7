// Master measurements with libebur128: gated and short-term loudness, true peak; DC and clipping by count.
#include "tools/soundtrack/meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace hovetra::soundtrack {

// Two channels, so `samples` must be interleaved stereo; each mode enables one of the reads below.
bool measure_master(const float *samples, int64_t frames, int rate, MasterFigures *figures) {
    ebur128_state *meter = ebur128_init(2, static_cast<unsigned long>(rate),
                                        EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
    if (!meter) return false;
    *figures = MasterFigures{};
    figures->loudest_3s = -HUGE_VAL;
    // At 48000 Hz this gives 4800-frame chunks and 480000-frame DC blocks, so a hundred chunks
    // fill one block.
    const int64_t tenth = rate / 10;      // short-term loudness is read every 100 ms
    const int64_t dc_block = 10LL * rate; // frames per DC block
    double sum[2] = {0.0, 0.0};
    int64_t in_block = 0;
    for (int64_t from = 0; from < frames; from += tenth) {
        const int64_t n = std::min(tenth, frames - from);
        const float *s = samples + 2 * from;
        ebur128_add_frames_float(meter, s, static_cast<size_t>(n));
        double short_term = -HUGE_VAL;
        // Short-term loudness spans 3 s, so it is read only once that much has been fed (from
        // frame 144000 at 48000 Hz).
        if (from + n >= 3LL * rate && ebur128_loudness_shortterm(meter, &short_term) == EBUR128_SUCCESS)
            figures->loudest_3s = std::max(figures->loudest_3s, short_term);
        // Interleaved: i & 1 picks the left (even) or right (odd) sum; clipping counts samples,
        // not frames.
        for (int64_t i = 0; i < 2 * n; ++i) {
            sum[i & 1] += s[i];
            if (std::fabs(s[i]) >= 0.999f) ++figures->clipped;
        }
        in_block += n;
        // A shorter last block is averaged over its own frame count.
        if (in_block >= dc_block || from + n == frames) {
            for (double &c : sum) {
                figures->worst_dc = std::max(figures->worst_dc, std::fabs(c / static_cast<double>(in_block)));
                c = 0.0;
            }
            in_block = 0;
        }
    }
    double peak = 0.0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double p = 0.0;
        ebur128_true_peak(meter, channel, &p);
        peak = std::max(peak, p);
    }
    // A linear peak of 0.5 gives about -6.02 dBTP; a silent master (peak 0) gives -HUGE_VAL
    // instead of log10(0).
    figures->true_peak = peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
    double integrated = -HUGE_VAL;
    ebur128_loudness_global(meter, &integrated);
    figures->integrated = integrated;
    ebur128_destroy(&meter);
    return true;
}

} // namespace hovetra::soundtrack
