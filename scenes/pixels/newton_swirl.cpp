// Newton swirl: cells coloured by where ten relaxed Newton-style steps carry their complex coordinate.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace hovetra {

namespace {

constexpr int STEPS = 10;
constexpr double ZERO_GUARD = 0.000001; // stands in for a denominator that is exactly 0

// The real (or imaginary) parts of cells side by side: two in SSE2's or WebAssembly's registers, eight in
// AVX-512's. Every lane does exactly a lone cell's arithmetic.
typedef double Lanes2 __attribute__((vector_size(2 * sizeof(double))));
#if EIGHT_LANES
typedef double Lanes8 __attribute__((vector_size(8 * sizeof(double))));
#endif

template <typename Lanes> struct Complex { Lanes re, im; };

template <typename Lanes> ALWAYS_INLINE Complex<Lanes> operator+(Complex<Lanes> a, Complex<Lanes> b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename Lanes> ALWAYS_INLINE Complex<Lanes> operator-(Complex<Lanes> a, Complex<Lanes> b) {
    return {a.re - b.re, a.im - b.im};
}
template <typename Lanes> ALWAYS_INLINE Complex<Lanes> operator*(Complex<Lanes> a, Complex<Lanes> b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// a / b through the conjugate, with |b|^2 = 0 replaced by the guard (then the quotient is 0 for finite a).
template <typename Lanes> ALWAYS_INLINE Complex<Lanes> divide(Complex<Lanes> a, Complex<Lanes> b) {
    Lanes d = b.re * b.re + b.im * b.im;
    d = d == 0.0 ? ZERO_GUARD : d; // per lane
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

// One relaxed Newton-style step of z, shifted by m.
template <typename Lanes>
ALWAYS_INLINE Complex<Lanes> newton_step(Complex<Lanes> z, Lanes m, bool calm, Complex<Lanes> tilt,
                                         Complex<Lanes> relax) {
    const Complex<Lanes> shift = {-1.0 - Lanes{}, m}; // v - 0 is v in every lane
    Complex<Lanes> z2 = z * z;
    Complex<Lanes> z4 = z2 * z2;
    Complex<Lanes> N = z4 * z + shift;
    Complex<Lanes> Q = calm ? z4 : z4 + z;
    Complex<Lanes> D = Q * tilt;
    return z - divide(N, D) * relax;
}

// A row's cells after the steps: re and im start as each cell's z, m is its shift. The steps of a whole row
// go side by side: each cell's chain of divisions waits on its last step, and the other cells keep the
// divider busy meanwhile.
template <typename Lanes>
ALWAYS_INLINE void step_row(double re[SCREEN_COLUMNS], double im[SCREEN_COLUMNS],
                            const double m[SCREEN_COLUMNS], bool calm, double c2, double c3) {
    constexpr int WIDTH = sizeof(Lanes) / sizeof(double);
    static_assert(SCREEN_COLUMNS % WIDTH == 0, "a row is whole groups of lanes");
    const Complex<Lanes> relax = {2.0 - Lanes{}, c3 - Lanes{}}; // v - 0 is v in every lane, -0 too
    const Complex<Lanes> tilt = {5.0 - Lanes{}, c2 - Lanes{}};
    for (int step = 0; step < STEPS; ++step)
        for (int x = 0; x < SCREEN_COLUMNS; x += WIDTH) {
            Complex<Lanes> z;
            Lanes mz;
            std::memcpy(&z.re, re + x, sizeof z.re);
            std::memcpy(&z.im, im + x, sizeof z.im);
            std::memcpy(&mz, m + x, sizeof mz);
            z = newton_step(z, mz, calm, tilt, relax);
            std::memcpy(re + x, &z.re, sizeof z.re);
            std::memcpy(im + x, &z.im, sizeof z.im);
        }
}

void step_row_two_lanes(double re[SCREEN_COLUMNS], double im[SCREEN_COLUMNS], const double m[SCREEN_COLUMNS],
                        bool calm, double c2, double c3) {
    step_row<Lanes2>(re, im, m, calm, c2, c3);
}

#if EIGHT_LANES
EIGHT_LANES_CODE void step_row_eight_lanes(double re[SCREEN_COLUMNS], double im[SCREEN_COLUMNS],
                                           const double m[SCREEN_COLUMNS], bool calm, double c2, double c3) {
    step_row<Lanes8>(re, im, m, calm, c2, c3);
}
#endif

} // namespace

void scene_newton_swirl(float t) {
    float c2 = 2.0f * std::cos(t);
    float c3 = 1.0f + std::cos(2.0f * t);
    bool calm = std::cos(t / 6.0f) >= 0.0f;
    float lens = std::cos(15.0f * t) + 1.0f;
    float two_t = 2.0f * t;

    // The calm rings darken by the distance from the centre, which depends on the cell only through fx^2
    // and fy^2: columns 40 - d and 40 + d (rows 25 - d and 25 + d) share one factor, worked once.
    float ring[41][26];
    if (calm)
        for (int dx = 0; dx <= 40; ++dx)
            for (int dy = 0; dy <= 25; ++dy) {
                const float fx = dx / 50.0f, fy = dy / 50.0f;
                float c = std::cos(5.0f * (std::sqrt(fx * fx + fy * fy) + t));
                ring[dx][dy] = 1.0f / (c * c + 1.0f);
            }

    float fx[SCREEN_COLUMNS];
    double re[SCREEN_COLUMNS], im[SCREEN_COLUMNS], m[SCREEN_COLUMNS]; // each cell's z and shift
    for (int y = 0; y < SCREEN_ROWS; ++y) {
        const float fy = (y - 25) / 50.0f;
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            fx[x] = (x - 40) / 50.0f;
            float mx = 1.0f;
            if (calm) {
                float lens_den = fy * fy + fx[x] * fx[x] + lens;
                if (lens_den == 0.0f) lens_den = 0.000001f; // the centre cell when cos(15t) = -1
                mx = 0.2f / lens_den + 1.0f;
            }
            re[x] = static_cast<double>(fx[x]) * mx;
            im[x] = static_cast<double>(fy) * mx;
            m[x] = mx;
        }
#if EIGHT_LANES
        if (EightLanes)
            step_row_eight_lanes(re, im, m, calm, c2, c3);
        else
#endif
            step_row_two_lanes(re, im, m, calm, c2, c3);

        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float u = static_cast<float>(re[x]), v = static_cast<float>(im[x]);

            float red = (std::cos(2.0f * u - t) + 2.0f) / 3.0f;
            float green =
                (std::sin(std::sin(std::sqrt(u * u + v * v) + t) + std::cos(v) + std::sin(two_t + u)) +
                 2.0f) /
                3.0f;
            float blue = (std::sin(2.0f * v - t) + 2.0f) / 3.0f;

            float wx = u * fx[x], wy = v * fy;
            float w = std::sqrt(wx * wx + wy * wy);
            float shade = 1.0f / (w * w + 1.0f); // end point far from the start: darker
            red *= shade;
            green *= shade;
            blue *= shade;
            if (calm) {
                const float darken = ring[std::abs(x - 40)][std::abs(y - 25)];
                red *= darken;
                green *= darken;
                blue *= darken;
            }
            fill_background_cell(x, y, red, green, blue);
        }
    }
}

} // namespace hovetra
