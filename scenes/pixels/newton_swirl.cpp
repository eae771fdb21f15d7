// Newton swirl: cells coloured by where ten relaxed Newton-style steps carry their complex coordinate.
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <cmath>
#include <cstdlib>

namespace hovetra {

namespace {

constexpr int STEPS = 10;
constexpr double ZERO_GUARD = 0.000001; // stands in for a denominator that is exactly 0
constexpr int LANES = 2;                // cells of a row stepped side by side

// The real (or imaginary) parts of two cells side by side; every lane does exactly a lone cell's arithmetic.
typedef double Lanes __attribute__((vector_size(LANES * sizeof(double))));

static_assert(SCREEN_COLUMNS % LANES == 0, "a row is whole groups of lanes");

Lanes splat(double v) {
    static_assert(LANES == 2, "one value per lane");
    return Lanes{v, v};
}

struct Complex {
    Lanes re, im;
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

// a / b through the conjugate, with |b|^2 = 0 replaced by the guard (then the quotient is 0 for finite a).
Complex divide(Complex a, Complex b) {
    Lanes d = b.re * b.re + b.im * b.im;
    d = d == 0.0 ? ZERO_GUARD : d; // per lane
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

// One relaxed Newton-style step of z, shifted by m.
Complex newton_step(Complex z, Lanes m, bool calm, Complex tilt, Complex relax) {
    const Complex shift = {splat(-1.0), m};
    Complex z2 = z * z;
    Complex z4 = z2 * z2;
    Complex N = z4 * z + shift;
    Complex Q = calm ? z4 : z4 + z;
    Complex D = Q * tilt;
    return z - divide(N, D) * relax;
}

} // namespace

void scene_newton_swirl(float t) {
    float c2 = 2.0f * std::cos(t);
    float c3 = 1.0f + std::cos(2.0f * t);
    bool calm = std::cos(t / 6.0f) >= 0.0f;
    float lens = std::cos(15.0f * t) + 1.0f;
    float two_t = 2.0f * t;
    const Complex relax = {splat(2.0), splat(c3)};
    const Complex tilt = {splat(5.0), splat(c2)};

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

    float fx[SCREEN_COLUMNS], m[SCREEN_COLUMNS];
    Complex z[SCREEN_COLUMNS / LANES]; // cells LANES * g to LANES * g + LANES - 1 in lanes 0 to LANES - 1
    Lanes mz[SCREEN_COLUMNS / LANES];
    for (int y = 0; y < SCREEN_ROWS; ++y) {
        const float fy = (y - 25) / 50.0f;
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            fx[x] = (x - 40) / 50.0f;
            m[x] = 1.0f;
            if (calm) {
                float lens_den = fy * fy + fx[x] * fx[x] + lens;
                if (lens_den == 0.0f) lens_den = 0.000001f; // the centre cell when cos(15t) = -1
                m[x] = 0.2f / lens_den + 1.0f;
            }
            Complex &lanes = z[x / LANES];
            lanes.re[x % LANES] = static_cast<double>(fx[x]) * m[x];
            lanes.im[x % LANES] = static_cast<double>(fy) * m[x];
            mz[x / LANES][x % LANES] = m[x];
        }
        // The steps of a whole row side by side: each cell's chain of divisions waits on its last step,
        // and the cells of a row keep the divider busy meanwhile.
        for (int step = 0; step < STEPS; ++step)
            for (int g = 0; g < SCREEN_COLUMNS / LANES; ++g)
                z[g] = newton_step(z[g], mz[g], calm, tilt, relax);

        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float u = static_cast<float>(z[x / LANES].re[x % LANES]),
                  v = static_cast<float>(z[x / LANES].im[x % LANES]);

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
