// Renders the demo's soundtrack and writes it as Ogg Vorbis: soundtrack OUTPUT.ogg
#include "tools/soundtrack/ogg_writer.h"
#include "tools/soundtrack/score.h"
#include "tools/soundtrack/synth.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    using namespace hovetra::soundtrack;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ogg\n", argv[0]);
        return 2;
    }
    perform();
    std::vector<float> samples;
    master(&samples, fade_start());
    // Written beside the target and renamed, so a half-written file never looks like music.
    std::string partial = std::string(argv[1]) + ".part";
    if (!write_ogg_vorbis(partial.c_str(), samples.data(), FRAMES, 2, RATE, 0.45f) ||
        std::rename(partial.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "soundtrack: cannot write %s\n", argv[1]);
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
