// Window chaining, skipping, cell modes and the overlay flag, driven by a scripted clock.
#include "platform/offline/offline.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hovetra {
namespace {

// This is a snapshot of the timeline's globals, taken each time a frame is presented.
struct ShownFrame {
    float t;
    int32_t window;
    int32_t mode;
    int32_t overlay;
};

// These are file-scope because the present hook is a plain function with no context argument.
std::vector<double> Script; // scene times in seconds, one per frame
size_t NextFrame = 0;
std::vector<ShownFrame> Shown;

// This converts seconds to rounded milliseconds, for example 18.6 gives 18600.
uint32_t clock_at(double seconds) {
    return static_cast<uint32_t>(std::lround(seconds * 1000.0));
}

// It records the frame just presented, then moves the clock to the next scripted time, so each
// frame sees the following entry. After the script runs out, 1000 s passes every window's end and
// the run finishes.
void record_and_advance() {
    Shown.push_back({SceneTime, CurrentWindow, CellMode, OverlayFlag});
    double next =
        NextFrame < Script.size() ? Script[NextFrame++] : 1000.0; // past the end: every window closes
    platform::offline::set_time_ms(clock_at(next));
}

// Runs the whole timeline with frames at the given scene times.
std::vector<ShownFrame> run_script(std::vector<double> times, float bin4 = 0.0f) {
    platform::offline::reset();
    // Only bin 4 is set, because window 5 picks its cell mode from it.
    float bins[8] = {0, 0, 0, 0, bin4, 0, 0, 0};
    platform::offline::set_spectrum(bins, 8);
    Script = times;
    // times[0] is put on the clock before the run, so the hook starts from entry 1.
    NextFrame = 1;
    Shown.clear();
    // With StartTime at 0, scene time equals the clock's seconds.
    StartTime = 0.0f;
    OverlayFlag = 0;
    platform::offline::set_time_ms(clock_at(times[0]));
    platform::offline::set_present_hook(record_and_advance);
    run_timeline();
    // The hook is removed after the run so later tests never call it.
    platform::offline::set_present_hook(nullptr);
    return Shown;
}

std::vector<int32_t> windows_of(const std::vector<ShownFrame> &frames) {
    std::vector<int32_t> w;
    for (const ShownFrame &f : frames) w.push_back(f.window);
    return w;
}

class Timeline : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { init_frame_pipeline(); }
};

TEST_F(Timeline, FrameAtEndOfWindowTwoAlsoSkipsWindowThree) {
    // The frame that reaches a window's end is still drawn in that window. A following window
    // whose end is already past that frame's time is skipped.
    auto frames = run_script({10.0, 18.6, 20.0, 1000.0});
    // Window 1 at 10 s ends it; window 2 draws 18.6 (its last frame) and window 3 (E = 18.57) is skipped.
    EXPECT_EQ(windows_of(frames), (std::vector<int32_t>{1, 2, 4, 4}));
    EXPECT_EQ(frames[1].mode, 5);
    EXPECT_EQ(frames[2].mode, 6); // window 4 at 20 s: banner drum in box-drawing mode
}

TEST_F(Timeline, FirstWindowShowsAFrameEvenWhenAlreadyOver) {
    // Windows 2 and 3 end before 20 s and are skipped, while window 4 has not ended and draws the
    // 1000 s frame.
    auto frames = run_script({20.0, 1000.0});
    EXPECT_EQ(windows_of(frames), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(frames[0].mode, 0);
    EXPECT_EQ(frames[1].mode, 1); // t past 33.146: the computer
}

TEST_F(Timeline, WindowEndsOnTheFirstFrameReachingItsEndTime) {
    // Window 1 ends at 3.32, so the frame at 3.321 is its last and 3.5 is the first frame of
    // window 2.
    auto frames = run_script({0.0, 1.0, 3.319, 3.321, 3.5, 1000.0});
    EXPECT_EQ(windows_of(frames), (std::vector<int32_t>{1, 1, 1, 1, 2, 2}));
}

TEST_F(Timeline, WholeChainVisitsEveryWindowInOrder) {
    const double ends[] = {3.32,   16.57,  18.57,   36.43,  49.68,   56.27,    62.32, 76.18, 82.78,  96.02,
                           109.25, 115.89, 129.126, 156.09, 169.051, 175.4722, 182.1, 185.1, 206.32, 212.6};
    std::vector<double> times = {0.0};
    // Frame w is the frame just past end w - 1, so it is window w's last frame, and frame 0 is an
    // extra frame of window 1.
    for (double e : ends) times.push_back(e + 0.001); // the first frame past each end time closes its window
    auto frames = run_script(times);
    ASSERT_EQ(frames.size(), 21u);
    // Modes of the last frame of each window; window 4 ends on the computer, 13 on the last greeting,
    // 15 on the logo.
    const int32_t modes[21] = {0, 0, 5, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0, 1, 4};
    for (int w = 1; w <= 20; ++w) {
        EXPECT_EQ(frames[w].window, w) << "frame " << w;
        EXPECT_EQ(frames[w].mode, modes[w]) << "window " << w;
        EXPECT_EQ(frames[w].overlay, w == 17 ? 1 : 0) << "window " << w;
    }
}

TEST_F(Timeline, WindowFiveModeFollowsBinFour) {
    struct {
        float bin4;
        int32_t mode;
    } cases[] = {{0.5f, 2}, {0.49999997f, 1}, {1.0f, 2}, {0.0f, 1}, {NAN, 1}};
    for (auto c : cases) {
        auto frames = run_script({40.0, 45.0, 1000.0}, c.bin4);
        ASSERT_EQ(frames[1].window, 5);
        EXPECT_EQ(frames[1].mode, c.mode) << "bin 4 = " << c.bin4;
    }
}

TEST_F(Timeline, OverlayIsSetOnlyInsideWindowSeventeen) {
    // The overlay is on for window 17's frames and off again by window 18 and after the run.
    auto frames = run_script({176.0, 180.0, 183.0, 1000.0});
    EXPECT_EQ(windows_of(frames), (std::vector<int32_t>{1, 17, 17, 18})); // 1000 s closes 18, skips the rest
    EXPECT_EQ(frames[0].overlay, 0);
    EXPECT_EQ(frames[1].overlay, 1);
    EXPECT_EQ(frames[2].overlay, 1);
    EXPECT_EQ(frames[3].overlay, 0);
    EXPECT_EQ(OverlayFlag, 0);
}

TEST_F(Timeline, SkippedWindowSeventeenNeverSetsOverlay) {
    // 183 s is past window 17's end of 182.1, so window 17 is skipped without ever setting the
    // overlay.
    auto frames = run_script({183.0, 1000.0});
    EXPECT_EQ(windows_of(frames), (std::vector<int32_t>{1, 18}));
    for (const ShownFrame &f : frames) EXPECT_EQ(f.overlay, 0);
}

// The cases sit on both sides of each switch time, for example 33.146 is still the sphere chain
// and 33.2 is the computer.
TEST(SubWindowChoice, WindowFourBoundsAreStrict) {
    struct {
        float t;
        void (*scene)(float);
        int32_t mode;
    } cases[] = {
        {19.0f, scene_banner_drum, 5},    {20.0f, scene_banner_drum, 6},   {19.937f, scene_banner_drum, 5},
        {21.937f, scene_banner_drum, 5},  {23.168f, scene_banner_drum, 5}, {23.2f, scene_sphere_cloud, 5},
        {26.168f, scene_banner_drum, 5},  {29.844f, scene_banner_drum, 5}, {30.0f, scene_sphere_chain, 1},
        {33.146f, scene_sphere_chain, 1}, {33.2f, scene_computer, 1},
    };
    for (auto c : cases) {
        SceneChoice choice = choose_window4_scene(c.t);
        EXPECT_EQ(choice.scene, c.scene) << "t = " << c.t;
        EXPECT_EQ(choice.mode, c.mode) << "t = " << c.t;
    }
}

// Each greeting interval comes with its own cell mode.
TEST(SubWindowChoice, GreetingsByTime) {
    struct {
        float t;
        void (*scene)(float);
        int32_t mode;
    } cases[] = {
        {116.0f, scene_greeting_1, 12}, {117.54f, scene_greeting_2, 1}, {119.2f, scene_greeting_3, 0},
        {121.0f, scene_greeting_4, 0},  {124.0f, scene_greeting_5, 0},  {124.1644f, scene_greeting_6, 8},
        {126.0f, scene_greeting_7, 4},  {127.47f, scene_greeting_8, 0},
    };
    for (auto c : cases) {
        SceneChoice choice = choose_greeting(c.t);
        EXPECT_EQ(choice.scene, c.scene) << "t = " << c.t;
        EXPECT_EQ(choice.mode, c.mode) << "t = " << c.t;
    }
}

// Each pair straddles the time at which that sub-scene takes over.
TEST(SubWindowChoice, ScrollerAndLogoSwitches) {
    EXPECT_FALSE(shows_picture_scroller(87.9f));
    EXPECT_TRUE(shows_picture_scroller(87.98f));
    EXPECT_FALSE(shows_group_logo(166.09f));
    EXPECT_TRUE(shows_group_logo(166.1f));
}

TEST(WindowLabel, NamesTheSubSceneOfTheSwitchingWindows) {
    struct {
        int32_t window;
        float t;
        const char *label;
    } cases[] = {{1, 1.0f, "1"},
                 {4, 20.0f, "4 banner drum"},
                 {4, 24.0f, "4 sphere cloud"},
                 {4, 31.0f, "4 sphere chain"},
                 {4, 34.0f, "4 computer"},
                 {10, 87.98f, "10 picture scroller"},
                 {10, 80.0f, "10 swirl + pulse cube"},
                 {13, 117.54f, "13 greeting 2"},
                 {13, 128.0f, "13 greeting 8"},
                 {15, 166.09f, "15 striped torus"},
                 {15, 167.0f, "15 lattice + logo"},
                 {20, 210.0f, "20"}};
    for (auto c : cases) {
        char label[64];
        window_label(c.window, c.t, label, sizeof label);
        EXPECT_STREQ(label, c.label) << c.window << " at " << c.t;
    }
    // Five bytes hold four characters and the terminator, so the label is cut to "13 g".
    char small[5];
    window_label(13, 128.0f, small, sizeof small); // cut to the buffer, still terminated
    EXPECT_STREQ(small, "13 g");
}

} // namespace
} // namespace hovetra
