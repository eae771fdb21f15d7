// Spectrum analysis: Hann-windowed magnitude spectrum of the mono mix before a play position (kissfft).
#include "platform/audio/audio.h"

#include <kissfft.hh>

#include <cmath>
#include <complex>

namespace platform::audio {

// A sine at half full scale reads 1 in its bin. The soundtrack is mastered to -10 LUFS with its true
// peaks under -1 dBTP, so hardly a band stays above half full scale for long; at 2 (+6 dB) the scenes
// light as they did with the earlier master, which was 4.8 LU louder and clipped, and the low chord
// under the spectrum-tinted windows reads 0.3-0.4 in bins 4-6, the tint's bins.
const float SPECTRUM_GAIN = 2.0f;

namespace {

constexpr int HALF = FFT_SIZE / 2;

const kissfft<float> Fft(HALF, false); // a real transform of FFT_SIZE frames, done as HALF complex ones
float HannWindow[FFT_SIZE];
float Mono[FFT_SIZE];
std::complex<float> Transform[HALF];
int16_t SoundWindow[FFT_SIZE * MAX_CHANNELS]; // analyse_spectrum's frames, silence outside the sound

void build_window() {
    for (int n = 0; n < FFT_SIZE; ++n)
        HannWindow[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * n / FFT_SIZE));
}

} // namespace

void analyse_frames(const int16_t *frames, int channels, float *bins) {
    if (HannWindow[1] == 0.0f) build_window();
    if (channels < 1) channels = 1;
    // Full scale on every channel mixes to 1; the window's sum is FFT_SIZE / 2, and a sine's peak
    // collects half its amplitude, so 4 / FFT_SIZE maps a full-scale sine to 1, and the gain on top
    // maps a sine at half full scale to 1.
    const float mix = 1.0f / (32768.0f * static_cast<float>(channels));
    for (int n = 0; n < FFT_SIZE; ++n) {
        float sum = 0.0f;
        const int16_t *s = frames + n * channels;
        for (int c = 0; c < channels; ++c) sum += s[c];
        Mono[n] = sum * mix * HannWindow[n];
    }
    Fft.transform_real(Mono, Transform);
    const float scale = SPECTRUM_GAIN * 4.0f / FFT_SIZE;
    bins[0] = std::fabs(Transform[0].real()) * 0.5f * scale; // the constant term has no mirror image
    for (int k = 1; k < SPECTRUM_SIZE && k < HALF; ++k) bins[k] = std::abs(Transform[k]) * scale;
    for (int k = 0; k < SPECTRUM_SIZE; ++k) {
        float v = bins[k];
        bins[k] = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); // NaN cannot come from int16 input, but stays out
    }
}

void analyse_spectrum(const Sound &sound, int64_t frame, float *bins) {
    const int channels = sound.channels > 0 && sound.channels <= MAX_CHANNELS ? sound.channels : 1;
    for (int n = 0; n < FFT_SIZE; ++n) {
        const int64_t f = frame - FFT_SIZE + n;
        for (int c = 0; c < channels; ++c)
            SoundWindow[n * channels + c] = f >= 0 && f < sound.frames && sound.channels == channels
                                                ? sound.samples[static_cast<size_t>(f * channels + c)]
                                                : 0;
    }
    analyse_frames(SoundWindow, channels, bins);
}

} // namespace platform::audio
