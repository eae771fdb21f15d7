// Spectrum analysis: Hann-windowed magnitude spectrum of the mono mix before a play position (kissfft).
#include "platform/audio/audio.h"

#include <kissfft.hh>

#include <cmath>
#include <complex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// |z| as glibc's hypotf (behind std::abs) gives it for finite parts: the squares summed and rooted in double,
// where they are exact, then rounded once to float. Inline, and the same on every platform.
float magnitude(std::complex<float> z) {
    const double re = z.real(), im = z.imag();
    return static_cast<float>(std::sqrt(re * re + im * im));
}

// bins[k] = |Transform[k]| * scale for k from 1 to SPECTRUM_SIZE - 1 (a bin past HALF would be a mirror).
void magnitudes(float *bins, float scale) {
    static_assert(SPECTRUM_SIZE <= HALF, "every bin is a transform point");
    int k = 1;
#if defined(__SSE2__)
    for (; k + 2 <= SPECTRUM_SIZE; k += 2) { // two points: their squares in double, summed re + im
        const __m128 z = _mm_loadu_ps(reinterpret_cast<const float *>(Transform + k));
        __m128d low = _mm_cvtps_pd(z), high = _mm_cvtps_pd(_mm_movehl_ps(z, z));
        low = _mm_mul_pd(low, low);
        high = _mm_mul_pd(high, high);
        const __m128d sums = _mm_add_pd(_mm_unpacklo_pd(low, high), _mm_unpackhi_pd(low, high));
        const __m128 roots = _mm_cvtpd_ps(_mm_sqrt_pd(sums));
        _mm_storel_pi(reinterpret_cast<__m64 *>(bins + k), _mm_mul_ps(roots, _mm_set1_ps(scale)));
    }
#endif
    for (; k < SPECTRUM_SIZE; ++k) bins[k] = magnitude(Transform[k]) * scale;
}

// Mono from two interleaved channels: left + right (exact in float, as in int), times the mix, times
// the window; 0 + left, the general loop's first step, is left.
void mix_stereo(const int16_t *frames, float mix) {
#if defined(__SSE2__)
    static_assert(FFT_SIZE % 4 == 0, "whole registers");
    for (int n = 0; n < FFT_SIZE; n += 4) {
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(frames + 2 * n));
        const __m128 sums = _mm_cvtepi32_ps(_mm_madd_epi16(pairs, _mm_set1_epi16(1)));
        _mm_storeu_ps(Mono + n, _mm_mul_ps(_mm_mul_ps(sums, _mm_set1_ps(mix)), _mm_loadu_ps(HannWindow + n)));
    }
#else
    for (int n = 0; n < FFT_SIZE; ++n)
        Mono[n] =
            (static_cast<float>(frames[2 * n]) + static_cast<float>(frames[2 * n + 1])) * mix * HannWindow[n];
#endif
}

} // namespace

void analyse_frames(const int16_t *frames, int channels, float *bins) {
    if (HannWindow[1] == 0.0f) build_window();
    if (channels < 1) channels = 1;
    // Full scale on every channel mixes to 1; the window's sum is FFT_SIZE / 2, and a sine's peak
    // collects half its amplitude, so 4 / FFT_SIZE maps a full-scale sine to 1, and the gain on top
    // maps a sine at half full scale to 1.
    const float mix = 1.0f / (32768.0f * static_cast<float>(channels));
    if (channels == 2) {
        mix_stereo(frames, mix);
    } else {
        for (int n = 0; n < FFT_SIZE; ++n) {
            float sum = 0.0f;
            const int16_t *s = frames + n * channels;
            for (int c = 0; c < channels; ++c) sum += s[c];
            Mono[n] = sum * mix * HannWindow[n];
        }
    }
    Fft.transform_real(Mono, Transform);
    const float scale = SPECTRUM_GAIN * 4.0f / FFT_SIZE;
    bins[0] = std::fabs(Transform[0].real()) * 0.5f * scale; // the constant term has no mirror image
    magnitudes(bins, scale);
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
