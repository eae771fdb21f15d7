// Spectrum analysis: where a tone shows, how loud it reads, and which frames are analysed.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <kissfft.hh>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace hovetra {
namespace {

using platform::audio::FFT_SIZE;
using platform::audio::Sound;
using platform::audio::SPECTRUM_GAIN;
using platform::audio::SPECTRUM_SIZE;

// A sound with a sine of `hz` at `amplitude` (full scale 1) on the given channels, from frame `onset` on.
Sound tone(int rate, int channels, long frames, double hz, double amplitude, long onset = 0, int only = -1) {
    Sound sound;
    sound.rate = rate;
    sound.channels = channels;
    sound.frames = frames;
    sound.samples.assign(static_cast<size_t>(frames * channels), 0);
    for (long i = onset; i < frames; ++i) {
        double v = amplitude * std::sin(2.0 * 3.141592653589793 * hz * (i - onset) / rate);
        auto s = static_cast<int16_t>(std::lround(std::clamp(v * 32768.0, -32768.0, 32767.0)));
        for (int c = 0; c < channels; ++c)
            if (only < 0 || c == only) sound.samples[static_cast<size_t>(i * channels + c)] = s;
    }
    return sound;
}

int loudest_bin(const float *bins) {
    return static_cast<int>(std::max_element(bins, bins + SPECTRUM_SIZE) - bins);
}

struct ToneCase {
    int rate, channels, only;
    double bin;       // the tone's frequency in bins (k * rate / FFT_SIZE Hz for bin k)
    double amplitude; // of full scale; the analysis gain scales it
    int peak;
    float reading; // expected value at the peak
    float tolerance;
};

TEST(Spectrum, ToneReadsItsAmplitudeTimesTheGainInItsBin) {
    ASSERT_EQ(SPECTRUM_GAIN, 2.0f); // the amplitudes below are chosen for it
    const ToneCase cases[] = {
        {44100, 2, -1, 4.0, 0.5, 4, 1.0f, 0.01f}, // half full scale on both channels reads 1
        {44100, 1, -1, 40.0, 0.25, 40, 0.5f, 0.01f},
        {48000, 2, -1, 55.0, 0.5, 55, 1.0f, 0.01f},
        {22050, 2, 0, 10.0, 0.5, 10, 0.5f, 0.01f}, // left channel only: half in the mono mix
        {44100, 2, -1, 7.5, 0.5, 7, 0.85f, 0.02f}, // half-way between bins: Hann's scalloping
        {44100, 2, -1, 300.0, 0.5, 300, 1.0f, 0.01f},
        {44100, 2, -1, 20.0, 0.1, 20, 0.2f, 0.01f}, // a quiet tone, far from the clamp
    };
    float bins[SPECTRUM_SIZE];
    for (const ToneCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, bin " << c.bin << ", channel " << c.only);
        Sound sound = tone(c.rate, c.channels, 8192, c.bin * c.rate / FFT_SIZE, c.amplitude, 0, c.only);
        platform::audio::analyse_spectrum(sound, 6000, bins);
        int peak = loudest_bin(bins);
        if (c.bin == 7.5) {
            EXPECT_TRUE(peak == 7 || peak == 8);
        } else {
            EXPECT_EQ(peak, c.peak);
        }
        EXPECT_NEAR(bins[peak], c.reading, c.tolerance);
        for (int k = 0; k < SPECTRUM_SIZE; ++k) {
            if (std::abs(k - c.bin) <= 4) continue; // Hann leaks only into the nearest bins
            EXPECT_LT(bins[k], 0.01f) << "bin " << k;
        }
    }
}

TEST(Spectrum, SilenceAndPositionsOutsideTheSoundReadZero) {
    Sound silent = tone(44100, 2, 8192, 1000.0, 0.0);
    Sound loud = tone(44100, 2, 8192, 1000.0, 1.0);
    float bins[SPECTRUM_SIZE];
    const struct {
        const Sound *sound;
        int64_t frame;
    } cases[] = {
        {&silent, 4096}, {&loud, 0}, {&loud, -5000}, {&loud, 8192 + FFT_SIZE}, {&loud, INT64_MAX / 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        std::fill(bins, bins + SPECTRUM_SIZE, 7.0f);
        platform::audio::analyse_spectrum(*c.sound, c.frame, bins);
        for (int k = 0; k < SPECTRUM_SIZE; ++k) ASSERT_EQ(bins[k], 0.0f) << "bin " << k;
    }
}

// The analysis looks back from the position: a tone starting at frame 4096 is unheard at 4096
// and fully there FFT_SIZE frames later.
TEST(Spectrum, AnalysesTheFramesBeforeThePosition) {
    Sound sound = tone(44100, 1, 8192, 8.0 * 44100 / FFT_SIZE, 0.5, 4096);
    float bins[SPECTRUM_SIZE];
    platform::audio::analyse_spectrum(sound, 4096, bins);
    EXPECT_EQ(*std::max_element(bins, bins + SPECTRUM_SIZE), 0.0f);
    platform::audio::analyse_spectrum(sound, 4096 + FFT_SIZE / 2, bins);
    EXPECT_GT(bins[8], 0.2f);
    EXPECT_LT(bins[8], 0.8f);
    platform::audio::analyse_spectrum(sound, 4096 + FFT_SIZE, bins);
    EXPECT_NEAR(bins[8], 1.0f, 0.01f);
}

TEST(Spectrum, ClippedSquareWaveStaysWithinZeroToOne) {
    Sound sound = tone(44100, 2, 4096, 4.0 * 44100 / FFT_SIZE, 1.0);
    for (int16_t &s : sound.samples) s = s >= 0 ? 32767 : -32768; // a square's fundamental is 4/pi
    float bins[SPECTRUM_SIZE];
    platform::audio::analyse_spectrum(sound, 3000, bins);
    EXPECT_EQ(bins[4], 1.0f);
    for (int k = 0; k < SPECTRUM_SIZE; ++k) {
        EXPECT_GE(bins[k], 0.0f);
        EXPECT_LE(bins[k], 1.0f);
    }
}

// The analysis written plainly: mono mix, Hann window, kissfft's real transform, the library's
// magnitudes, scaled and clamped.
void library_analysis(const int16_t *frames, int channels, float *bins) {
    static const kissfft<float> fft(FFT_SIZE / 2, false);
    std::vector<float> mono(FFT_SIZE);
    std::vector<std::complex<float>> out(FFT_SIZE / 2);
    const float mix = 1.0f / (32768.0f * static_cast<float>(channels));
    for (int n = 0; n < FFT_SIZE; ++n) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += frames[n * channels + c];
        const float hann =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * n / FFT_SIZE));
        mono[static_cast<size_t>(n)] = sum * mix * hann;
    }
    fft.transform_real(mono.data(), out.data());
    const float scale = SPECTRUM_GAIN * 4.0f / FFT_SIZE;
    bins[0] = std::fabs(out[0].real()) * 0.5f * scale;
    for (int k = 1; k < SPECTRUM_SIZE; ++k) bins[k] = std::abs(out[static_cast<size_t>(k)]) * scale;
    for (int k = 0; k < SPECTRUM_SIZE; ++k) bins[k] = std::min(std::max(bins[k], 0.0f), 1.0f);
}

// The analysis's vector stereo mix and inline magnitudes give exactly the plain spectrum (the scenes'
// pictures depend on every bit): noise at several loudnesses, a tone, full-scale extremes, over one, two
// and six channels.
TEST(Spectrum, BitForBitThePlainAnalysis) {
    std::mt19937 random(12345);
    float bins[SPECTRUM_SIZE], expected[SPECTRUM_SIZE];
    for (int channels : {1, 2, 6}) {
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE(::testing::Message() << channels << " channels, trial " << trial);
            std::vector<int16_t> frames(static_cast<size_t>(FFT_SIZE * channels));
            const int loudness = trial < 8 ? 1 << (2 * trial + 1) : 32768; // 2 .. 32768
            std::uniform_int_distribution<int> noise(-loudness, loudness - 1);
            for (size_t i = 0; i < frames.size(); ++i) {
                if (trial == 8)
                    frames[i] = static_cast<int16_t>(std::lround(20000.0 * std::sin(0.3 * (i / channels))));
                else if (trial == 9)
                    frames[i] = static_cast<int16_t>((i / channels) % 2 ? 32767 : -32768);
                else if (trial == 10)
                    frames[i] = -32768;
                else
                    frames[i] = static_cast<int16_t>(noise(random));
            }
            platform::audio::analyse_frames(frames.data(), channels, bins);
            library_analysis(frames.data(), channels, expected);
            for (int k = 0; k < SPECTRUM_SIZE; ++k) {
                uint32_t got_bits, expected_bits;
                std::memcpy(&got_bits, &bins[k], 4);
                std::memcpy(&expected_bits, &expected[k], 4);
                ASSERT_EQ(got_bits, expected_bits) << "bin " << k << ": " << bins[k] << " vs " << expected[k];
            }
        }
    }
}

} // namespace
} // namespace hovetra
