// Spectrum analysis: Hann-windowed magnitude spectrum of the mono mix before a play position.
#include "platform/audio/audio.h"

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

constexpr int HALF = FFT_SIZE / 2; // the real transform of FFT_SIZE frames is done as HALF complex points

// The complex transform is a mixed-radix decimation in time, the stages' radices outermost first. Its
// arithmetic is kissfft's operation for operation (same twiddles, same products and sums in the same
// order), so the spectrum is the one that library gives, bit for bit; it only drops the recursion, the
// complex library's NaN recovery calls and the per-call set-up. (kissfft is BSD-3-Clause; its licence
// stays with the packages' licences.)
constexpr int STAGES = 5;
constexpr int Radix[STAGES] = {4, 4, 4, 4, 2};
static_assert(HALF == 4 * 4 * 4 * 4 * 2, "the stages cover HALF points");

struct Complex {
    float re, im;
};

Complex operator+(Complex a, Complex b) {
    return {a.re + b.re, a.im + b.im};
}
Complex operator-(Complex a, Complex b) {
    return {a.re - b.re, a.im - b.im};
}
Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

float HannWindow[FFT_SIZE];
Complex Twiddle[HALF];          // e^(-2 pi i k / HALF), as float arguments give it
Complex SplitTwiddle[HALF / 2]; // e^(-pi i k / HALF) for the real transform's split
int LeafOrder[HALF];            // the input point each output slot starts from
float Mono[FFT_SIZE];           // read as HALF complex points: even frames real, odd imaginary
Complex Points[HALF];
int16_t SoundWindow[FFT_SIZE * MAX_CHANNELS]; // analyse_spectrum's frames, silence outside the sound

// Where the decimation puts each input point before the butterflies: the stages' digits reversed.
void order_leaves(int in, int out, int stage, int stride) {
    const int p = Radix[stage], m = HALF / (stride * p);
    for (int q = 0; q < p; ++q) {
        if (m == 1)
            LeafOrder[out + q] = in + q * stride;
        else
            order_leaves(in + q * stride, out + q * m, stage + 1, stride * p);
    }
}

#if defined(__SSE2__)
// Two points to a register, each lane doing the scalar code's operation. A radix-4 stage's twiddles
// are copied out in the order its loop reads them: the three quarters' m each, from the stage's offset.
Complex StageTwiddle[3 * HALF];
int StageOffset[STAGES];

void gather_stage_twiddles() {
    int stride = HALF, offset = 0;
    for (int stage = STAGES - 1; stage >= 0; --stage) {
        stride /= Radix[stage];
        const int m = HALF / (stride * Radix[stage]);
        if (Radix[stage] != 4) continue;
        StageOffset[stage] = offset;
        for (int q = 1; q < 4; ++q)
            for (int k = 0; k < m; ++k) StageTwiddle[offset + (q - 1) * m + k] = Twiddle[k * stride * q];
        offset += 3 * m;
    }
}

// (a.re b.re - a.im b.im, a.re b.im + a.im b.re) per point; x - y is x + (-y) exactly.
__m128 multiply2(__m128 a, __m128 b) {
    const __m128 negate_re = _mm_set_ps(0.0f, -0.0f, 0.0f, -0.0f);
    const __m128 re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(re, b), _mm_xor_ps(_mm_mul_ps(im, swapped), negate_re));
}

// Joins four quarters of m points each, two k at a time; m is even.
void butterfly4_pairs(Complex *f, const Complex *twiddles, int m) {
    const __m128 negate_im = _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f);
    float *const x = reinterpret_cast<float *>(f);
    const float *const w = reinterpret_cast<const float *>(twiddles);
    for (int k = 0; k < m; k += 2) {
        float *const p0 = x + 2 * k, *const p1 = p0 + 2 * m, *const p2 = p1 + 2 * m, *const p3 = p2 + 2 * m;
        const __m128 s0 = multiply2(_mm_loadu_ps(p1), _mm_loadu_ps(w + 2 * k));
        const __m128 s1 = multiply2(_mm_loadu_ps(p2), _mm_loadu_ps(w + 2 * (m + k)));
        const __m128 s2 = multiply2(_mm_loadu_ps(p3), _mm_loadu_ps(w + 2 * (2 * m + k)));
        __m128 f0 = _mm_loadu_ps(p0);
        const __m128 s5 = _mm_sub_ps(f0, s1);
        f0 = _mm_add_ps(f0, s1);
        const __m128 s3 = _mm_add_ps(s0, s2);
        const __m128 d = _mm_sub_ps(s0, s2);
        const __m128 s4 = _mm_xor_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)), negate_im); // times -i
        _mm_storeu_ps(p2, _mm_sub_ps(f0, s3));
        _mm_storeu_ps(p0, _mm_add_ps(f0, s3));
        _mm_storeu_ps(p1, _mm_add_ps(s5, s4));
        _mm_storeu_ps(p3, _mm_sub_ps(s5, s4));
    }
}
#endif

void build_tables() {
    for (int n = 0; n < FFT_SIZE; ++n)
        HannWindow[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * n / FFT_SIZE));
    const float step = -2.0f * std::acos(-1.0f) / static_cast<float>(HALF);
    for (int k = 0; k < HALF; ++k) {
        const std::complex<float> w = std::exp(std::complex<float>(0.0f, static_cast<float>(k) * step));
        Twiddle[k] = {w.real(), w.imag()};
    }
    const std::complex<float> half_step = std::exp(std::complex<float>(0.0f, -std::acos(-1.0f) / HALF));
    for (int k = 1; k < HALF / 2; ++k)
        SplitTwiddle[k] =
            k % 2 == 0 ? Twiddle[k / 2] : Twiddle[k / 2] * Complex{half_step.real(), half_step.imag()};
    order_leaves(0, 0, 0, 1);
#if defined(__SSE2__)
    gather_stage_twiddles();
#endif
}

#if !defined(__SSE2__)
// Joins four quarters of m points each.
void butterfly4(Complex *f, int stride, int m) {
    for (int k = 0; k < m; ++k) {
        const Complex s0 = f[k + m] * Twiddle[k * stride];
        const Complex s1 = f[k + 2 * m] * Twiddle[k * stride * 2];
        const Complex s2 = f[k + 3 * m] * Twiddle[k * stride * 3];
        const Complex s5 = f[k] - s1;
        f[k] = f[k] + s1;
        const Complex s3 = s0 + s2;
        const Complex d = s0 - s2;
        const Complex s4 = {d.im, -d.re}; // times -i
        f[k + 2 * m] = f[k] - s3;
        f[k] = f[k] + s3;
        f[k + m] = s5 + s4;
        f[k + 3 * m] = s5 - s4;
    }
}
#endif

// The HALF-point complex transform of Mono's pairs into Points, innermost stage first. That stage is
// the radix-2 one with one point per half, done as its leaves are read.
void transform_points() {
    static_assert(Radix[STAGES - 1] == 2, "the innermost stage is the radix-2 one, the rest radix 4");
    const Complex *in = reinterpret_cast<const Complex *>(Mono);
    for (int j = 0; j < HALF; j += 2) {
        const Complex a = in[LeafOrder[j]];
        const Complex t = in[LeafOrder[j + 1]] * Twiddle[0];
        Points[j + 1] = a - t;
        Points[j] = a + t;
    }
    int stride = HALF / 2;
    for (int stage = STAGES - 2; stage >= 0; --stage) { // the rest are radix 4
        stride /= 4;
        const int m = HALF / (stride * 4);
        for (int block = 0; block < HALF; block += 4 * m) {
#if defined(__SSE2__)
            butterfly4_pairs(Points + block, StageTwiddle + StageOffset[stage], m);
#else
            butterfly4(Points + block, stride, m);
#endif
        }
    }
}

// |z| as glibc's hypotf (behind std::abs) gives it for finite parts: the squares summed and rooted in double,
// where they are exact, then rounded once to float. Inline, and the same on every platform.
float magnitude(Complex z) {
    const double re = z.re, im = z.im;
    return static_cast<float>(std::sqrt(re * re + im * im));
}

// Splits the complex transform of the paired frames into the first HALF bins of the real one; bin 0
// holds the constant term in its real part and the HALF-th bin in its imaginary part.
void split_real() {
    const Complex z0 = Points[0];
    Points[0] = {z0.re + z0.im, z0.re - z0.im};
    for (int k = 1; 2 * k < HALF; ++k) {
        const Complex a = Points[k], b = Points[HALF - k];
        const Complex w = {0.5f * (a.re + b.re), 0.5f * (a.im - b.im)};
        const Complex z = {0.5f * (a.im + b.im), 0.5f * (-a.re + b.re)};
        const Complex sum = w + SplitTwiddle[k] * z;
        const Complex difference = w - SplitTwiddle[k] * z;
        Points[k] = sum;
        Points[HALF - k] = {difference.re, -difference.im};
    }
    Points[HALF / 2].im = -Points[HALF / 2].im;
}

} // namespace

void analyse_frames(const int16_t *frames, int channels, float *bins) {
    if (HannWindow[1] == 0.0f) build_tables();
    if (channels < 1) channels = 1;
    // Full scale on every channel mixes to 1; the window's sum is FFT_SIZE / 2, and a sine's peak
    // collects half its amplitude, so 4 / FFT_SIZE maps a full-scale sine to 1, and the gain on top
    // maps a sine at half full scale to 1.
    const float mix = 1.0f / (32768.0f * static_cast<float>(channels));
    if (channels == 2) { // the soundtrack's shape, in a loop the compiler can widen; 0 + left is left
        for (int n = 0; n < FFT_SIZE; ++n)
            Mono[n] = (static_cast<float>(frames[2 * n]) + static_cast<float>(frames[2 * n + 1])) * mix *
                      HannWindow[n];
    } else {
        for (int n = 0; n < FFT_SIZE; ++n) {
            float sum = 0.0f;
            const int16_t *s = frames + n * channels;
            for (int c = 0; c < channels; ++c) sum += s[c];
            Mono[n] = sum * mix * HannWindow[n];
        }
    }
    transform_points();
    split_real();
    const float scale = SPECTRUM_GAIN * 4.0f / FFT_SIZE;
    bins[0] = std::fabs(Points[0].re) * 0.5f * scale; // the constant term has no mirror image
    for (int k = 1; k < SPECTRUM_SIZE && k < HALF; ++k) bins[k] = magnitude(Points[k]) * scale;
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
