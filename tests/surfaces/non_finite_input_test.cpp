// Every surface scene with non-finite or huge times and spectra: full draw counts, nothing undefined.
#include "scenes/scenes.h"
#include "tests/surfaces/surface_fixture.h"

#include <cmath>
#include <limits>

namespace hovetra::test {
namespace {

using NonFiniteInput = SurfaceScene;

struct SceneCase {
    const char *name;
    void (*scene)(float);
    int triangles, spheres;
    float focal_length; // what the timeline leaves before the scene
};

TEST_F(NonFiniteInput, ScenesDrawTheirFullCountAndStayInBounds) {
    const SceneCase scenes[] = {
        {"rose", scene_rose_surface, 5000, 0, 100.0f},     {"cloud", scene_sphere_cloud, 0, 900, 100.0f},
        {"chain", scene_sphere_chain, 0, 30, 60.0f},       {"lobed", scene_lobed_torus, 1800, 0, 200.0f},
        {"striped", scene_striped_torus, 5000, 0, 200.0f},
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float times[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, 12.5f};
    const float spectra[] = {0.0f, nan, inf, -inf, 1e30f};
    for (const SceneCase &s : scenes)
        for (float t : times)
            for (float bin : spectra) {
                SCOPED_TRACE(::testing::Message() << s.name << " t = " << t << " bins = " << bin);
                SetUp();
                platform::offline::set_spectrum_all(bin);
                FocalLength = s.focal_length;
                s.scene(t);
                EXPECT_EQ(TriangleDrawCount, s.triangles);
                EXPECT_EQ(SphereDrawCount, s.spheres);
            }
}

// The rose's ring pattern judges trunc(5T + i) on the float, so huge times still give pattern colours.
TEST_F(NonFiniteInput, RosePatternColoursAtHugeTimes) {
    for (float T : {1e30f, -1e30f, 5e8f}) { // cos(T/5) < 0 at each: the ring pattern
        SCOPED_TRACE(T);
        reset_draws();
        PassDrawsOn = false;
        scene_rose_surface(T);
        ASSERT_EQ(TriangleDrawCount, 5000);
        for (int n = 0; n < 5000; ++n) {
            const TriangleDraw &d = TriangleDraws[n];
            ASSERT_EQ(d.r + d.g + d.b, 1.0f) << "draw " << n;
            ASSERT_EQ(d.r * d.g + d.g * d.b + d.b * d.r, 0.0f) << "draw " << n;
        }
    }
}

} // namespace
} // namespace hovetra::test
