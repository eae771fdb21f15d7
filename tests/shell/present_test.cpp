// Frame presentation, the frame-rate title, Escape, and the start-up steps seen through the offline backend.
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "textmode/textmode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace hovetra {
namespace {

// This sets the remembered time and the offline clock, runs update_fps_title, and returns the
// title the offline backend last received.
std::string title_after_update(float last_ms, uint32_t now_ms) {
    FpsLastTime = last_ms;
    platform::offline::set_time_ms(now_ms);
    update_fps_title();
    return platform::offline::title();
}

// The rate is 1000 / (now - last), truncated and zero-padded to four digits. For example, 7 ms
// gives 142.86, shown as 0142, and the first update spans 5,000,000 ms and gives 0.0002, shown as
// 0000.
TEST(FpsTitle, ShowsWholeFramesPerSecondWithLeadingZeros) {
    platform::offline::reset();
    struct {
        float last;
        uint32_t now;
        const char *title;
    } cases[] = {
        {0.0f, 5000000u, "FPS=0000"}, // first update: the whole time since the clock's origin
        {1000.0f, 1025u, "FPS=0040"}, // 25 ms
        {1000.0f, 1007u, "FPS=0142"}, // 7 ms
        {1000.0f, 1001u, "FPS=1000"}, {1000.0f, 1000u, "FPS=9999"}, // same millisecond: the rate is unbounded
        {2000.0f, 1000u, "FPS=0000"},                               // a clock that went backwards
    };
    for (auto c : cases) EXPECT_EQ(title_after_update(c.last, c.now), c.title) << c.last << " -> " << c.now;
}

// The title is "FPS=" plus four digits, eight characters, so its terminator sits at index 8.
TEST(FpsTitle, RemembersWhenTheUpdateEnded) {
    platform::offline::reset();
    title_after_update(0.0f, 123456u);
    EXPECT_EQ(FpsLastTime, 123456.0f);
    EXPECT_EQ(FpsTitle[8], 0);
}

TEST(PresentFrame, WritesTheCellGridAndConsumesOtherKeys) {
    platform::offline::reset();
    // The two patterns repeat at different periods, so a shifted or truncated copy fails the
    // memcmp.
    for (int i = 0; i < CELL_COUNT; ++i) {
        CellChars[i] = static_cast<uint8_t>(i % 251);
        CellAttrs[i] = static_cast<uint16_t>(i % 256);
    }
    platform::offline::push_key('a');
    present_frame();
    EXPECT_EQ(platform::offline::present_count(), 1);
    EXPECT_EQ(std::memcmp(platform::offline::presented_chars(), CellChars, CELL_COUNT), 0);
    // CellChars is compared over CELL_COUNT bytes, while the wider CellAttrs is compared over its
    // whole size in bytes.
    EXPECT_EQ(std::memcmp(platform::offline::presented_attrs(), CellAttrs, sizeof CellAttrs), 0);
    EXPECT_EQ(platform::_kbhit(), 0); // the key was read and ignored
    EXPECT_EQ(std::string(platform::offline::title()).substr(0, 4), "FPS=");
}

// The present hook writes to stderr so the death test can see that presentation happened before
// the exit.
void say_presented() {
    std::fputs("frame presented\n", stderr);
}

// EXPECT_EXIT runs the block in a child process, key 27 is Escape, and the match on stderr shows
// the exit came after the frame was presented.
TEST(PresentFrameDeathTest, EscapeExitsWithZeroAfterTheWrites) {
    EXPECT_EXIT(
        {
            platform::offline::reset();
            platform::offline::set_present_hook(say_presented);
            platform::offline::push_key(27);
            present_frame();
            std::fputs("not reached\n", stderr);
        },
        ::testing::ExitedWithCode(0), "frame presented");
}

TEST(StartUp, ShowsTheStartUpTitle) {
    platform::offline::reset();
    set_up_console();
    EXPECT_STREQ(platform::offline::title(), " by Quellbranox !  fullscreen = Alt + Entrer");
}

TEST(StartUp, FailedMusicOpenShowsTheMessageAndCarriesOn) {
    platform::offline::reset();
    // A failed open leaves MusicStream null and shows a single message box. The spectrum then
    // reads 512 zero bins, and stop_music is still called afterwards.
    start_music(); // the offline backend has no music to open
    EXPECT_EQ(MusicStream, nullptr);
    EXPECT_EQ(platform::offline::message_box_count(), 1);
    EXPECT_STREQ(platform::offline::last_message_text(), "Impossible d'ouvrir la musique");
    EXPECT_STREQ(platform::offline::last_message_caption(), "Incorrect fmod.DLL");
    const float *bins = platform::FSOUND_DSP_GetSpectrum();
    for (int k = 0; k < 512; ++k) ASSERT_EQ(bins[k], 0.0f) << k;
    stop_music();
}

} // namespace
} // namespace hovetra
