// Renders the demo's soundtrack as Ogg Vorbis:   soundtrack OUTPUT.ogg
// or a plain test tone (the tests' fixtures):    soundtrack tone OUTPUT.ogg RATE CHANNELS FRAMES HZ AMPLITUDE
// [ONSET]
#include "tools/soundtrack/ogg_writer.h"
#include "tools/soundtrack/score.h"
#include "tools/soundtrack/synth.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes through a temporary name and renames, so a half-written file never looks like music.
bool write(const char *path, const std::vector<float> &samples, long frames, int channels, int rate) {
    std::string partial = std::string(path) + ".part";
    if (hovetra::soundtrack::write_ogg_vorbis(partial.c_str(), samples.data(), frames, channels, rate,
                                              0.45f) &&
        std::rename(partial.c_str(), path) == 0)
        return true;
    std::fprintf(stderr, "soundtrack: cannot write %s\n", path);
    std::remove(partial.c_str());
    return false;
}

// A sine of `hz` at `amplitude` on every channel, silent for the first `onset` frames.
std::vector<float> tone(int rate, int channels, long frames, double hz, double amplitude, long onset) {
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
    for (long i = onset; i < frames; ++i) {
        auto v =
            static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * hz * (i - onset) / rate));
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i) * channels + c] = v;
    }
    return samples;
}

} // namespace

int main(int argc, char **argv) {
    using namespace hovetra::soundtrack;
    if (argc == 2) {
        perform();
        std::vector<float> samples;
        master(&samples, fade_start());
        return write(argv[1], samples, FRAMES, 2, RATE) ? 0 : 1;
    }
    if ((argc == 8 || argc == 9) && std::string(argv[1]) == "tone") {
        int rate = std::atoi(argv[3]), channels = std::atoi(argv[4]);
        long frames = std::atol(argv[5]), onset = argc == 9 ? std::atol(argv[8]) : 0;
        if (rate > 0 && channels > 0 && channels <= 16 && frames > 0) {
            std::vector<float> samples =
                tone(rate, channels, frames, std::atof(argv[6]), std::atof(argv[7]), onset);
            return write(argv[2], samples, frames, channels, rate) ? 0 : 1;
        }
    }
    std::fprintf(
        stderr, "usage: %s OUTPUT.ogg\n       %s tone OUTPUT.ogg RATE CHANNELS FRAMES HZ AMPLITUDE [ONSET]\n",
        argv[0], argv[0]);
    return 2;
}
