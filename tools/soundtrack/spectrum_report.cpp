// Prints how the music's spectrum reads in each time window of the demo, as the scenes would see it:
// soundtrack_report [MUSIC.ogg]. The offline backend plays the file on its virtual clock.
#include "platform/offline/offline.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

namespace {

// End times in seconds of the demo's twenty windows.
const double WINDOW_ENDS[20] = {3.32,    16.57,    18.57, 36.43,  49.68,  56.27,   62.32,
                                76.18,   82.78,    96.02, 109.25, 115.89, 129.126, 156.09,
                                169.051, 175.4722, 182.1, 185.1,  206.32, 212.6};

struct Range {
    int first, last;
    double sum = 0.0;
    float peak = 0.0f;
    long count = 0;
    void take(const float *s) {
        for (int k = first; k <= last; ++k) {
            sum += s[k];
            peak = std::max(peak, s[k]);
            ++count;
        }
    }
    double mean() const { return count ? sum / count : 0.0; }
};

} // namespace

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "Morv-Quintaleb.ogg";
    platform::offline::reset();
    platform::FSOUND_Init(44100, 16, 0);
    platform::Stream *stream = platform::FSOUND_Stream_Open(path, 0, 0, 0);
    if (!stream) {
        std::fprintf(stderr, "soundtrack_report: cannot open %s\n", path);
        return 1;
    }
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    platform::FSOUND_Stream_Play(-1, stream);
    std::printf(
        "window   start     end   bins 4-8 mean   max   bin 4>=0.5   any 0-55>0.5   bins 40-55 mean   max"
        "   bins 4-6 mean   max   bin 7 mean\n");
    double start = 0.0;
    for (int w = 0; w < 20; ++w) {
        // Bins 4-6 and 7 apart: the spectrum tint multiplies the picture by 4-6 and washes it white by 7.
        Range low{4, 8}, high{40, 55}, tint{4, 6}, wash{7, 7};
        long frames = 0, bin4_loud = 0, any_loud = 0;
        for (uint32_t ms = static_cast<uint32_t>(start * 1000.0); ms < WINDOW_ENDS[w] * 1000.0; ms += 10) {
            platform::offline::set_time_ms(ms); // one frame every 10 ms
            const float *s = platform::FSOUND_DSP_GetSpectrum();
            low.take(s);
            high.take(s);
            tint.take(s);
            wash.take(s);
            ++frames;
            if (s[4] >= 0.5f) ++bin4_loud;
            if (*std::max_element(s, s + 56) > 0.5f) ++any_loud;
        }
        std::printf("%6d %7.2f %7.2f %15.3f %5.3f %11.0f%% %13.0f%% %17.3f %5.3f %15.3f %5.3f %12.3f\n",
                    w + 1, start, WINDOW_ENDS[w], low.mean(), low.peak, 100.0 * bin4_loud / frames,
                    100.0 * any_loud / frames, high.mean(), high.peak, tint.mean(), tint.peak, wash.mean());
        start = WINDOW_ENDS[w];
    }
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
    platform::FSOUND_Stream_Close(stream);
    platform::FSOUND_Close();
    return 0;
}
