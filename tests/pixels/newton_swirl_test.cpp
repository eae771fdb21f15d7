// Newton swirl: known cells in both phases, the centre's closed form and its zero denominators.
#include "pixel_fixture.h"
#include "tests/lane_widths.h"
#include "scenes/scenes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace hovetra {
namespace {

class NewtonSwirl : public PixelScene {};

// The scene as one cell at a time, all ten steps before the next cell: the oracle for the row-by-row
// steps, which must give the same bits.
void newton_swirl_cell_by_cell(float t) {
    // Complex numbers in double; the oracle does all ten steps in double and narrows to float only
    // for colouring.
    struct C {
        double re, im;
    };
    auto mul = [](C a, C b) { return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; };
    auto add = [](C a, C b) { return C{a.re + b.re, a.im + b.im}; };
    // A zero denominator becomes 0.000001; since b is then zero, both numerators are 0 and the
    // quotient is exactly 0.
    auto div = [](C a, C b) {
        double d = b.re * b.re + b.im * b.im;
        if (d == 0.0) d = 0.000001;
        return C{(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
    };
    float c2 = 2.0f * std::cos(t), c3 = 1.0f + std::cos(2.0f * t);
    // A frame is calm when cos(t / 6) >= 0. Calm frames add the lens factor m and the ring factor,
    // and divide by z^4 rather than z^4 + z.
    bool calm = std::cos(t / 6.0f) >= 0.0f;
    float lens = std::cos(15.0f * t) + 1.0f, two_t = 2.0f * t;
    const C relax = {2.0, c3}, tilt = {5.0, c2};
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            // Offsets from the centre cell (40, 25) in units of 50 cells, so the centre has fx =
            // fy = 0.
            float fx = (x - 40) / 50.0f, fy = (y - 25) / 50.0f, m = 1.0f;
            if (calm) {
                // At the centre lens_den is just cos(15 t) + 1, which is 0 when cos(15 t) = -1;
                // the guard keeps m finite there.
                float lens_den = fy * fy + fx * fx + lens;
                if (lens_den == 0.0f) lens_den = 0.000001f;
                m = 0.2f / lens_den + 1.0f;
            }
            C z = {static_cast<double>(fx) * m, static_cast<double>(fy) * m};
            const C shift = {-1.0, m};
            // Each step does z -= (z^5 + shift) / (Q · tilt) · relax. At the centre z starts at 0,
            // so Q is 0 and div returns 0: z never moves, and the closed form below depends on
            // this.
            for (int step = 0; step < 10; ++step) {
                C z2 = mul(z, z), z4 = mul(z2, z2);
                C N = add(mul(z4, z), shift);
                C Q = calm ? z4 : add(z4, z);
                C q = mul(div(N, mul(Q, tilt)), relax);
                z = {z.re - q.re, z.im - q.im};
            }
            float u = static_cast<float>(z.re), v = static_cast<float>(z.im);
            // Each channel is (trig + 2) / 3, so it lies in [1/3, 1] before shading.
            float red = (std::cos(2.0f * u - t) + 2.0f) / 3.0f;
            float green =
                (std::sin(std::sin(std::sqrt(u * u + v * v) + t) + std::cos(v) + std::sin(two_t + u)) +
                 2.0f) /
                3.0f;
            float blue = (std::sin(2.0f * v - t) + 2.0f) / 3.0f;
            float wx = u * fx, wy = v * fy;
            float w = std::sqrt(wx * wx + wy * wy);
            // shade = 1 / (w² + 1) lies in (0, 1] and is 1 at the centre, where fx = fy = 0 makes
            // w zero.
            float shade = 1.0f / (w * w + 1.0f);
            red *= shade;
            green *= shade;
            blue *= shade;
            if (calm) {
                float c = std::cos(5.0f * (std::sqrt(fx * fx + fy * fy) + t));
                // ring lies in [0.5, 1] because c² is in [0, 1].
                float ring = 1.0f / (c * c + 1.0f);
                red *= ring;
                green *= ring;
                blue *= ring;
            }
            // Writing through fill_background_cell means depth and overlay handling are compared
            // as well as colour.
            fill_background_cell(x, y, red, green, blue);
        }
}

TEST_F(NewtonSwirl, RowByRowStepsGiveTheCellByCellBits) {
    // Calm and wild frames of both windows, the lens denominator at 0, and an overlay over a painted frame;
    // the rows stepped in two lanes and, where the processor has them, in eight.
    const float times[] = {83.0f, 84.9f, 86.0f, 182.5f, 184.9f, 3.14159274f / 15.0f};
    testing::for_each_lane_width([&] {
        for (int overlay = 0; overlay <= 1; ++overlay)
            for (float t : times) {
                SCOPED_TRACE(::testing::Message() << "t " << t << ", overlay " << overlay);
                OverlayFlag = overlay;
                clear_frame();
                // Both runs start from identical seeding, with the lit cell at (3, 4) under
                // overlay and the nearer depth at (7, 7), because memcmp compares the whole frame
                // and depth buffers.
                if (overlay) set_cell(3, 4, 0.5f, 0.25f, 0.0f);
                depth(7, 7) = 10.0f; // something nearer: left alone
                scene_newton_swirl(t);
                const std::vector<float> fast(std::begin(FrameBuffer), std::end(FrameBuffer));
                const std::vector<float> fast_depth(std::begin(DepthBuffer), std::end(DepthBuffer));
                clear_frame();
                if (overlay) set_cell(3, 4, 0.5f, 0.25f, 0.0f);
                depth(7, 7) = 10.0f;
                newton_swirl_cell_by_cell(t);
                EXPECT_EQ(std::memcmp(fast.data(), FrameBuffer, sizeof FrameBuffer), 0);
                EXPECT_EQ(std::memcmp(fast_depth.data(), DepthBuffer, sizeof DepthBuffer), 0);
            }
    });
}

struct SwirlCase {
    float t;
    int x, y;
    float r, g, b;
};

TEST_F(NewtonSwirl, KnownCellsInTheWildAndCalmPhases) {
    const SwirlCase cases[] = {
        {86.0f, 10, 10, 0.6804f, 0.6442f, 0.2789f}, // wild: cos(t/6) < 0
        {83.0f, 10, 10, 0.1396f, 0.3489f, 0.1656f}, // calm: lens and rings
    };
    for (const SwirlCase &c : cases) {
        SCOPED_TRACE(c.t);
        clear_frame();
        scene_newton_swirl(c.t);
        EXPECT_NEAR(cell(c.x, c.y)[0], c.r, 1e-4f);
        EXPECT_NEAR(cell(c.x, c.y)[1], c.g, 1e-4f);
        EXPECT_NEAR(cell(c.x, c.y)[2], c.b, 1e-4f);
    }
}

// The centre starts at z = 0, stays there, and shows the unshaded colour of u = v = 0.
void expect_centre_closed_form(float t) {
    // With u = v = 0, red = (cos(-t) + 2) / 3. Green's sqrt term is 0 and cos 0 = 1. Blue =
    // (sin(-t) + 2) / 3 = (2 - sin t) / 3. Shade is 1, and in calm frames the ring uses cos(5 t)
    // because the radius is 0.
    double red = (std::cos(t) + 2.0) / 3.0;
    double green = (std::sin(std::sin(t) + 1.0 + std::sin(2.0 * t)) + 2.0) / 3.0;
    double blue = (2.0 - std::sin(t)) / 3.0;
    double ring = 1.0;
    if (std::cos(t / 6.0) >= 0.0) ring = 1.0 / (std::pow(std::cos(5.0 * t), 2) + 1.0);
    const float *c = FrameBuffer + frame_index(40, 25);
    // Computed in double, so the 1e-5 tolerance absorbs float rounding.
    EXPECT_NEAR(c[0], red * ring, 1e-5);
    EXPECT_NEAR(c[1], green * ring, 1e-5);
    EXPECT_NEAR(c[2], blue * ring, 1e-5);
}

TEST_F(NewtonSwirl, CentreCellShowsTheColourOfZero) {
    for (float t : {83.0f, 86.0f, 183.5f}) {
        SCOPED_TRACE(t);
        clear_frame();
        scene_newton_swirl(t);
        expect_centre_closed_form(t);
    }
}

TEST_F(NewtonSwirl, CentreStaysFiniteWhenTheLensDenominatorIsZero) {
    float t = 84.823f; // still calm, and cos(15 t) rounds to exactly -1 in single precision
    ASSERT_EQ(std::cos(15.0f * t), -1.0f);
    ASSERT_GE(std::cos(t / 6.0f), 0.0f);
    // If the zero is replaced by 0.000001 as in the oracle, m = 0.2 / 0.000001 + 1 = 200001. Yet z
    // still starts at 0 · m = 0, so the closed form holds.
    scene_newton_swirl(t);
    expect_centre_closed_form(t);
}

TEST_F(NewtonSwirl, StaysInsideTheUnitRangeThroughBothWindows) {
    // Sweeps both windows in steps of 0.13 and requires every channel to be in [0, 1]; the
    // channel, shade and ring ranges keep the products there.
    for (float t = 82.78f; t < 87.98f; t += 0.13f) {
        clear_frame();
        scene_newton_swirl(t);
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int x = 0; x < SCREEN_COLUMNS; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float v = cell(x, y)[ch];
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f)
                        << "t " << t << " cell " << x << "," << y << " = " << v;
                }
    }
    for (float t = 182.1f; t < 185.1f; t += 0.13f) {
        clear_frame();
        scene_newton_swirl(t);
        for (int y = 0; y < SCREEN_ROWS; ++y)
            for (int x = 0; x < SCREEN_COLUMNS; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    float v = cell(x, y)[ch];
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f)
                        << "t " << t << " cell " << x << "," << y << " = " << v;
                }
    }
}

} // namespace
} // namespace hovetra
