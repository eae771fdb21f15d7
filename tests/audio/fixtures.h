// Small Ogg Vorbis fixtures made on the spot, and files to hand to the stream opener.
#pragma once
#include "tools/soundtrack/ogg_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace hovetra::fixtures {

// Interleaved samples: a sine of `hz` at `amplitude` on every channel, silent before `onset` frames.
inline std::vector<float> sine_samples(int rate, int channels, long frames, double hz, float amplitude,
                                       long onset = 0) {
    std::vector<float> samples(static_cast<size_t>(frames * channels), 0.0f);
    for (long i = onset; i < frames; ++i) {
        float v = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * hz * (i - onset) / rate));
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i * channels + c)] = v;
    }
    return samples;
}

inline std::vector<uint8_t> sine_ogg(int rate, int channels, long frames, double hz, float amplitude,
                                     long onset = 0) {
    std::vector<float> samples = sine_samples(rate, channels, frames, hz, amplitude, onset);
    std::vector<uint8_t> bytes;
    soundtrack::encode_ogg_vorbis(samples.data(), frames, channels, rate, 0.5f, &bytes);
    return bytes;
}

inline std::string temp_path(const char *name) {
    return std::string(::testing::TempDir()) + name;
}

// A file holding `bytes`, removed when the object goes.
struct TempFile {
    std::string path;
    TempFile(std::string where, const std::vector<uint8_t> &bytes) : path(std::move(where)) {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (f) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
};

} // namespace hovetra::fixtures
