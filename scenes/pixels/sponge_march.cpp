// Ray-marched sponge: a tumbling cube with two levels of cross tunnels, shaded green by a turning light.
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

#include <algorithm>
#include <cmath>

namespace hovetra {

SpongeSettings SpongeParams = {{0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 60.0f, 40.0f, 20.0f};

namespace {

constexpr float FACE_CENTRE = 30.0f; // middle of the zoomed cube, where the face test looks from
constexpr float NO_LENGTH = 0.0001f; // stands in for a normal of length 0

bool in_middle(float v) {
    return v >= SpongeParams.Third && v <= SpongeParams.HoleHigh;
}
bool in_span(float v) {
    return v >= 0.0f && v <= SpongeParams.CubeSize;
}

// One of the three cross tunnels: two coordinates in the middle third, the third anywhere in the cube.
bool in_tunnel(const float q[3]) {
    return (in_middle(q[0]) && in_middle(q[1]) && in_span(q[2])) ||
           (in_middle(q[0]) && in_span(q[1]) && in_middle(q[2])) ||
           (in_span(q[0]) && in_middle(q[1]) && in_middle(q[2]));
}

// Blows the third that holds q up to the whole cube.
void zoom(float q[3]) {
    const float third = SpongeParams.Third;
    for (int a = 0; a < 3; ++a) q[a] = (q[a] - third * std::floor(q[a] / third)) * 3.0f;
}

// Whether a / b lies outside -1..1, as the quotient rounds: a magnitude above b's gives a quotient beyond 1
// even rounded, one not above it (or a NaN, as 0/0) does not; so no division is needed.
bool outside_unit(float a, float b) {
    return std::fabs(a) > std::fabs(b);
}

// Green of the face of the zoomed cube that q looks at from the centre: the light's share squared.
SpongeColour face_colour(const float q[3]) {
    float ex = q[0] - FACE_CENTRE, ey = q[1] - FACE_CENTRE, ez = q[2] - FACE_CENTRE;
    float n[3] = {0.0f, 0.0f, 0.0f};
    if (!outside_unit(ex, ez) && !outside_unit(ey, ez))
        n[2] = ez;
    else if (!outside_unit(ex, ey) && !outside_unit(ez, ey))
        n[1] = ey;
    else if (!outside_unit(ez, ex) && !outside_unit(ey, ex))
        n[0] = ex;
    float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0.0f) length = NO_LENGTH;
    const float *light = SpongeParams.LightDir;
    float d = light[0] * (n[0] / length) + light[1] * (n[1] / length) + light[2] * (n[2] / length);
    return {0.0f, d * d, 0.0f};
}

} // namespace

SpongeColour sponge_sample(float px, float py, float pz) {
    const SpongeColour black = {0.0f, 0.0f, 0.0f};
    const float size = SpongeParams.CubeSize;
    if (px < 0.0f || px > size || py < 0.0f || py > size || pz < 0.0f || pz > size) return black;
    float q[3] = {px, py, pz};
    bool solid = true;
    for (float A = 0.0f; A <= SpongeParams.Levels; A += 1.0f) {
        if (in_tunnel(q)) {
            solid = false;
            A += SpongeParams.Levels;
        } else {
            zoom(q);
        }
    }
    if (!solid) return black;
    SpongeColour colour = face_colour(q);
    SpongeParams.HitFlag = 1.0f;
    return colour;
}

namespace {

constexpr int LAST_SAMPLE = 400; // samples 0..400 from the front point towards the back

struct Ray {
    float start[3], step[3];
};

// Sample i of a ray, computed exactly as the plain march computes it.
float ray_coord(const Ray &ray, int a, float i) {
    return ray.start[a] - i * ray.step[a];
}

// The plain march: sponge_sample at every sample until the first solid one. Returns the hit flag.
float march_every_sample(const Ray &ray, SpongeColour &colour) {
    float i = 0.0f;
    do {
        colour = sponge_sample(ray_coord(ray, 0, i), ray_coord(ray, 1, i), ray_coord(ray, 2, i));
        i = SpongeParams.HitFlag * 400.0f + i + 1.0f;
    } while (i <= 400.0f);
    return SpongeParams.HitFlag;
}

// The march below skips runs of samples that are provably not solid. Each coordinate of sample i is
// start - i * step with correctly rounded operations, hence monotone in i; so is every quantity built from it
// by the sample test (division by 20, floor, subtracting a constant, times 3). A condition "such a quantity
// lies in a range" therefore holds on one unbroken run of samples, and a run where the test fails for the
// same reason can be found exactly by a search over i, trying only real samples.
enum class Reason { Below, Above, Middle, SameThird, ZoomedMiddle, ZoomedSpan };

struct Condition {
    int axis;
    Reason reason;
    float third; // for the zoomed conditions: the third the sample lies in, floor(coordinate / 20)
};

bool holds(const Ray &ray, const Condition &c, int i) {
    float v = ray_coord(ray, c.axis, static_cast<float>(i));
    const float size = SpongeParams.CubeSize, third = SpongeParams.Third;
    switch (c.reason) {
    case Reason::Below:
        return v < 0.0f;
    case Reason::Above:
        return v > size;
    case Reason::Middle:
        return in_middle(v);
    case Reason::SameThird:
        return std::floor(v / third) == c.third;
    case Reason::ZoomedMiddle:
        return in_middle((v - third * c.third) * 3.0f);
    case Reason::ZoomedSpan:
        return in_span((v - third * c.third) * 3.0f);
    }
    return false;
}

// Where the condition's coordinate range ends along the ray, estimated in double; only a starting guess.
int estimated_end(const Ray &ray, const Condition &c, int i, int limit) {
    const double size = SpongeParams.CubeSize, third = SpongeParams.Third, base = third * c.third;
    double low = 0.0, high = size;
    switch (c.reason) {
    case Reason::Below:
        low = -1e30, high = 0.0;
        break;
    case Reason::Above:
        low = size, high = 1e30;
        break;
    case Reason::Middle:
        low = third, high = 2.0 * third;
        break;
    case Reason::SameThird:
    case Reason::ZoomedSpan:
        low = base, high = base + third;
        break;
    case Reason::ZoomedMiddle:
        low = base + third / 3.0, high = base + 2.0 * third / 3.0;
        break;
    }
    double step = ray.step[c.axis];
    if (step == 0.0) return limit;
    double crossing =
        (ray.start[c.axis] - (step > 0.0 ? low : high)) / step; // falling past low, or rising past high
    if (!(crossing < limit)) return limit;                      // also NaN
    if (!(crossing > i)) return i;
    return static_cast<int>(crossing);
}

// Last sample in i..limit on which the condition, true at i, still holds.
int run_end(const Ray &ray, const Condition &c, int i, int limit) {
    int lo = i, hi = limit + 1; // holds at lo; hi is past the run (or past the limit)
    int guess = estimated_end(ray, c, i, limit);
    if (guess > lo) (holds(ray, c, guess) ? lo : hi) = guess;
    if (lo == guess && guess + 1 < hi) (holds(ray, c, guess + 1) ? lo : hi) = guess + 1;
    if (hi == guess && guess - 1 > lo) (holds(ray, c, guess - 1) ? lo : hi) = guess - 1;
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        (holds(ray, c, mid) ? lo : hi) = mid;
    }
    return lo;
}

// Last sample of the run from i on where all conditions hold.
int run_end_all(const Ray &ray, const Condition *conditions, int count, int i) {
    int end = LAST_SAMPLE;
    for (int k = 0; k < count && end > i; ++k) end = run_end(ray, conditions[k], i, end);
    return end;
}

const int OTHER_AXES[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// The same march as march_every_sample, visiting only the samples that start a run. Returns the hit flag.
float march_skipping_runs(const Ray &ray, SpongeColour &colour) {
    const float size = SpongeParams.CubeSize, third = SpongeParams.Third;
    int i = 0;
    while (i <= LAST_SAMPLE) {
        float q[3];
        for (int a = 0; a < 3; ++a) q[a] = ray_coord(ray, a, static_cast<float>(i));
        int end = -1; // last sample of the longest run found not to be solid

        for (int a = 0; a < 3; ++a) { // outside the cube
            if (q[a] < 0.0f || q[a] > size) {
                Condition c = {a, q[a] < 0.0f ? Reason::Below : Reason::Above, 0.0f};
                end = std::max(end, run_end(ray, c, i, LAST_SAMPLE));
            }
        }
        if (end < 0) {
            for (int a = 0; a < 3; ++a) { // a first-level tunnel: the axis a runs along it
                int b = OTHER_AXES[a][0], c = OTHER_AXES[a][1];
                if (!in_middle(q[b]) || !in_middle(q[c])) continue;
                const Condition run[2] = {{b, Reason::Middle, 0.0f}, {c, Reason::Middle, 0.0f}};
                end = std::max(end, run_end_all(ray, run, 2, i));
            }
        }
        if (end < 0) {
            float thirds[3];
            for (int a = 0; a < 3; ++a) thirds[a] = std::floor(q[a] / third);
            zoom(q);
            for (int a = 0; a < 3; ++a) { // a second-level tunnel inside the same third
                int b = OTHER_AXES[a][0], c = OTHER_AXES[a][1];
                if (!in_span(q[a]) || !in_middle(q[b]) || !in_middle(q[c])) continue;
                const Condition run[6] = {
                    {0, Reason::SameThird, thirds[0]},    {1, Reason::SameThird, thirds[1]},
                    {2, Reason::SameThird, thirds[2]},    {a, Reason::ZoomedSpan, thirds[a]},
                    {b, Reason::ZoomedMiddle, thirds[b]}, {c, Reason::ZoomedMiddle, thirds[c]},
                };
                end = std::max(end, run_end_all(ray, run, 6, i));
            }
        }
        if (end < 0) { // solid: the sample test's second zoom and face shading
            zoom(q);
            colour = face_colour(q);
            return 1.0f;
        }
        i = end + 1;
    }
    colour = {0.0f, 0.0f, 0.0f};
    return 0.0f;
}

// Runs can be found only when every sample is finite; far-off rays take the plain march.
bool tame(const Ray &ray) {
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(ray.start[a]) < 1e6f) || !(std::fabs(ray.step[a]) < 1e6f)) return false;
    return true;
}

} // namespace

void scene_sponge_march(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    float k = s[8] + 0.8f; // zoom: spacing of the rays

    float root = std::sqrt(35.0f);
    SpongeParams = {{5.0f / root, -3.0f / root, -1.0f / root}, 0.0f, 1.0f, 60.0f, 40.0f, 20.0f};

    float s1 = std::sin(t), c1 = std::cos(t);
    float s2 = std::sin(t / 3.0f), c2 = std::cos(t / 3.0f);
    float s3 = std::sin(-t / 3.0f), c3 = std::cos(-t / 3.0f);
    const float M[3][3] = {
        {c2 * c3, c1 * s3 - s1 * s2 * c3, c1 * s2 * c3 + s1 * s3},
        {-c2 * s3, c1 * c3 + s1 * s2 * s3, c3 * s1 - c1 * s2 * s3},
        {-s2, -c2 * s1, c1 * c2},
    };
    float light[3];
    for (int a = 0; a < 3; ++a)
        light[a] = M[a][0] * SpongeParams.LightDir[0] + M[a][1] * SpongeParams.LightDir[1] +
                   M[a][2] * SpongeParams.LightDir[2];
    for (int a = 0; a < 3; ++a) SpongeParams.LightDir[a] = light[a];

    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            float fx = (x - 40) * k, fy = (y - 25) * k;
            SpongeParams.HitFlag = 0.0f;
            Ray ray;
            for (int a = 0; a < 3; ++a) {
                float front = M[a][0] * fx + M[a][1] * fy + M[a][2] * 55.0f;
                float back = M[a][0] * (2.0f * fx) + M[a][1] * (2.0f * fy) + M[a][2] * -55.0f;
                ray.step[a] = (front - back) / 400.0f;
                ray.start[a] = front + 30.0f; // the rotation centre moves to the middle of the sponge
            }
            SpongeColour c;
            float hit = tame(ray) ? march_skipping_runs(ray, c) : march_every_sample(ray, c);
            SpongeParams.HitFlag = hit;
            fill_background_cell(x, y, c.r * hit, c.g * hit, c.b * hit);
        }
}

} // namespace hovetra
