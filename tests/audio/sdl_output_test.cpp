// The SDL output, with SDL's disk driver as the device: what reaches it and where the listener is.
#include "platform/audio/audio.h"
#include "tests/audio/fixtures.h"

#ifdef HOVETRA_HAVE_SDL_OUTPUT
#include "platform/posix/sdl_output.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace hovetra {
namespace {

#ifdef HOVETRA_HAVE_SDL_OUTPUT

// Bytes of whole device buffers of silence at the start of what the device got: SDL may play one or
// two while the device opens paused, before the music reaches it.
size_t paused_silence(const std::vector<uint8_t> &bytes, size_t frame_bytes) {
    const size_t block = 1024 * frame_bytes;
    size_t at = 0;
    while (at + block <= bytes.size() &&
           std::all_of(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + block),
                       [](uint8_t b) { return b == 0; }))
        at += block;
    return at;
}

class SdlOutput : public ::testing::Test {
  protected:
    std::string raw = fixtures::temp_path("sdl_output.raw");
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1); // plays in real time into a file
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        ASSERT_TRUE(platform::sdl::init_audio());
    }
    void TearDown() override {
        platform::sdl::quit_audio();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::remove(raw.c_str());
    }
};

TEST_F(SdlOutput, DeviceGetsTheDecodedSamplesAndThePositionFollowsIt) {
    const std::string path = fixtures::data_path("tone_44100_2.ogg"); // a sine from the first frame on
    platform::Stream *stream = platform::audio::open_stream(path.c_str());
    ASSERT_NE(stream, nullptr);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::audio::play_stream(stream, platform::sdl::output(), 0));
    int64_t last = 0;
    // Until a fifth of a second has been heard (5 s at most on a busy machine): the position only goes
    // forward and never runs ahead of the time since the start.
    for (int i = 0; i < 250 && last < 8820; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int64_t heard = platform::audio::play_position(0);
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(heard, last);
        EXPECT_LE(heard, elapsed.count() * 44100 / 1000 + 2048);
        last = heard;
    }
    EXPECT_GT(last, 0);
    platform::audio::close_stream(stream); // closes the device: the file is complete

    std::vector<uint8_t> bytes = fixtures::read_bytes(raw);
    size_t skip = paused_silence(bytes, 4);
    size_t frames = (bytes.size() - skip) / 4;
    ASSERT_GT(frames, 4096u);
    platform::audio::Sound sound;
    ASSERT_TRUE(platform::audio::load_ogg_vorbis(path.c_str(), &sound));
    frames = std::min(frames, static_cast<size_t>(sound.frames));
    EXPECT_EQ(std::memcmp(bytes.data() + skip, sound.samples.data(), frames * 4), 0); // the file's own format
}

TEST_F(SdlOutput, ChannelCountsTheDeviceCannotTakeAreMixedDown) {
    const std::string path = fixtures::data_path("tone_44100_3.ogg"); // the same sine on three channels
    platform::Stream *stream = platform::audio::open_stream(path.c_str());
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(platform::audio::play_stream(stream, platform::sdl::output(), 0));
    for (int i = 0; i < 250 && platform::audio::play_position(0) < 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::audio::close_stream(stream);
    std::vector<uint8_t> bytes = fixtures::read_bytes(raw);
    platform::audio::Sound sound;
    ASSERT_TRUE(platform::audio::load_ogg_vorbis(path.c_str(), &sound));
    size_t skip = paused_silence(bytes, 4);
    size_t frames = std::min((bytes.size() - skip) / 4, static_cast<size_t>(sound.frames));
    ASSERT_GT(frames, 1024u);
    for (size_t i = 0; i < frames; ++i) { // stereo, both sides the mean of the three
        int16_t left, right;
        std::memcpy(&left, bytes.data() + skip + 4 * i, 2);
        std::memcpy(&right, bytes.data() + skip + 4 * i + 2, 2);
        const int16_t *s = sound.samples.data() + 3 * i;
        ASSERT_EQ(left, (s[0] + s[1] + s[2]) / 3) << "frame " << i;
        ASSERT_EQ(right, left) << "frame " << i;
    }
}

#else

TEST(SdlOutput, NotBuilt) {
    GTEST_SKIP() << "this build has no SDL output (cross build)";
}

#endif

} // namespace
} // namespace hovetra
