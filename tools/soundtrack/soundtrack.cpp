// Renders the demo's soundtrack as Ogg Vorbis:   soundtrack OUTPUT.ogg
// or a plain test tone (the tests' fixtures):    soundtrack tone OUTPUT.ogg RATE CHANNELS FRAMES HZ AMPLITUDE
// [ONSET]
#include "tools/soundtrack/meter.h"
#include "tools/soundtrack/ogg_writer.h"
#include "tools/soundtrack/score.h"
#include "tools/soundtrack/synth.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace hovetra::soundtrack;

constexpr float QUALITY = 0.45f; // Vorbis VBR quality: about 128 kbit/s for this piece

// Writes `bytes` through a temporary name and renames, so a half-written file never looks like music.
bool write_bytes(const char *path, const std::vector<uint8_t> &bytes) {
    std::string partial = std::string(path) + ".part";
    std::FILE *file = std::fopen(partial.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file) ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(partial.c_str(), path) == 0) return true;
    std::fprintf(stderr, "soundtrack: cannot write %s\n", path);
    std::remove(partial.c_str());
    return false;
}

void print_figures(const char *what, const MasterFigures &m) {
    std::printf("soundtrack %s: %.1f LUFS, true peak %+.2f dBTP, loudest 3 s %.1f LUFS, %ld samples at full "
                "scale, DC at most %.4f in a 10 s block\n",
                what, m.integrated, m.true_peak, m.loudest_3s, m.clipped, m.worst_dc);
}

// True when the decoded music meets every target; says which it misses.
bool meets_targets(const MasterFigures &m) {
    bool ok = true;
    auto miss = [&ok](bool failed, const char *what) {
        if (failed) std::fprintf(stderr, "soundtrack: misses its target: %s\n", what);
        ok = ok && !failed;
    };
    miss(!(std::fabs(m.integrated - TARGET_LOUDNESS) <= LOUDNESS_TOLERANCE), "integrated loudness");
    miss(!(m.true_peak <= MAX_TRUE_PEAK), "true peak");
    miss(!(m.loudest_3s <= MAX_LOUDEST_3S), "loudest 3 s");
    miss(!(m.worst_dc <= MAX_BLOCK_DC), "DC offset");
    miss(m.clipped != 0, "samples at full scale");
    return ok;
}

// Renders the piece, encodes it, decodes it again and writes it only when the decoded sound meets the
// targets: the encoder moves the peaks, so only the decoded sound tells.
int render_piece(const char *path) {
    perform();
    std::vector<float> samples;
    master(&samples, fade_start());
    MasterFigures mastered, decoded;
    std::vector<uint8_t> bytes;
    std::vector<float> heard;
    int channels = 0, rate = 0;
    if (!measure_master(samples.data(), FRAMES, RATE, &mastered) ||
        !encode_ogg_vorbis(samples.data(), FRAMES, 2, RATE, QUALITY, &bytes) ||
        !decode_ogg_vorbis(bytes, &heard, &channels, &rate) || channels != 2 ||
        !measure_master(heard.data(), static_cast<int64_t>(heard.size() / 2), rate, &decoded)) {
        std::fprintf(stderr, "soundtrack: cannot encode and check %s\n", path);
        return 1;
    }
    print_figures("master", mastered);
    print_figures("decoded", decoded);
    if (!meets_targets(decoded)) return 1;
    return write_bytes(path, bytes) ? 0 : 1;
}

// Writes through a temporary name and renames, so a half-written file never looks like music.
bool write(const char *path, const std::vector<float> &samples, long frames, int channels, int rate) {
    std::string partial = std::string(path) + ".part";
    if (write_ogg_vorbis(partial.c_str(), samples.data(), frames, channels, rate, QUALITY) &&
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
    if (argc == 2) return render_piece(argv[1]);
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
