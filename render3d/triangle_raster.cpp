// Flat-shaded triangle rasterizer with depth test and squared point-light shade.
#include "render3d/render3d.h"
#include "textmode/textmode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace hovetra {

namespace {

// The scan's helpers are worked inside each of its forms (ALWAYS_INLINE, from textmode.h): called out of line
// they cost every triangle a few per cent.

// Lanes in the compilers' portable vector types: each lane does exactly the operations of one scan point or
// cell, in double or in single precision. Comparisons give all ones for true.
typedef double Doubles2 __attribute__((vector_size(16)));
typedef int64_t Longs2 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

inline Floats4 lane_sqrt(Floats4 v) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(v);
#elif defined(__wasm_simd128__)
    return reinterpret_cast<Floats4>(wasm_f32x4_sqrt(reinterpret_cast<v128_t>(v)));
#else
    for (int l = 0; l < 4; ++l) v[l] = std::sqrt(v[l]);
    return v;
#endif
}

inline Doubles2 lane_fabs(Doubles2 v) {
    const Longs2 magnitude = {INT64_MAX, INT64_MAX};
    return reinterpret_cast<Doubles2>(reinterpret_cast<Longs2>(v) & magnitude);
}

inline bool all_lanes(Longs2 m) {
    return (m[0] & m[1]) != 0;
}

inline bool all_lanes(Ints4 m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 15;
#elif defined(__wasm_simd128__)
    return wasm_i32x4_all_true(reinterpret_cast<v128_t>(m));
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// The projected vertices and the set-up values the weights of every scan point are worked from.
struct Projection {
    double X0, Y0, X1, Y1, X2, Y2; // X0 guarded from 0
    double D1, D2, Den;            // D1 and Den guarded from 0
    double A;                      // X1 - X0, as each scan point works it
    bool guarded;                  // D1 or Den stood in for an exact 0
};

// Perspective: z = F doubles the size, z = -F shrinks to the centre, no clipping. The projection and
// the weights are worked in double: in single precision an edge that points almost at the screen
// centre makes D1 cancel out, and the triangle comes out speckled with missed cells.
inline double perspective_scale(float z) {
    const double F = FocalLength;
    return (z + F) / F;
}

// The set-up of the triangle whose vertices project to (X0, Y0), (X1, Y1), (X2, Y2).
ALWAYS_INLINE Projection projection_of(double X0, double Y0, double X1, double Y1, double X2, double Y2) {
    Projection p;
    p.X0 = X0;
    p.Y0 = Y0;
    p.X1 = X1;
    p.Y1 = Y1;
    p.X2 = X2;
    p.Y2 = Y2;
    if (p.X0 == 0.0) p.X0 = 0.0001; // w0 divides by X0
    p.D1 = p.X0 * p.Y1 - p.X1 * p.Y0;
    p.D2 = p.X2 * p.Y0 - p.Y2 * p.X0;
    p.Den = (p.X0 - p.X2) * p.D1 + (p.X0 - p.X1) * p.D2;
    p.guarded = p.Den == 0.0 || p.D1 == 0.0;
    if (p.Den == 0.0) p.Den = 0.0001;
    if (p.D1 == 0.0) p.D1 = 0.0001; // after Den, which uses the unguarded D1
    p.A = p.X1 - p.X0;
    return p;
}

ALWAYS_INLINE Projection project(const Vector3 &V0, const Vector3 &V1, const Vector3 &V2) {
    const double s0 = perspective_scale(V0.z), s1 = perspective_scale(V1.z), s2 = perspective_scale(V2.z);
    return projection_of(V0.x * s0, V0.y * s0, V1.x * s1, V1.y * s1, V2.x * s2, V2.y * s2);
}

// Nudges equal coordinates of a vertex apart, as every scan takes them.
inline Vector3 nudged(Vector3 v) {
    if (v.x == v.y) v.y = static_cast<float>(v.y + 0.001);
    if (v.x == v.z) v.z = static_cast<float>(v.z + 0.002);
    return v;
}

// Weights of scan point (px, py) scaled to sum to 100, when all three lie in 0..100 (bounds inclusive,
// so edges and vertices draw). B = X0 - px and P100 = 100 px are the column's own values.
ALWAYS_INLINE bool inside_weights(const Projection &p, double px, double B, double P100, double py,
                                  float w[3]) {
    const double q = py * p.X0 - p.Y0 * px;
    const double w2d = (p.A * q + B * p.D1) * 100.0 / p.Den;
    if (!(w2d >= 0.0 && w2d <= 100.0)) return false;
    const double w1d = (p.D2 * w2d + 100.0 * q) / p.D1;
    if (!(w1d >= 0.0 && w1d <= 100.0)) return false;
    const double w0d = (P100 - p.X1 * w1d - p.X2 * w2d) / p.X0;
    if (!(w0d >= 0.0 && w0d <= 100.0)) return false;
    w[0] = static_cast<float>(w0d);
    w[1] = static_cast<float>(w1d);
    w[2] = static_cast<float>(w2d);
    return true;
}

// One weight as the affine function of the scan point that it is in exact arithmetic,
// alpha + beta px + gamma py, and a slack that the weight worked by inside_weights, wherever it passes,
// cannot lie beyond.
struct WeightPlane {
    double alpha, beta, gamma;
    double slack;
};

constexpr double UNIT_ROUNDOFF = 1.0 / 9007199254740992.0; // 2^-53
constexpr double SLACK_FACTOR = 64.0 * UNIT_ROUNDOFF; // over the 13 roundings of a weight and 10 of a plane

// Plain magnitudes: set-up values whose scan-point arithmetic neither overflows nor underflows, so that the
// roundings of inside_weights stay within the slack of weight_planes. Each projected vertex's part (X0 is
// plain whether or not it was guarded from 0)...
inline Longs2 plain_point(double X, double Y) {
    const Doubles2 a = lane_fabs(Doubles2{X, Y});
    return (a <= 1e15) & ((a == 0.0) | (a >= 1e-15)); // NaN fails
}

// ... and the set-up's, for vertices already found plain.
ALWAYS_INLINE bool plain_setup(const Projection &p) {
    const Doubles2 a = lane_fabs(Doubles2{p.D1, p.Den});
    return all_lanes((a <= 1e31) & (a >= 1e-30) & Longs2{!p.guarded ? -1 : 0, -1});
}

// Whether the weights of a triangle with plain magnitudes, at scan points within px_max and py_max of the
// centre, are bounded well enough for nearest_landing_depth and trim_box; M is then the largest
// magnitude of the set-up and the box. Each term of the slacks of weight_planes is at most a power of M over
// |Den|, |D1| or |X0|: their sum bounds the distance of passing weights from exact planes. Those planes sum
// to 100 but for the rounding of Den and of X1 - X0. Tested by products, without dividing: the terms' sum at
// most 1e12, so that the three slacks together stay below 7.2e-3, and the planes' sum within 1e-3 of 100;
// passing weights, each in 0..100, then sum to 100 within delta = 8.2e-3.
ALWAYS_INLINE bool slacks_bounded(const Projection &p, double px_max, double py_max, double &M) {
    Doubles2 m = Doubles2{px_max, py_max};
    for (const Doubles2 v : {Doubles2{p.X0, p.Y0}, Doubles2{p.X1, p.Y1}, Doubles2{p.X2, p.Y2}}) {
        const Doubles2 a = lane_fabs(v);
        m = a > m ? a : m;
    }
    M = std::max(std::max(m[0], m[1]), 1.0);
    const double M2 = M * M, M3 = M2 * M;
    const double aX0 = std::fabs(p.X0), aD1 = std::fabs(p.D1), aDen = std::fabs(p.Den);
    // term2 |Den| = N2 = 1600 M^3, term1 |D1| |Den| = N1 = 2 M^2 N2 + 400 M^2 |Den|,
    // term0 |X0| |D1| |Den| = N0 = 200 M |D1| |Den| + M (N1 + N2 |D1|); their sum N0 + N1 |X0| + N2 |X0| |D1|
    // is gathered as (M + |X0|) (N1 + N2 |D1|) + 200 M |D1| |Den|, whose few products in a row are soon
    // worked.
    const double N1_N2D1 = M2 * (3200.0 * M3 + 1600.0 * M * aD1 + 400.0 * aDen);
    const double terms = (M + aX0) * N1_N2D1 + 200.0 * M * aD1 * aDen;
    const double X0D1 = aX0 * aD1;
    return (terms <= 1e12 * X0D1 * aDen) & (3000.0 * UNIT_ROUNDOFF * M3 <= 1e-3 * X0D1); // NaN fails
}

// The nearest depth that any landing point of a triangle with bounded slacks (slacks_bounded) can get, for
// vertex depths z[0..2] of at most z_abs, the nearest z_max. Passing weights sum to 100 within delta, so
// their depth lies at most delta hundredths of z_abs beyond z_max; the float weights and depth add two
// millionths of it.
inline double nearest_landing_depth(double z_max, double z_abs) {
    return z_max + z_abs * 1e-4 + 1e-30;
}

// Shrinks the box of a triangle with bounded slacks (slacks_bounded, which gave M) to the columns and rows
// where a point can pass; false when none is left. The box's low ends lie below the triangle's least X and
// Y by the fraction that truncation drops, so one column and one row mostly go, and a box clamped to an edge
// of the grid when the triangle is off the screen goes whole.
// Columns: the exact planes give X0 w0 + X1 w1 + X2 w2 = 100 px, as w0 is worked from it. Passing weights lie
// within the slacks (together below 7.2e-3) of the planes and sum to 100 within 8.2e-3, so 100 px lies within
// 100 X of the triangle's X range widened by 1.54e-2 M.
// Rows: X0 (Y0 w0 + Y1 w1 + Y2 w2 - 100 py) = (X0 Y1 - X1 Y0 - D1) w1 - (X2 Y0 - Y2 X0 - D2) w2 for the
// planes, from how w0 and w1 are worked. D1 and D2 are each within 4.02 u M^2 (u the unit roundoff) of the
// values they round, and the planes' weights at a passing point are at most 101, so the sum misses 100 py by
// at most 813 u M^2 / |X0|, which the second test of slacks_bounded keeps below 5.5e-4 M; 100 py then lies
// within 100 Y of the triangle's Y range widened by 1.6e-2 M. Both keep a margin of 2e-4 M on each side, far
// above the roundings of the tests themselves.
// The triangle's X range is x_min..x_max and its Y range y_min..y_max.
ALWAYS_INLINE bool trim_box(const RasterTarget &target, double x_min, double x_max, double y_min,
                            double y_max, double M, int &colLo, int &colHi, int &rowLo, int &rowHi) {
    const double margin = 2e-4 * M;
    const double x_lo = x_min - margin, x_hi = x_max + margin;
    const double y_lo = y_min - margin, y_hi = y_max + margin;
    while (colLo <= colHi && colLo - target.centre_x < x_lo) ++colLo;
    while (colLo <= colHi && colHi - target.centre_x > x_hi) --colHi;
    while (rowLo <= rowHi && rowLo - target.centre_y < y_lo) ++rowLo;
    while (rowLo <= rowHi && rowHi - target.centre_y > y_hi) --rowHi;
    return colLo <= colHi && rowLo <= rowHi;
}

// Whether every cell of the box lies deeper than z_max, and then the shallowest depth among them.
ALWAYS_INLINE bool box_behind(const RasterTarget &target, float z_max, int colLo, int colHi, int rowLo,
                              int rowHi, float &shallowest) {
    const int rows = rowHi - rowLo + 1;
    const Floats4 limits = {z_max, z_max, z_max, z_max};
    Floats4 lows = {HUGE_VALF, HUGE_VALF, HUGE_VALF, HUGE_VALF};
    float low = HUGE_VALF;
    for (int i = colLo; i <= colHi; ++i) {
        const float *depth = target.depth + raster_cell(target, i, rowHi); // rows run down
        int k = 0;
        for (; k + 4 <= rows; k += 4) {
            Floats4 d;
            std::memcpy(&d, depth + k, sizeof d);
            if (!all_lanes(static_cast<Ints4>(d > limits))) return false; // also NaN
            lows = d < lows ? d : lows;
        }
        for (; k < rows; ++k) {
            if (!(depth[k] > z_max)) return false;
            low = std::min(low, depth[k]);
        }
    }
    for (int l = 0; l < 4; ++l) low = std::min(low, lows[l]); // no NaN among them: any order gives the least
    shallowest = low;
    return true;
}

#if EIGHT_LANES
// box_behind in AVX-512's lanes: each column's cells eight at a time. No depth is NaN once all lie deeper, so
// the least of them is the same in any order.
EIGHT_LANES_CODE inline bool box_behind8(const RasterTarget &target, float z_max, int colLo, int colHi,
                                         int rowLo, int rowHi, float &shallowest) {
    const int rows = rowHi - rowLo + 1;
    const __m256 limits = _mm256_set1_ps(z_max);
    __m256 lows = _mm256_set1_ps(HUGE_VALF);
    for (int i = colLo; i <= colHi; ++i) {
        const float *depth = target.depth + raster_cell(target, i, rowHi); // rows run down
        for (int k = 0; k < rows; k += 8) {
            const __mmask8 live = static_cast<__mmask8>(rows - k >= 8 ? 0xFF : (1u << (rows - k)) - 1);
            const __m256 d = _mm256_maskz_loadu_ps(live, depth + k);
            if (_mm256_mask_cmp_ps_mask(live, d, limits, _CMP_GT_OQ) != live) return false; // also NaN
            lows = _mm256_mask_min_ps(lows, live, d, lows);
        }
    }
    alignas(32) float low[8];
    _mm256_store_ps(low, lows);
    float least = low[0];
    for (int l = 1; l < 8; ++l) least = std::min(least, low[l]);
    shallowest = least;
    return true;
}
#endif

// Whether no point of a triangle with bounded slacks (slacks_bounded) can land: every cell of its box lies
// deeper than its nearest landing depth. Most faces turned away or covered end here, before the planes and
// the scan.
template <bool Wide>
ALWAYS_INLINE bool triangle_hidden(const RasterTarget &target, const float z[3], int colLo, int colHi,
                                   int rowLo, int rowHi) {
    const float z_max = std::max(std::max(z[0], z[1]), z[2]);
    float shallowest = 0.0f;
#if EIGHT_LANES
    if (Wide && !box_behind8(target, z_max, colLo, colHi, rowLo, rowHi, shallowest)) return false;
#endif
    if (!Wide && !box_behind(target, z_max, colLo, colHi, rowLo, rowHi, shallowest)) return false;
    double z_abs = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(z[k]) <= 1e30f)) return false; // also NaN
        z_abs = std::max(z_abs, static_cast<double>(std::fabs(z[k])));
    }
    return shallowest > nearest_landing_depth(z_max, z_abs);
}

// The three weight planes of a triangle whose scan points lie within px_max and py_max of the centre.
// Each rounding of the scan-point and plane arithmetic is at most half an ulp, so a weight and its plane
// differ by at most a small multiple of the unit roundoff times the same sums taken with every term
// positive; the slack is that bound, generously rounded up. False when the bound is not a finite number.
ALWAYS_INLINE bool weight_planes(const Projection &p, double px_max, double py_max, WeightPlane w[3]) {
    const double X0 = p.X0, Y0 = p.Y0, X1 = p.X1, X2 = p.X2, D1 = p.D1, D2 = p.D2, A = p.A;
    const double rDen = 1.0 / p.Den, rD1 = 1.0 / D1, rX0 = 1.0 / X0;
    // w2 = 100 (A (py X0 - Y0 px) + (X0 - px) D1) / Den
    w[2].gamma = 100.0 * A * X0 * rDen;
    w[2].beta = -100.0 * (A * Y0 + D1) * rDen;
    w[2].alpha = 100.0 * X0 * D1 * rDen;
    // w1 = (D2 w2 + 100 (py X0 - Y0 px)) / D1
    w[1].gamma = (D2 * w[2].gamma + 100.0 * X0) * rD1;
    w[1].beta = (D2 * w[2].beta - 100.0 * Y0) * rD1;
    w[1].alpha = D2 * w[2].alpha * rD1;
    // w0 = (100 px - X1 w1 - X2 w2) / X0
    w[0].gamma = -(X1 * w[1].gamma + X2 * w[2].gamma) * rX0;
    w[0].beta = (100.0 - X1 * w[1].beta - X2 * w[2].beta) * rX0;
    w[0].alpha = -(X1 * w[1].alpha + X2 * w[2].alpha) * rX0;

    const double aX0 = std::fabs(X0), aY0 = std::fabs(Y0), aX1 = std::fabs(X1), aX2 = std::fabs(X2);
    const double aD2 = std::fabs(D2), aA = std::fabs(A), aD1 = std::fabs(D1);
    const double arDen = std::fabs(rDen), arD1 = std::fabs(rD1), arX0 = std::fabs(rX0);
    // The scan-point arithmetic with every term positive, at the farthest point of the box.
    const double q_abs = py_max * aX0 + aY0 * px_max;
    double value_abs[3];
    value_abs[2] = 100.0 * (aA * q_abs + (aX0 + px_max) * aD1) * arDen;
    value_abs[1] = (aD2 * value_abs[2] + 100.0 * q_abs) * arD1;
    value_abs[0] = (100.0 * px_max + aX1 * value_abs[1] + aX2 * value_abs[2]) * arX0;
    // The plane arithmetic likewise: gamma, beta and alpha of each weight.
    double g[3], b[3], a[3];
    g[2] = 100.0 * aA * aX0 * arDen;
    b[2] = 100.0 * (aA * aY0 + aD1) * arDen;
    a[2] = 100.0 * aX0 * aD1 * arDen;
    g[1] = (aD2 * g[2] + 100.0 * aX0) * arD1;
    b[1] = (aD2 * b[2] + 100.0 * aY0) * arD1;
    a[1] = aD2 * a[2] * arD1;
    g[0] = (aX1 * g[1] + aX2 * g[2]) * arX0;
    b[0] = (100.0 + aX1 * b[1] + aX2 * b[2]) * arX0;
    a[0] = (aX1 * a[1] + aX2 * a[2]) * arX0;
    for (int k = 0; k < 3; ++k) {
        w[k].slack = SLACK_FACTOR * (value_abs[k] + a[k] + b[k] * px_max + g[k] * py_max) + 1e-9;
        if (!std::isfinite(w[k].slack) || !std::isfinite(w[k].alpha) || !std::isfinite(w[k].beta) ||
            !std::isfinite(w[k].gamma))
            return false;
    }
    return true;
}

// Where a weight's plane lies within its slack of 0..100 in the column at px: the rows py from
// first0 + first1 px to last0 + last1 px, each end widened by margin for its own roundings. A plane
// flat along the column (gamma 0) keeps or drops whole columns: alpha + beta px within low..high.
struct RowBound {
    double first0, last0, slope, margin;
    bool flat;
    double alpha, beta, low, high;
};

ALWAYS_INLINE RowBound row_bound(const WeightPlane &w, double px_max) {
    RowBound r{};
    r.flat = w.gamma == 0.0;
    if (r.flat) {
        const double tolerance =
            4.0 * UNIT_ROUNDOFF * (std::fabs(w.alpha) + std::fabs(w.beta) * px_max) + 1e-9;
        r.alpha = w.alpha;
        r.beta = w.beta;
        r.low = -w.slack - tolerance;
        r.high = 100.0 + w.slack + tolerance;
        return r;
    }
    // py = (bound - alpha - beta px) / gamma at each bound; the lower one first.
    const double inverse = 1.0 / w.gamma;
    const double first_bound = w.gamma > 0.0 ? -w.slack : 100.0 + w.slack;
    const double last_bound = w.gamma > 0.0 ? 100.0 + w.slack : -w.slack;
    r.first0 = (first_bound - w.alpha) * inverse;
    r.last0 = (last_bound - w.alpha) * inverse;
    r.slope = -w.beta * inverse;
    // Three roundings in each constant and two in each end.
    r.margin = 8.0 * UNIT_ROUNDOFF *
                   (std::max(std::fabs(r.first0), std::fabs(r.last0)) + std::fabs(r.slope) * px_max) +
               1e-6;
    return r;
}

// Narrows the scan rows lo..hi (as py) of column px to those where every weight's plane lies within its
// slack of 0..100; every row where the weights themselves lie in 0..100 stays. Leaves lo > hi when none
// do. A NaN end leaves its side as it was.
ALWAYS_INLINE void narrow_rows(const RowBound bounds[3], double px, int &lo, int &hi) {
    double first = lo, last = hi;
    for (int k = 0; k < 3; ++k) {
        const RowBound &r = bounds[k];
        if (r.flat) {
            const double a = r.alpha + r.beta * px;
            if (!(a >= r.low && a <= r.high)) {
                hi = lo - 1;
                return;
            }
            continue;
        }
        const double f = r.first0 + r.slope * px - r.margin, l = r.last0 + r.slope * px + r.margin;
        first = first < f ? f : first;
        last = l < last ? l : last;
    }
    first = std::min(first, hi + 1.0);
    last = std::max(last, lo - 1.0);
    int k = static_cast<int>(first); // both ends lie within lo - 1 .. hi + 1 here
    lo = k + (k < first);
    k = static_cast<int>(last);
    hi = k - (k > last);
}

// The depth as the affine function of the scan point that it is in exact arithmetic, and a slack that
// the depth worked from the weights of a passing point cannot lie above.
struct DepthPlane {
    double alpha, beta, gamma;
    double slack;
};

// The depth plane of vertex depths z[0..2] from the weight planes. A weight that passes lies within its
// slack of its plane and is at most 100; its float, the three products, their sum and the division by 100
// are six float roundings, far below a millionth of the largest depth. The plane's terms are scaled by the
// double nearest 0.01 rather than divided by 100: a relative error of one unit roundoff more in each, far
// inside the margin of twice the weights' slack that the plane is given. False for depths so large that
// the float products could overflow.
ALWAYS_INLINE bool depth_plane(const WeightPlane w[3], const float z[3], DepthPlane &d) {
    d = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(z[k]) <= 1e30f)) return false;
        d.alpha += w[k].alpha * z[k] * 0.01;
        d.beta += w[k].beta * z[k] * 0.01;
        d.gamma += w[k].gamma * z[k] * 0.01;
        d.slack += std::fabs(z[k]) * (w[k].slack * 0.02 + 1e-6);
    }
    return std::isfinite(d.slack);
}

// The highest depth a point of the column at px may get, at py = 0; the scan adds gamma py.
inline double column_nearest(const DepthPlane &d, double px) {
    return d.alpha + d.beta * px + d.slack;
}

// Whether every cell of column i in rows pyLo..pyHi lies deeper than the depth bound reaches there, so that
// the scan would skip each one. The bound, worked as the scan works it, only grows or only falls along the
// column (each rounding keeps the order), so its larger end is its largest value; a NaN depth is not deeper.
ALWAYS_INLINE bool column_hidden(const RasterTarget &target, const DepthPlane &d, int i, int pyLo, int pyHi) {
    const double nearest = column_nearest(d, i - target.centre_x);
    const double top = std::max(nearest + d.gamma * pyLo, nearest + d.gamma * pyHi);
    const float *depth = target.depth + raster_cell(target, i, pyHi + target.centre_y); // rows run down
    for (int k = 0; k <= pyHi - pyLo; ++k)
        if (!(depth[k] > top)) return false;
    return true;
}

// Boxes with fewer rows or scan points than these are scanned whole: narrowing their columns costs more than
// it saves.
constexpr int NARROWED_MIN_ROWS = 4;
constexpr int NARROWED_MIN_POINTS = 16;

// inside_weights of two scan points at once: all ones in the lanes whose weights all lie in 0..100.
ALWAYS_INLINE Longs2 inside_weights2(const Projection &p, Doubles2 px, Doubles2 py, Doubles2 w[3]) {
    const Doubles2 B = p.X0 - px, P100 = 100.0 * px;
    const Doubles2 q = py * p.X0 - p.Y0 * px;
    w[2] = (p.A * q + B * p.D1) * 100.0 / p.Den;
    w[1] = (p.D2 * w[2] + 100.0 * q) / p.D1;
    w[0] = (P100 - p.X1 * w[1] - p.X2 * w[2]) / p.X0;
    return (w[2] >= 0.0) & (w[2] <= 100.0) & (w[1] >= 0.0) & (w[1] <= 100.0) & (w[0] >= 0.0) &
           (w[0] <= 100.0);
}

// Lands a point on cell with the weights of lane l, as floats.
template <typename Land> ALWAYS_INLINE void land_weights(Land &land, int cell, const Doubles2 w[3], int l) {
    const float wf[3] = {static_cast<float>(w[0][l]), static_cast<float>(w[1][l]),
                         static_cast<float>(w[2][l])};
    land(cell, wf);
}

// Every scan point of the box, column by column, two points at a time (a pair may span two columns);
// land(cell, w) gets each point whose weights pass.
template <typename Land>
ALWAYS_INLINE void scan_box(const RasterTarget &target, const Projection &p, int colLo, int colHi, int pyLo,
                            int pyHi, Land land) {
    // The weights of up to BATCH pairs are worked before any lands, with no branch on their outcome between
    // them: the divisions of one pair then overlap those of the next.
    constexpr int BATCH = 8;
    int i = colLo, py = pyLo;
    while (i <= colHi) {
        Doubles2 w[BATCH][3];
        Longs2 pass[BATCH];
        int cells[BATCH][2];
        int pairs = 0;
        for (; pairs < BATCH && i <= colHi; ++pairs) {
            const int ia = i, ya = py;
            if (++py > pyHi) py = pyLo, ++i;
            const int ib = i, yb = py; // past the box when the box has an odd number of points
            if (++py > pyHi) py = pyLo, ++i;
            const Doubles2 px = {static_cast<double>(ia - target.centre_x),
                                 static_cast<double>(ib - target.centre_x)};
            const Doubles2 pyv = {static_cast<double>(ya), static_cast<double>(yb)};
            pass[pairs] = inside_weights2(p, px, pyv, w[pairs]);
            pass[pairs][1] &= -static_cast<int64_t>(ib <= colHi);
            cells[pairs][0] = raster_cell(target, ia, ya + target.centre_y);
            cells[pairs][1] = raster_cell(target, ib, yb + target.centre_y);
        }
        for (int n = 0; n < pairs; ++n) {
            if (!(pass[n][0] | pass[n][1])) continue;
            for (int l = 0; l < 2; ++l)
                if (pass[n][l]) land_weights(land, cells[n][l], w[n], l);
        }
    }
}

// Unit normal of the face through V0, V1, V2.
inline Vector3 face_normal(const Vector3 &V0, const Vector3 &V1, const Vector3 &V2) {
    return normalize3(
        cross3({V1.x - V0.x, V1.y - V0.y, V1.z - V0.z}, {V2.x - V0.x, V2.y - V0.y, V2.z - V0.z}));
}

// Squared shade of the face point with weights w (summing to 100) under the point light at L: both sides of
// a face lit alike.
inline float face_shade(const Vector3 &V0, const Vector3 &V1, const Vector3 &V2, const Vector3 &N,
                        const float w[3], const float L[3]) {
    const Vector3 P = {(w[0] * V0.x + w[1] * V1.x + w[2] * V2.x) / 100.0f,
                       (w[0] * V0.y + w[1] * V1.y + w[2] * V2.y) / 100.0f,
                       (w[0] * V0.z + w[1] * V1.z + w[2] * V2.z) / 100.0f};
    const Vector3 Lu = normalize3({L[0] - P.x, L[1] - P.y, L[2] - P.z});
    const float c = dot3(Lu, N);
    return c * c;
}

// face_shade of four face points at once, weights w0, w1, w2 lane by lane.
inline Floats4 face_shade4(const Vector3 &V0, const Vector3 &V1, const Vector3 &V2, const Vector3 &N,
                           Floats4 w0, Floats4 w1, Floats4 w2, const float L[3]) {
    const Floats4 Px = (w0 * V0.x + w1 * V1.x + w2 * V2.x) / 100.0f;
    const Floats4 Py = (w0 * V0.y + w1 * V1.y + w2 * V2.y) / 100.0f;
    const Floats4 Pz = (w0 * V0.z + w1 * V1.z + w2 * V2.z) / 100.0f;
    const Floats4 dx = L[0] - Px, dy = L[1] - Py, dz = L[2] - Pz;
    Floats4 length = lane_sqrt(dx * dx + dy * dy + dz * dz);
    const Floats4 guard = {0.0001f, 0.0001f, 0.0001f, 0.0001f};
    length = length == 0.0f ? guard : length; // as normalize3: a zero vector stays zero
    const Floats4 c = dx / length * N.x + dy / length * N.y + dz / length * N.z;
    return c * c;
}

// The cells a triangle has landed on so far and their weights, lit together once its scan is done: the light
// of four cells at a time costs little more than that of one. A cell lands at most once per triangle, so the
// order of painting cannot matter.
constexpr int LIT_CAPACITY = HIRES_COLUMNS * HIRES_ROWS;
int32_t LitCells[LIT_CAPACITY + 7];
float LitWeights[3][LIT_CAPACITY + 15]; // the lanes past the last cell read what is there and are not painted
int LitCount = 0;

// Paints the recorded cells of the triangle V0, V1, V2 and forgets them.
void paint_lit_cells(const RasterTarget &target, const Vector3 &V0, const Vector3 &V1, const Vector3 &V2,
                     float r, float g, float b) {
    const Vector3 N = face_normal(V0, V1, V2);
    for (int k = 0; k < LitCount; k += 4) {
        Floats4 w[3];
        for (int n = 0; n < 3; ++n) std::memcpy(&w[n], LitWeights[n] + k, sizeof w[n]);
        const Floats4 shade = face_shade4(V0, V1, V2, N, w[0], w[1], w[2], LightPosition);
        const int lanes = std::min(4, LitCount - k);
        for (int l = 0; l < lanes; ++l) paint_shaded(target, LitCells[k + l], r, g, b, shade[l]);
    }
    LitCount = 0;
}

#if EIGHT_LANES
// Square roots of sixteen floats: the masked form, with every lane set, as GCC 12's unmasked one leaves a
// lane unset and warns.
EIGHT_LANES_CODE inline __m512 sqrt16(__m512 v) {
    return _mm512_mask_sqrt_ps(v, 0xFFFF, v);
}

// paint_lit_cells with the light of sixteen cells at a time in AVX-512's lanes, each lane doing exactly
// face_shade4's arithmetic.
EIGHT_LANES_CODE void paint_lit_cells16(const RasterTarget &target, const Vector3 &V0, const Vector3 &V1,
                                        const Vector3 &V2, float r, float g, float b) {
    const Vector3 N = face_normal(V0, V1, V2);
    const __m512 hundred = _mm512_set1_ps(100.0f), guard = _mm512_set1_ps(0.0001f);
    const auto point = [&](__m512 w0, __m512 w1, __m512 w2, float a0, float a1, float a2) EIGHT_LANES_CODE {
        return _mm512_div_ps(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(w0, _mm512_set1_ps(a0)),
                                                         _mm512_mul_ps(w1, _mm512_set1_ps(a1))),
                                           _mm512_mul_ps(w2, _mm512_set1_ps(a2))),
                             hundred);
    };
    for (int k = 0; k < LitCount; k += 16) {
        const __m512 w0 = _mm512_loadu_ps(LitWeights[0] + k), w1 = _mm512_loadu_ps(LitWeights[1] + k),
                     w2 = _mm512_loadu_ps(LitWeights[2] + k);
        const __m512 dx =
            _mm512_sub_ps(_mm512_set1_ps(LightPosition[0]), point(w0, w1, w2, V0.x, V1.x, V2.x));
        const __m512 dy =
            _mm512_sub_ps(_mm512_set1_ps(LightPosition[1]), point(w0, w1, w2, V0.y, V1.y, V2.y));
        const __m512 dz =
            _mm512_sub_ps(_mm512_set1_ps(LightPosition[2]), point(w0, w1, w2, V0.z, V1.z, V2.z));
        __m512 length = sqrt16(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)),
                                             _mm512_mul_ps(dz, dz)));
        length =
            _mm512_mask_mov_ps(length, _mm512_cmp_ps_mask(length, _mm512_setzero_ps(), _CMP_EQ_OQ), guard);
        const __m512 c =
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_div_ps(dx, length), _mm512_set1_ps(N.x)),
                                        _mm512_mul_ps(_mm512_div_ps(dy, length), _mm512_set1_ps(N.y))),
                          _mm512_mul_ps(_mm512_div_ps(dz, length), _mm512_set1_ps(N.z)));
        alignas(64) float shade[16];
        _mm512_store_ps(shade, _mm512_mul_ps(c, c));
        const int lanes = std::min(16, LitCount - k);
        for (int l = 0; l < lanes; ++l) paint_shaded(target, LitCells[k + l], r, g, b, shade[l]);
    }
    LitCount = 0;
}
#endif

// Records a landing for paint_lit_cells; a full record is painted first.
inline void light_later(const RasterTarget &target, int cell, const float w[3], const Vector3 &V0,
                        const Vector3 &V1, const Vector3 &V2, float r, float g, float b) {
    if (LitCount == LIT_CAPACITY) paint_lit_cells(target, V0, V1, V2, r, g, b);
    LitCells[LitCount] = cell;
    for (int n = 0; n < 3; ++n) LitWeights[n][LitCount] = w[n];
    ++LitCount;
}

// Deferred light: a landing records its triangle and weights in the cell, and the light of a cell is worked
// once, for the last triangle that landed there, when the records are flushed.
struct DeferredTriangle {
    Vector3 v[3];
    float r, g, b;
    float light[3];
};
constexpr int DEFERRED_TRIANGLES = 8192;
constexpr int DEFERRED_CELLS = GRID_COLUMNS * GRID_ROWS;
DeferredTriangle DeferredTriangleList[DEFERRED_TRIANGLES];
int32_t DeferredTriangleCount = 0;
int32_t DeferredRecord[DEFERRED_CELLS]; // 1 + triangle of the cell's last landing; 0 = none
float DeferredWeights[DEFERRED_CELLS][3];
int32_t DeferredCellList[DEFERRED_CELLS]; // the cells with a record, in the order they got one
int32_t DeferredCellCount = 0;

bool DeferLight = false; // draw_triangle defers; set by begin_deferred_light

// Whether landings on this target may be deferred: a grid no larger than the screen's, painted over.
bool can_defer(const RasterTarget &target) {
    return !target.overlay && target.rows <= GRID_ROWS && target.last_row < target.rows &&
           (target.last_column + 1) * target.rows <= DEFERRED_CELLS;
}

// A record for the triangle about to land on target; flushes the records first when they are full.
int32_t new_deferred_triangle(const RasterTarget &target, const Vector3 &V0, const Vector3 &V1,
                              const Vector3 &V2, float r, float g, float b) {
    if (DeferredTriangleCount == DEFERRED_TRIANGLES) flush_deferred_light(target);
    DeferredTriangle &d = DeferredTriangleList[DeferredTriangleCount];
    d = {{V0, V1, V2}, r, g, b, {LightPosition[0], LightPosition[1], LightPosition[2]}};
    return DeferredTriangleCount++;
}

inline void defer_cell(int cell, int32_t triangle, const float w[3]) {
    if (DeferredRecord[cell] == 0) DeferredCellList[DeferredCellCount++] = cell;
    DeferredRecord[cell] = triangle + 1;
    DeferredWeights[cell][0] = w[0];
    DeferredWeights[cell][1] = w[1];
    DeferredWeights[cell][2] = w[2];
}

#if EIGHT_LANES
// Lane k of a box's first eight points: its column and row past the box's first, for boxes of 1 to 7 rows
// (from 8 rows on, the eight lie in the first column).
struct LaneSteps {
    double column[8], row[8];
};
constexpr LaneSteps lane_steps(int rows) {
    LaneSteps s{};
    for (int k = 0; k < 8; ++k) {
        s.column[k] = rows >= 8 ? 0 : k / rows;
        s.row[k] = rows >= 8 ? k : k % rows;
    }
    return s;
}
constexpr LaneSteps LANE_STEPS[9] = {lane_steps(8), lane_steps(1), lane_steps(2),
                                     lane_steps(3), lane_steps(4), lane_steps(5),
                                     lane_steps(6), lane_steps(7), lane_steps(8)};

// A set-up's values in every lane, for inside_weights8: worked once per triangle or column, before the loop
// whose stores could otherwise be the set-up's for all the compiler knows.
struct Projection8 {
    __m512d X0, Y0, X1, X2, D1, D2, Den, A;
};
EIGHT_LANES_CODE inline Projection8 projection8(const Projection &p) {
    return {_mm512_set1_pd(p.X0), _mm512_set1_pd(p.Y0), _mm512_set1_pd(p.X1),  _mm512_set1_pd(p.X2),
            _mm512_set1_pd(p.D1), _mm512_set1_pd(p.D2), _mm512_set1_pd(p.Den), _mm512_set1_pd(p.A)};
}

// inside_weights of eight scan points at once, of the lanes in pass: the lanes whose weights all lie in
// 0..100, and the weights.
EIGHT_LANES_CODE inline __mmask8 inside_weights8(const Projection8 &p, __m512d px, __m512d py, __mmask8 pass,
                                                 __m512d w[3]) {
    const __m512d hundred = _mm512_set1_pd(100.0), zero = _mm512_setzero_pd();
    const __m512d B = _mm512_sub_pd(p.X0, px), P100 = _mm512_mul_pd(hundred, px);
    const __m512d q = _mm512_sub_pd(_mm512_mul_pd(py, p.X0), _mm512_mul_pd(p.Y0, px));
    w[2] = _mm512_div_pd(_mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(p.A, q), _mm512_mul_pd(B, p.D1)), hundred),
                         p.Den);
    w[1] = _mm512_div_pd(_mm512_add_pd(_mm512_mul_pd(p.D2, w[2]), _mm512_mul_pd(hundred, q)), p.D1);
    w[0] = _mm512_div_pd(
        _mm512_sub_pd(_mm512_sub_pd(P100, _mm512_mul_pd(p.X1, w[1])), _mm512_mul_pd(p.X2, w[2])), p.X0);
    for (int k = 2; k >= 0; --k) { // as inside_weights tests them
        pass = _mm512_mask_cmp_pd_mask(pass, w[k], zero, _CMP_GE_OQ);
        pass = _mm512_mask_cmp_pd_mask(pass, w[k], hundred, _CMP_LE_OQ);
    }
    return pass;
}

// Eight bits in the opposite order.
inline unsigned reversed8(unsigned bits) {
    unsigned reversed = 0;
    for (int k = 0; k < 8; ++k) reversed |= ((bits >> k) & 1u) << (7 - k);
    return reversed;
}

// Lands the passing lanes of eight scan points with weights w0, w1, w2 on their cells, whose depths are
// there: the weights as floats, the depth, the depth test (ties land, NaN never does), then the light's
// record. The cells differ, so the lanes' tests and records cannot meet, and the light of a cell does not
// depend on the order in which the triangle's cells are recorded. deferred is the triangle's record once a
// cell lands.
template <bool Defer>
EIGHT_LANES_CODE inline void land_eight(const RasterTarget &target, __mmask8 pass, __m256i cells,
                                        __m256 there, __m512d w0, __m512d w1, __m512d w2, const Vector3 &V0,
                                        const Vector3 &V1, const Vector3 &V2, float r, float g, float b,
                                        int32_t &deferred, float *column_lowest = nullptr) {
    typedef float Floats8 __attribute__((vector_size(32)));
    const __m256 f0 = __builtin_convertvector(w0, Floats8), f1 = __builtin_convertvector(w1, Floats8),
                 f2 = __builtin_convertvector(w2, Floats8);
    const __m256 z = _mm256_div_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(f2, _mm256_set1_ps(V2.z)),
                                                               _mm256_mul_ps(f1, _mm256_set1_ps(V1.z))),
                                                 _mm256_mul_ps(f0, _mm256_set1_ps(V0.z))),
                                   _mm256_set1_ps(100.0f));
    const __mmask8 landed =
        _mm256_mask_cmp_ps_mask(_mm256_mask_cmp_ps_mask(pass, z, there, _CMP_NLT_UQ), z, z, _CMP_EQ_OQ);
    if (!landed) return;
    if (column_lowest) // the eight cells of a column, one below the other, as scan_column8 reads them
        _mm256_mask_storeu_ps(column_lowest, static_cast<__mmask8>(reversed8(landed)),
                              _mm256_permutexvar_ps(_mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7), z));
    else
        _mm256_mask_i32scatter_ps(target.depth, landed, cells, z, 4);
    if (Defer) {
        if (deferred < 0) deferred = new_deferred_triangle(target, V0, V1, V2, r, g, b);
        alignas(32) float wf[3][8];
        alignas(32) int32_t cell_at[8];
        _mm256_store_ps(wf[0], f0);
        _mm256_store_ps(wf[1], f1);
        _mm256_store_ps(wf[2], f2);
        _mm256_store_si256(reinterpret_cast<__m256i *>(cell_at), cells);
        for (unsigned bits = landed; bits != 0; bits &= bits - 1) {
            const int l = __builtin_ctz(bits);
            const float w[3] = {wf[0][l], wf[1][l], wf[2][l]};
            defer_cell(cell_at[l], deferred, w);
        }
        return;
    }
    // The landed lanes packed onto the end of the triangle's record.
    if (LitCount + 8 > LIT_CAPACITY) paint_lit_cells(target, V0, V1, V2, r, g, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(LitCells + LitCount),
                        _mm256_maskz_compress_epi32(landed, cells));
    _mm256_storeu_ps(LitWeights[0] + LitCount, _mm256_maskz_compress_ps(landed, f0));
    _mm256_storeu_ps(LitWeights[1] + LitCount, _mm256_maskz_compress_ps(landed, f1));
    _mm256_storeu_ps(LitWeights[2] + LitCount, _mm256_maskz_compress_ps(landed, f2));
    LitCount += __builtin_popcount(landed);
}

// Rows lo..hi of the narrowed scan's column i (at px), eight at a time: the depth skip and the weights of
// each row worked as the scan works them; nearest and gamma give the depth bound.
template <bool Defer>
EIGHT_LANES_CODE inline void scan_column8(const RasterTarget &target, const Projection &p, double nearest,
                                          double gamma, int i, int lo, int hi, const Vector3 &V0,
                                          const Vector3 &V1, const Vector3 &V2, float r, float g, float b,
                                          int32_t &deferred) {
    const double px = i - target.centre_x;
    const __m512d lane = _mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0);
    const __m256i lane_cells = _mm256_set_epi32(-7, -6, -5, -4, -3, -2, -1, 0); // rows run down
    const __m512d pxv = _mm512_set1_pd(px), nearest_v = _mm512_set1_pd(nearest),
                  gamma_v = _mm512_set1_pd(gamma);
    const Projection8 p8 = projection8(p);
    for (int first = lo; first <= hi; first += 8) {
        const int n = std::min(8, hi - first + 1);
        const int first_cell = raster_cell(target, i, first + target.centre_y);
        const __m256i cells = _mm256_add_epi32(_mm256_set1_epi32(first_cell), lane_cells);
        __mmask8 pass = static_cast<__mmask8>((1u << n) - 1);
        // The column's cells lie one below the other: their depths are the eight floats ending at the first
        // row's, read backwards. The address is worked as a number: those before the grid are never read.
        auto *lowest = reinterpret_cast<float *>(reinterpret_cast<uintptr_t>(target.depth + first_cell) -
                                                 7 * sizeof(float));
        const __m256 there =
            _mm256_permutexvar_ps(_mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                  _mm256_maskz_loadu_ps(static_cast<__mmask8>(pass << (8 - n)), lowest));
        const __m512d py = _mm512_add_pd(_mm512_set1_pd(first), lane);
        // Behind what is there wherever the weights land: left out (a NaN depth is not behind).
        typedef double Doubles8 __attribute__((vector_size(64)));
        pass = _mm512_mask_cmp_pd_mask(pass, __builtin_convertvector(there, Doubles8),
                                       _mm512_add_pd(nearest_v, _mm512_mul_pd(gamma_v, py)), _CMP_NGT_UQ);
        if (!pass) continue;
        __m512d w[3];
        pass = inside_weights8(p8, pxv, py, pass, w);
        if (pass)
            land_eight<Defer>(target, pass, cells, there, w[0], w[1], w[2], V0, V1, V2, r, g, b, deferred,
                              lowest);
    }
}

// scan_box in AVX-512's eight lanes, and the landings of each eight too: the same arithmetic lane by lane.
// The cells of a box differ, so the lanes' depth tests and records cannot meet, and the light of a cell does
// not depend on the order in which the triangle's cells are recorded.
template <bool Defer>
EIGHT_LANES_CODE inline void scan_box8(const RasterTarget &target, const Projection &p, int colLo, int colHi,
                                       int pyLo, int pyHi, const Vector3 &V0, const Vector3 &V1,
                                       const Vector3 &V2, float r, float g, float b) {
    typedef int32_t Ints8 __attribute__((vector_size(32)));
    const int rows = pyHi - pyLo + 1;
    const int points = rows * (colHi - colLo + 1);
    const LaneSteps &steps = LANE_STEPS[rows >= 8 ? 8 : rows];
    __m512d column = _mm512_loadu_pd(steps.column), row = _mm512_loadu_pd(steps.row);
    // Eight points on: whole columns, then the rest of a column, wrapping into the next one.
    const int whole = 8 / rows, rest = 8 % rows;
    const __m512d rows_d = _mm512_set1_pd(rows), rest_d = _mm512_set1_pd(rest),
                  whole_d = _mm512_set1_pd(whole), one = _mm512_set1_pd(1.0);
    const __m512d px0 = _mm512_set1_pd(colLo - target.centre_x), py0 = _mm512_set1_pd(pyLo);
    const __m512d cell0 =
        _mm512_set1_pd(static_cast<double>(colLo) * target.rows + target.last_row - target.centre_y - pyLo);
    const __m512d R = _mm512_set1_pd(target.rows);
    const Projection8 p8 = projection8(p);
    int32_t deferred = -1; // this triangle's record once a cell lands
    for (int first = 0; first < points; first += 8) {
        const __m512d px = _mm512_add_pd(px0, column), py = _mm512_add_pd(py0, row);
        __m512d w[3];
        const __mmask8 pass = inside_weights8(
            p8, px, py, points - first >= 8 ? 0xFF : static_cast<__mmask8>((1u << (points - first)) - 1), w);
        if (pass) {
            const __m512d cell = _mm512_sub_pd(_mm512_add_pd(cell0, _mm512_mul_pd(column, R)), row);
            const __m256i cells = reinterpret_cast<__m256i>(__builtin_convertvector(cell, Ints8)); // exact
            const __m256 there = _mm256_mmask_i32gather_ps(_mm256_setzero_ps(), pass, cells, target.depth, 4);
            land_eight<Defer>(target, pass, cells, there, w[0], w[1], w[2], V0, V1, V2, r, g, b, deferred);
        }
        column = _mm512_add_pd(column, whole_d);
        row = _mm512_add_pd(row, rest_d);
        const __mmask8 wrapped = _mm512_cmp_pd_mask(row, rows_d, _CMP_GE_OQ);
        row = _mm512_mask_sub_pd(row, wrapped, row, rows_d);
        column = _mm512_mask_add_pd(column, wrapped, column, one);
    }
}

#endif

// The whole box in two lanes, or in eight in the scan built for them.
template <bool Defer, bool Wide, typename Land>
ALWAYS_INLINE void scan_whole_box(const RasterTarget &target, const Projection &p, int colLo, int colHi,
                                  int pyLo, int pyHi, Land land, const Vector3 &V0, const Vector3 &V1,
                                  const Vector3 &V2, float r, float g, float b) {
#if EIGHT_LANES
    if (Wide) return scan_box8<Defer>(target, p, colLo, colHi, pyLo, pyHi, V0, V1, V2, r, g, b);
#endif
    scan_box(target, p, colLo, colHi, pyLo, pyHi, land);
}

template <bool Defer> void scan_triangle(Triangle &t, float r, float g, float b, const RasterTarget &target);

} // namespace

void flush_deferred_light(const RasterTarget &target) {
    Vector3 N = {0.0f, 0.0f, 0.0f};
    int32_t normal_of = -1; // the triangle N belongs to; the cells of one triangle mostly come together
    for (int k = 0; k < DeferredCellCount;) {
        const int *cells = DeferredCellList + k;
        const int32_t triangle = DeferredRecord[cells[0]] - 1;
        const DeferredTriangle &d = DeferredTriangleList[triangle];
        if (triangle != normal_of) {
            N = face_normal(d.v[0], d.v[1], d.v[2]);
            normal_of = triangle;
        }
        // Four cells in a row of the same triangle are lit together.
        const bool four = k + 4 <= DeferredCellCount && DeferredRecord[cells[1]] == triangle + 1 &&
                          DeferredRecord[cells[2]] == triangle + 1 &&
                          DeferredRecord[cells[3]] == triangle + 1;
        if (!four) {
            paint_shaded(target, cells[0], d.r, d.g, d.b,
                         face_shade(d.v[0], d.v[1], d.v[2], N, DeferredWeights[cells[0]], d.light));
            DeferredRecord[cells[0]] = 0;
            ++k;
            continue;
        }
        Floats4 w[3];
        for (int n = 0; n < 3; ++n)
            w[n] = Floats4{DeferredWeights[cells[0]][n], DeferredWeights[cells[1]][n],
                           DeferredWeights[cells[2]][n], DeferredWeights[cells[3]][n]};
        const Floats4 shade = face_shade4(d.v[0], d.v[1], d.v[2], N, w[0], w[1], w[2], d.light);
        for (int l = 0; l < 4; ++l) {
            paint_shaded(target, cells[l], d.r, d.g, d.b, shade[l]);
            DeferredRecord[cells[l]] = 0;
        }
        k += 4;
    }
    DeferredCellCount = 0;
    DeferredTriangleCount = 0;
}

void rasterize_triangle(Triangle &t, float r, float g, float b, const RasterTarget &target) {
    scan_triangle<false>(t, r, g, b, target);
}

void rasterize_triangle_deferred(Triangle &t, float r, float g, float b, const RasterTarget &target) {
    if (can_defer(target))
        scan_triangle<true>(t, r, g, b, target);
    else
        scan_triangle<false>(t, r, g, b, target);
}

namespace {

// Where a triangle's scan looks: its box clamped to the grid and, when its set-up is plain with bounded
// slacks, trimmed to where a point can pass.
struct ScanBounds {
    int colLo, colHi, rowLo, rowHi;
    int px_box, py_box; // the clamped box's farthest column and row from the centre, before the trim
    bool plain;         // the set-up is plain
    bool trimmed;       // ... with bounded slacks: trimmed, and to be tested against what is drawn
    bool empty;         // trimmed to nothing: nothing lands
};

// The scan bounds of set-up p, whose vertices are plain or not.
ALWAYS_INLINE ScanBounds scan_bounds(const Projection &p, bool vertices_plain, const RasterTarget &target) {
    ScanBounds s{};
    const double cx = target.centre_x, cy = target.centre_y;
    const double x_min = std::min(std::min(p.X0, p.X1), p.X2), x_max = std::max(std::max(p.X0, p.X1), p.X2);
    const double y_min = std::min(std::min(p.Y0, p.Y1), p.Y2), y_max = std::max(std::max(p.Y0, p.Y1), p.Y2);
    s.colLo = clamp_bound(x_min + cx, target.last_column);
    s.colHi = clamp_bound(x_max + cx, target.last_column);
    s.rowLo = clamp_bound(y_min + cy, target.last_row);
    s.rowHi = clamp_bound(y_max + cy, target.last_row);
    s.px_box = std::max(std::abs(s.colLo - target.centre_x), std::abs(s.colHi - target.centre_x));
    s.py_box = std::max(std::abs(s.rowLo - target.centre_y), std::abs(s.rowHi - target.centre_y));
    s.plain = vertices_plain && plain_setup(p);
    double M = 0.0;
    s.trimmed = s.plain && slacks_bounded(p, s.px_box, s.py_box, M);
    // The columns and rows beside the triangle draw nothing: mostly one of each, often all.
    if (s.trimmed)
        s.empty = !trim_box(target, x_min, x_max, y_min, y_max, M, s.colLo, s.colHi, s.rowLo, s.rowHi);
    return s;
}

// The scan of a nudged triangle V and its set-up p within bounds s.
template <bool Defer, bool Wide>
ALWAYS_INLINE void scan_within(const Vector3 V[3], const Projection &p, const ScanBounds &s, float r, float g,
                               float b, const RasterTarget &target) {
    if (s.empty) return;
    const Vector3 V0 = V[0], V1 = V[1], V2 = V[2];
    const int colLo = s.colLo, colHi = s.colHi, rowLo = s.rowLo, rowHi = s.rowHi;
    const int px_box = s.px_box, py_box = s.py_box;
    const bool plain = s.plain;
    // Rows in py units: j = py + centre_y.
    const int pyLo = rowLo - target.centre_y, pyHi = rowHi - target.centre_y;
    WeightPlane planes[3];
    RowBound bounds[3];
    DepthPlane depth;
    const float vertex_depth[3] = {V0.z, V1.z, V2.z};
    // A box wholly behind what is there draws nothing, whatever the weights: often the case for the faces
    // turned away or covered, which then cost neither the planes nor the scan.
    if (s.trimmed && triangle_hidden<Wide>(target, vertex_depth, colLo, colHi, rowLo, rowHi)) return;
    const bool narrowed = rowHi - rowLo + 1 >= NARROWED_MIN_ROWS &&
                          (rowHi - rowLo + 1) * (colHi - colLo + 1) >= NARROWED_MIN_POINTS && plain &&
                          weight_planes(p, px_box, py_box, planes) &&
                          depth_plane(planes, vertex_depth, depth);
    int first_column = colLo, last_column = colHi;
    if (narrowed) {
        // Columns at either end wholly behind what is there draw nothing: often the whole triangle. A first
        // column in sight mostly means a triangle in sight, and the far end is left to the scan.
        while (first_column <= last_column && column_hidden(target, depth, first_column, pyLo, pyHi))
            ++first_column;
        if (first_column > last_column) return;
        if (first_column > colLo)
            while (column_hidden(target, depth, last_column, pyLo, pyHi)) --last_column;
        const double px_max = px_box;
        for (int k = 0; k < 3; ++k) bounds[k] = row_bound(planes[k], px_max);
    }

    int32_t deferred = -1; // this triangle's record once a cell lands
    // A landing: depth test, then the light now or, with Defer, at the flush; w are the point's weights.
    const auto land = [&](int cell, const float w[3]) {
        const float z = (w[2] * V2.z + w[1] * V1.z + w[0] * V0.z) / 100.0f; // screen-space, unperspective
        if (!take_depth(target, cell, z)) return;                           // hidden cells need no light
        if (Defer) {
            if (deferred < 0) deferred = new_deferred_triangle(target, V0, V1, V2, r, g, b);
            defer_cell(cell, deferred, w);
            return;
        }
        light_later(target, cell, w, V0, V1, V2, r, g, b);
    };
    if (!narrowed)
        scan_whole_box<Defer, Wide>(target, p, colLo, colHi, pyLo, pyHi, land, V0, V1, V2, r, g, b);
    for (int i = first_column; narrowed && i <= last_column; ++i) {
        const double px = i - target.centre_x;
        int lo = pyLo, hi = pyHi;
        narrow_rows(bounds, px, lo, hi);
        const double nearest = column_nearest(depth, px);
#if EIGHT_LANES
        if (Wide && !Defer) { // deferred landings are recorded one by one: no faster in eight lanes
            scan_column8<Defer>(target, p, nearest, depth.gamma, i, lo, hi, V0, V1, V2, r, g, b, deferred);
            continue;
        }
#endif
        const double B = p.X0 - px, P100 = 100.0 * px;
        for (int py = lo; py <= hi; ++py) {
            const int cell = raster_cell(target, i, py + target.centre_y);
            // Behind what is there wherever the weights land: skip them.
            if (target.depth[cell] > nearest + depth.gamma * py) continue;
            float w[3];
            if (inside_weights(p, px, B, P100, py, w)) land(cell, w);
        }
    }
#if EIGHT_LANES
    if (!Defer && Wide && LitCount > 4) return paint_lit_cells16(target, V0, V1, V2, r, g, b); // many cells
#endif
    if (!Defer && LitCount > 0) paint_lit_cells(target, V0, V1, V2, r, g, b);
}

// The scan of a nudged triangle V and its set-up p.
template <bool Defer, bool Wide>
ALWAYS_INLINE void scan_lanes(const Vector3 V[3], const Projection &p, bool vertices_plain, float r, float g,
                              float b, const RasterTarget &target) {
    scan_within<Defer, Wide>(V, p, scan_bounds(p, vertices_plain, target), r, g, b, target);
}

#if EIGHT_LANES
// projection_of for eight triangles, lane by lane: X0 (guarded from 0), D1, D2, Den (D1 and Den guarded), and
// the lanes where a guard stood in for an exact 0.
struct Projections8 {
    __m512d X0, Y0, X1, Y1, X2, Y2, D1, D2, Den;
    __mmask8 guarded;
};
EIGHT_LANES_CODE inline Projections8 projections8(__m512d X0, __m512d Y0, __m512d X1, __m512d Y1, __m512d X2,
                                                  __m512d Y2) {
    const __m512d zero = _mm512_setzero_pd(), guard = _mm512_set1_pd(0.0001);
    Projections8 p;
    p.X0 = _mm512_mask_mov_pd(X0, _mm512_cmp_pd_mask(X0, zero, _CMP_EQ_OQ), guard);
    p.Y0 = Y0;
    p.X1 = X1;
    p.Y1 = Y1;
    p.X2 = X2;
    p.Y2 = Y2;
    p.D1 = _mm512_sub_pd(_mm512_mul_pd(p.X0, Y1), _mm512_mul_pd(X1, Y0));
    p.D2 = _mm512_sub_pd(_mm512_mul_pd(X2, Y0), _mm512_mul_pd(Y2, p.X0));
    p.Den = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(p.X0, X2), p.D1),
                          _mm512_mul_pd(_mm512_sub_pd(p.X0, X1), p.D2));
    const __mmask8 Den_zero = _mm512_cmp_pd_mask(p.Den, zero, _CMP_EQ_OQ),
                   D1_zero = _mm512_cmp_pd_mask(p.D1, zero, _CMP_EQ_OQ);
    p.guarded = Den_zero | D1_zero;
    p.Den = _mm512_mask_mov_pd(p.Den, Den_zero, guard);
    p.D1 = _mm512_mask_mov_pd(p.D1, D1_zero, guard);
    return p;
}

// projections8 of the triangles whose vertex k is v[k][lane].
EIGHT_LANES_CODE inline Projections8 projections8(const ProjectedVertex *const v[3][8]) {
    const auto lanes = [&](int k, double ProjectedVertex::*field) EIGHT_LANES_CODE {
        return _mm512_set_pd(v[k][7]->*field, v[k][6]->*field, v[k][5]->*field, v[k][4]->*field,
                             v[k][3]->*field, v[k][2]->*field, v[k][1]->*field, v[k][0]->*field);
    };
    return projections8(lanes(0, &ProjectedVertex::X), lanes(0, &ProjectedVertex::Y),
                        lanes(1, &ProjectedVertex::X), lanes(1, &ProjectedVertex::Y),
                        lanes(2, &ProjectedVertex::X), lanes(2, &ProjectedVertex::Y));
}

// The lanes of live whose set-up is plain (plain_setup).
EIGHT_LANES_CODE inline __mmask8 plain8(const Projections8 &p, __mmask8 live) {
    const __m512d huge = _mm512_set1_pd(1e31), tiny = _mm512_set1_pd(1e-30);
    const __m512d aD1 = _mm512_abs_pd(p.D1), aDen = _mm512_abs_pd(p.Den);
    __mmask8 ok = live & static_cast<__mmask8>(~p.guarded);
    ok = _mm512_mask_cmp_pd_mask(ok, aD1, huge, _CMP_LE_OQ);
    ok = _mm512_mask_cmp_pd_mask(ok, aD1, tiny, _CMP_GE_OQ);
    ok = _mm512_mask_cmp_pd_mask(ok, aDen, huge, _CMP_LE_OQ);
    return _mm512_mask_cmp_pd_mask(ok, aDen, tiny, _CMP_GE_OQ);
}

// The lanes of plain whose slacks are bounded over px_max and py_max (slacks_bounded), and each lane's M.
EIGHT_LANES_CODE inline __mmask8 bounded8(const Projections8 &p, __mmask8 plain, __m512d px_max,
                                          __m512d py_max, __m512d &M) {
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d aD1 = _mm512_abs_pd(p.D1), aDen = _mm512_abs_pd(p.Den);
    __mmask8 ok = plain;
    __m512d mx = px_max, my = py_max;
    for (const __m512d x : {p.X0, p.X1, p.X2}) {
        const __m512d a = _mm512_abs_pd(x);
        mx = _mm512_mask_mov_pd(mx, _mm512_cmp_pd_mask(a, mx, _CMP_GT_OQ), a);
    }
    for (const __m512d y : {p.Y0, p.Y1, p.Y2}) {
        const __m512d a = _mm512_abs_pd(y);
        my = _mm512_mask_mov_pd(my, _mm512_cmp_pd_mask(a, my, _CMP_GT_OQ), a);
    }
    M = _mm512_mask_mov_pd(mx, _mm512_cmp_pd_mask(mx, my, _CMP_LT_OQ), my); // std::max
    M = _mm512_mask_mov_pd(M, _mm512_cmp_pd_mask(M, one, _CMP_LT_OQ), one);
    const __m512d M2 = _mm512_mul_pd(M, M), M3 = _mm512_mul_pd(M2, M), aX0 = _mm512_abs_pd(p.X0);
    const __m512d N1_N2D1 = _mm512_mul_pd(
        M2, _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(3200.0), M3),
                                        _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(1600.0), M), aD1)),
                          _mm512_mul_pd(_mm512_set1_pd(400.0), aDen)));
    const __m512d terms =
        _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(M, aX0), N1_N2D1),
                      _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(200.0), M), aD1), aDen));
    const __m512d X0D1 = _mm512_mul_pd(aX0, aD1);
    ok = _mm512_mask_cmp_pd_mask(ok, terms, _mm512_mul_pd(_mm512_mul_pd(_mm512_set1_pd(1e12), X0D1), aDen),
                                 _CMP_LE_OQ);
    return _mm512_mask_cmp_pd_mask(ok, _mm512_mul_pd(_mm512_set1_pd(3000.0 * UNIT_ROUNDOFF), M3),
                                   _mm512_mul_pd(_mm512_set1_pd(1e-3), X0D1), _CMP_LE_OQ);
}

// clamp_bound of eight values, lane by lane.
EIGHT_LANES_CODE inline __m256i clamp_bounds8(__m512d v, int limit) {
    const __mmask8 above_0 = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_GT_OQ);
    const __mmask8 at_limit = _mm512_mask_cmp_pd_mask(above_0, v, _mm512_set1_pd(limit), _CMP_GE_OQ);
    const __m256i truncated =
        _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), above_0 & static_cast<__mmask8>(~at_limit), v);
    return _mm256_mask_mov_epi32(truncated, at_limit, _mm256_set1_epi32(limit));
}

// Eight whole numbers as doubles.
EIGHT_LANES_CODE inline __m512d as_doubles8(__m256i v) {
    typedef int32_t Ints8 __attribute__((vector_size(32)));
    typedef double Doubles8 __attribute__((vector_size(64)));
    return __builtin_convertvector(reinterpret_cast<Ints8>(v), Doubles8);
}

// std::min and std::max, lane by lane: the first operand unless the second is less (greater).
EIGHT_LANES_CODE inline __m512d least8(__m512d a, __m512d b) {
    return _mm512_mask_mov_pd(a, _mm512_cmp_pd_mask(b, a, _CMP_LT_OQ), b);
}
EIGHT_LANES_CODE inline __m512d greatest8(__m512d a, __m512d b) {
    return _mm512_mask_mov_pd(a, _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), b);
}

// Eight doubles rounded up (_MM_FROUND_TO_POS_INF) or down (_MM_FROUND_TO_NEG_INF) to whole numbers. The
// masked form, with every lane set: GCC 12's unmasked one leaves a lane unset and warns.
template <int Direction> EIGHT_LANES_CODE inline __m512d rounded8(__m512d v) {
    return _mm512_mask_roundscale_pd(v, 0xFF, v, Direction | _MM_FROUND_NO_EXC);
}

// trim_box of eight boxes, lane by lane, of the lanes in trimmed (the others keep their boxes): each loop of
// trim_box stops at the first whole number past a bound, which the bound's ceiling or floor gives at once.
// False in the lanes trimmed to nothing.
EIGHT_LANES_CODE inline __mmask8 trim_boxes8(const RasterTarget &target, __mmask8 trimmed, __m512d x_min,
                                             __m512d x_max, __m512d y_min, __m512d y_max, __m512d M,
                                             __m256i &colLo, __m256i &colHi, __m256i &rowLo, __m256i &rowHi) {
    typedef int32_t Ints8 __attribute__((vector_size(32)));
    const __m512d margin = _mm512_mul_pd(_mm512_set1_pd(2e-4), M), one = _mm512_set1_pd(1.0);
    const auto trim = [&](__m256i &lo, __m256i &hi, __m512d least, __m512d most,
                          int centre) EIGHT_LANES_CODE {
        const __m512d c = _mm512_set1_pd(centre);
        const __m512d lo_d = as_doubles8(lo), hi_d = as_doubles8(hi);
        const __m512d first = _mm512_add_pd(rounded8<_MM_FROUND_TO_POS_INF>(_mm512_sub_pd(least, margin)), c);
        const __m512d last = _mm512_add_pd(rounded8<_MM_FROUND_TO_NEG_INF>(_mm512_add_pd(most, margin)), c);
        const __m512d new_lo = least8(_mm512_add_pd(hi_d, one), greatest8(lo_d, first));
        const __m512d new_hi = greatest8(_mm512_sub_pd(new_lo, one), least8(hi_d, last));
        lo = _mm256_mask_mov_epi32(lo, trimmed,
                                   reinterpret_cast<__m256i>(__builtin_convertvector(new_lo, Ints8)));
        hi = _mm256_mask_mov_epi32(hi, trimmed,
                                   reinterpret_cast<__m256i>(__builtin_convertvector(new_hi, Ints8)));
    };
    trim(colLo, colHi, x_min, x_max, target.centre_x);
    trim(rowLo, rowHi, y_min, y_max, target.centre_y);
    return _mm256_cmp_epi32_mask(colLo, colHi, _MM_CMPINT_LE) &
           _mm256_cmp_epi32_mask(rowLo, rowHi, _MM_CMPINT_LE);
}

// projection_of and scan_bounds of n triangles, n up to eight, lane by lane.
EIGHT_LANES_CODE void set_up8(const ProjectedDraw *draws, int n, const RasterTarget &target, Projection p[8],
                              ScanBounds s[8]) {
    const ProjectedVertex *v[3][8]; // lanes past n repeat the first triangle
    unsigned vertices_plain = 0;
    for (int l = 0; l < 8; ++l) {
        const ProjectedDraw &d = draws[l < n ? l : 0];
        for (int k = 0; k < 3; ++k) v[k][l] = d.v[k];
        vertices_plain |= static_cast<unsigned>(d.v[0]->plain & d.v[1]->plain & d.v[2]->plain) << l;
    }
    const __mmask8 live = static_cast<__mmask8>((1u << n) - 1);
    const Projections8 q = projections8(v);
    const __m512d x_min = least8(least8(q.X0, q.X1), q.X2), x_max = greatest8(greatest8(q.X0, q.X1), q.X2);
    const __m512d y_min = least8(least8(q.Y0, q.Y1), q.Y2), y_max = greatest8(greatest8(q.Y0, q.Y1), q.Y2);
    const __m512d cx = _mm512_set1_pd(target.centre_x), cy = _mm512_set1_pd(target.centre_y);
    __m256i colLo = clamp_bounds8(_mm512_add_pd(x_min, cx), target.last_column);
    __m256i colHi = clamp_bounds8(_mm512_add_pd(x_max, cx), target.last_column);
    __m256i rowLo = clamp_bounds8(_mm512_add_pd(y_min, cy), target.last_row);
    __m256i rowHi = clamp_bounds8(_mm512_add_pd(y_max, cy), target.last_row);
    const __m256i icx = _mm256_set1_epi32(target.centre_x), icy = _mm256_set1_epi32(target.centre_y);
    const __m256i px_box = _mm256_max_epi32(_mm256_abs_epi32(_mm256_sub_epi32(colLo, icx)),
                                            _mm256_abs_epi32(_mm256_sub_epi32(colHi, icx)));
    const __m256i py_box = _mm256_max_epi32(_mm256_abs_epi32(_mm256_sub_epi32(rowLo, icy)),
                                            _mm256_abs_epi32(_mm256_sub_epi32(rowHi, icy)));
    const __mmask8 plain = plain8(q, live & static_cast<__mmask8>(vertices_plain));
    __m512d M;
    const __mmask8 trimmed = bounded8(q, plain, as_doubles8(px_box), as_doubles8(py_box), M);
    const __mmask8 kept =
        trim_boxes8(target, trimmed, x_min, x_max, y_min, y_max, M, colLo, colHi, rowLo, rowHi);

    alignas(64) double X0[8], D1[8], D2[8], Den[8];
    alignas(32) int32_t cl[8], ch[8], rl[8], rh[8], pxb[8], pyb[8];
    _mm512_store_pd(X0, q.X0);
    _mm512_store_pd(D1, q.D1);
    _mm512_store_pd(D2, q.D2);
    _mm512_store_pd(Den, q.Den);
    _mm256_store_si256(reinterpret_cast<__m256i *>(cl), colLo);
    _mm256_store_si256(reinterpret_cast<__m256i *>(ch), colHi);
    _mm256_store_si256(reinterpret_cast<__m256i *>(rl), rowLo);
    _mm256_store_si256(reinterpret_cast<__m256i *>(rh), rowHi);
    _mm256_store_si256(reinterpret_cast<__m256i *>(pxb), px_box);
    _mm256_store_si256(reinterpret_cast<__m256i *>(pyb), py_box);
    for (int l = 0; l < n; ++l) {
        Projection &t = p[l];
        t.X0 = X0[l];
        t.Y0 = v[0][l]->Y;
        t.X1 = v[1][l]->X;
        t.Y1 = v[1][l]->Y;
        t.X2 = v[2][l]->X;
        t.Y2 = v[2][l]->Y;
        t.D1 = D1[l];
        t.D2 = D2[l];
        t.Den = Den[l];
        t.A = t.X1 - t.X0;
        t.guarded = (q.guarded >> l) & 1;
        const bool trimmed_here = (trimmed >> l) & 1;
        s[l] = {cl[l],
                ch[l],
                rl[l],
                rh[l],
                pxb[l],
                pyb[l],
                ((plain >> l) & 1) != 0,
                trimmed_here,
                trimmed_here && !((kept >> l) & 1)};
    }
}

// draw_projected_triangles with the set-ups of eight triangles at a time.
template <bool Defer>
__attribute__((noinline)) EIGHT_LANES_CODE void draw_eight_at_a_time(const ProjectedDraw *draws, int count,
                                                                     const RasterTarget &target) {
    for (int first = 0; first < count; first += 8) {
        const int n = std::min(8, count - first);
        Projection p[8];
        ScanBounds s[8];
        set_up8(draws + first, n, target, p, s);
        for (int l = 0; l < n; ++l) {
            const ProjectedDraw &d = draws[first + l];
            if (d.index < 0 || d.index >= TRIANGLE_CAPACITY) continue;
            record_projected_triangle(d.index, *d.v[0], *d.v[1], *d.v[2]);
            const Vector3 V[3] = {d.v[0]->nudged, d.v[1]->nudged, d.v[2]->nudged};
            scan_within<Defer, true>(V, p[l], s[l], d.r, d.g, d.b, target);
        }
    }
}
#endif

// scan_triangle's steps: the slot's vertices nudged, projected and scanned in Wide lanes.
template <bool Defer, bool Wide>
ALWAYS_INLINE void nudge_and_scan(Triangle &t, float r, float g, float b, const RasterTarget &target) {
    // Nudge equal coordinates of each vertex; the record keeps the nudge. The coordinates are read one by one
    // and kept: the slot was mostly just written, and wider reads could not take the stores' values.
    Vector3 V[3];
    for (int k = 0; k < 3; ++k) {
        Vector3 &v = t.v[k];
        const float x = v.x;
        float y = v.y, z = v.z;
        if (x == y) v.y = y = static_cast<float>(y + 0.001);
        if (x == z) v.z = z = static_cast<float>(z + 0.002);
        V[k] = {x, y, z};
    }
    const Projection p = project(V[0], V[1], V[2]);
    const bool vertices_plain =
        all_lanes(plain_point(p.X0, p.Y0) & plain_point(p.X1, p.Y1) & plain_point(p.X2, p.Y2));
    scan_lanes<Defer, Wide>(V, p, vertices_plain, r, g, b, target);
}

#if EIGHT_LANES
template <bool Defer>
__attribute__((noinline)) EIGHT_LANES_CODE void
scan_triangle_eight_lanes(Triangle &t, float r, float g, float b, const RasterTarget &target) {
    nudge_and_scan<Defer, true>(t, r, g, b, target);
}
#endif

template <bool Defer> void scan_triangle(Triangle &t, float r, float g, float b, const RasterTarget &target) {
#if EIGHT_LANES
    if (EightLanes) return scan_triangle_eight_lanes<Defer>(t, r, g, b, target);
#endif
    nudge_and_scan<Defer, false>(t, r, g, b, target);
}

RasterTarget screen_target() {
    return {FrameBuffer, DepthBuffer, GRID_ROWS, 40, 25, 80, 50, OverlayFlag != 0};
}

} // namespace

ProjectedVertex project_vertex(Vector3 v) {
    const Vector3 n = nudged(v);
    const double s = perspective_scale(n.z);
    const double X = n.x * s, Y = n.y * s;
    return {v, n, X, Y, all_lanes(plain_point(X, Y))};
}

void project_vertices(const Vector3 *vertices, int count, ProjectedVertex *projected) {
    for (int k = 0; k < count; ++k) projected[k] = project_vertex(vertices[k]);
}

namespace {

#if EIGHT_LANES
// Whether every face's set-up is plain with slacks bounded over px_box and py_box, eight faces at a time.
EIGHT_LANES_CODE bool faces_bounded8(const ProjectedVertex *vertices, const uint8_t (*faces)[3],
                                     int face_count, int px_box, int py_box) {
    for (int first = 0; first < face_count; first += 8) {
        const int n = std::min(8, face_count - first);
        const ProjectedVertex *v[3][8]; // lanes past n repeat the first face
        for (int l = 0; l < 8; ++l)
            for (int k = 0; k < 3; ++k) v[k][l] = &vertices[faces[first + (l < n ? l : 0)][k]];
        const __mmask8 live = static_cast<__mmask8>((1u << n) - 1);
        const Projections8 p = projections8(v);
        __m512d M;
        if (bounded8(p, plain8(p, live), _mm512_set1_pd(px_box), _mm512_set1_pd(py_box), M) != live)
            return false;
    }
    return true;
}
#endif

} // namespace

// Every face of a solid is left out by the scan when its set-up is plain with bounded slacks and its box,
// trimmed, is empty or wholly behind what is drawn. The solid's box holds every face's box, trimmed at least
// as far with a margin of an M at least each face's; the slacks, bounded over the solid's box, are bounded
// over each face's; the solid's nearest depth is at least each face's. A projected X of 0 counts as the
// 0.0001 that a face with it first makes of it.
bool projected_triangles_hidden(const ProjectedVertex *vertices, int vertex_count, const uint8_t (*faces)[3],
                                int face_count) {
    if (vertex_count <= 0 || face_count <= 0) return face_count <= 0;
    const RasterTarget target = screen_target();
    double x_min = HUGE_VAL, x_max = -HUGE_VAL, y_min = HUGE_VAL, y_max = -HUGE_VAL, extent = 0.0;
    float z_max = -HUGE_VALF;
    double z_abs = 0.0;
    for (int k = 0; k < vertex_count; ++k) {
        const ProjectedVertex &v = vertices[k];
        if (!v.plain) return false;
        const double X = v.X == 0.0 ? 0.0001 : v.X; // as a face's X0
        x_min = std::min(x_min, v.X);
        x_max = std::max(x_max, X);
        y_min = std::min(y_min, v.Y);
        y_max = std::max(y_max, v.Y);
        extent = std::max(extent, std::max(std::fabs(X), std::fabs(v.Y)));
        const float z = v.nudged.z;
        if (!(std::fabs(z) <= 1e30f)) return false; // also NaN
        z_max = std::max(z_max, z);
        z_abs = std::max(z_abs, static_cast<double>(std::fabs(z)));
    }
    int colLo = clamp_bound(x_min + target.centre_x, target.last_column);
    int colHi = clamp_bound(x_max + target.centre_x, target.last_column);
    int rowLo = clamp_bound(y_min + target.centre_y, target.last_row);
    int rowHi = clamp_bound(y_max + target.centre_y, target.last_row);
    const int px_box = std::max(std::abs(colLo - target.centre_x), std::abs(colHi - target.centre_x));
    const int py_box = std::max(std::abs(rowLo - target.centre_y), std::abs(rowHi - target.centre_y));
    // At least every face's M: the box first, as a solid in sight needs no more.
    const double M = std::max(std::max(extent, static_cast<double>(std::max(px_box, py_box))), 1.0);
    if (trim_box(target, x_min, x_max, y_min, y_max, M, colLo, colHi, rowLo, rowHi)) {
        float shallowest = 0.0f;
#if EIGHT_LANES
        const bool behind = EightLanes ? box_behind8(target, z_max, colLo, colHi, rowLo, rowHi, shallowest)
                                       : box_behind(target, z_max, colLo, colHi, rowLo, rowHi, shallowest);
#else
        const bool behind = box_behind(target, z_max, colLo, colHi, rowLo, rowHi, shallowest);
#endif
        if (!behind || !(shallowest > nearest_landing_depth(z_max, z_abs))) return false;
    }
#if EIGHT_LANES
    if (EightLanes) return faces_bounded8(vertices, faces, face_count, px_box, py_box);
#endif
    for (int f = 0; f < face_count; ++f) {
        const ProjectedVertex &a = vertices[faces[f][0]], &b = vertices[faces[f][1]],
                              &c = vertices[faces[f][2]];
        const Projection p = projection_of(a.X, a.Y, b.X, b.Y, c.X, c.Y);
        double face_M = 0.0;
        if (!plain_setup(p) || !slacks_bounded(p, px_box, py_box, face_M)) return false;
    }
    return true;
}

void record_projected_triangle(int32_t index, const ProjectedVertex &v0, const ProjectedVertex &v1,
                               const ProjectedVertex &v2) {
    if (index < 0 || index >= TRIANGLE_CAPACITY) return;
    TriangleList[index] = Triangle{{v0.nudged, v1.nudged, v2.nudged}};
}

namespace {

// draw_projected_triangle's steps after the slot, with the scan in Wide lanes.
template <bool Wide>
ALWAYS_INLINE void draw_projected(const ProjectedVertex &v0, const ProjectedVertex &v1,
                                  const ProjectedVertex &v2, float r, float g, float b) {
    const Vector3 V[3] = {v0.nudged, v1.nudged, v2.nudged};
    const Projection p = projection_of(v0.X, v0.Y, v1.X, v1.Y, v2.X, v2.Y);
    const RasterTarget target = screen_target();
    const bool vertices_plain = v0.plain & v1.plain & v2.plain;
    if (DeferLight && can_defer(target))
        scan_lanes<true, Wide>(V, p, vertices_plain, r, g, b, target);
    else
        scan_lanes<false, Wide>(V, p, vertices_plain, r, g, b, target);
}

#if EIGHT_LANES
__attribute__((noinline)) EIGHT_LANES_CODE void draw_projected_eight_lanes(const ProjectedVertex &v0,
                                                                           const ProjectedVertex &v1,
                                                                           const ProjectedVertex &v2, float r,
                                                                           float g, float b) {
    draw_projected<true>(v0, v1, v2, r, g, b);
}
#endif

} // namespace

void draw_projected_triangle(int32_t index, const ProjectedVertex &v0, const ProjectedVertex &v1,
                             const ProjectedVertex &v2, float r, float g, float b) {
    if (index < 0 || index >= TRIANGLE_CAPACITY) return;
    record_projected_triangle(index, v0, v1, v2);
#if EIGHT_LANES
    if (EightLanes) return draw_projected_eight_lanes(v0, v1, v2, r, g, b);
#endif
    draw_projected<false>(v0, v1, v2, r, g, b);
}

void draw_projected_triangles(const ProjectedDraw *draws, int count) {
#if EIGHT_LANES
    if (EightLanes) {
        const RasterTarget target = screen_target();
        if (DeferLight && can_defer(target)) return draw_eight_at_a_time<true>(draws, count, target);
        return draw_eight_at_a_time<false>(draws, count, target);
    }
#endif
    for (int k = 0; k < count; ++k) {
        const ProjectedDraw &d = draws[k];
        draw_projected_triangle(d.index, *d.v[0], *d.v[1], *d.v[2], d.r, d.g, d.b);
    }
}

void draw_triangle(int32_t index, float r, float g, float b) {
    if (index < 0 || index >= TRIANGLE_CAPACITY) return;
    if (DeferLight)
        rasterize_triangle_deferred(TriangleList[index], r, g, b, screen_target());
    else
        rasterize_triangle(TriangleList[index], r, g, b, screen_target());
}

void begin_deferred_light() {
    DeferLight = true;
}

void end_deferred_light() {
    flush_deferred_light(screen_target());
    DeferLight = false;
}

} // namespace hovetra
