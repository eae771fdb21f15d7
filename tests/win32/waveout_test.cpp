// waveOut device: a stream played, its heard frame, stopping, and the stream's clock fallback.
#include "platform/audio/audio.h"
#include "platform/win32/audio_waveout.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <cmath>

namespace {

using platform::audio::Sound;
using platform::win32::WaveOut;

// A stream of a 440 Hz tone, closed when the object goes.
struct Tone {
    platform::Stream *stream;
    Tone(int rate, int channels, double seconds)
        : stream(platform::audio::open_sound_stream(sound(rate, channels, seconds))) {}
    ~Tone() { platform::audio::close_stream(stream); }
    static Sound sound(int rate, int channels, double seconds);
};

Sound Tone::sound(int rate, int channels, double seconds) {
    Sound sound;
    sound.rate = rate;
    sound.channels = channels;
    sound.frames = static_cast<int64_t>(rate * seconds);
    sound.samples.resize(static_cast<size_t>(sound.frames * channels));
    for (int64_t i = 0; i < sound.frames; ++i)
        for (int c = 0; c < channels; ++c)
            sound.samples[static_cast<size_t>(i * channels + c)] =
                static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.141592653589793 * 440.0 * i / rate));
    return sound;
}

bool have_device() {
    return waveOutGetNumDevs() > 0;
}

// Polls the heard frame until it reaches `frames` or `limit_ms` pass; fails on any step backwards.
int64_t wait_for_frame(int64_t frames, DWORD limit_ms) {
    DWORD start = timeGetTime();
    int64_t last = 0;
    while (timeGetTime() - start < limit_ms) {
        int64_t now = WaveOut.heard_frame();
        EXPECT_GE(now, last) << "the heard frame went back";
        EXPECT_LE(now, frames) << "heard past the end of the sound";
        last = now;
        if (now >= frames) break;
        Sleep(5);
    }
    return last;
}

struct Format {
    int rate, channels;
};

TEST(WaveOut, PlaysMonoAndStereoToTheEnd) {
    if (!have_device()) GTEST_SKIP() << "no waveOut device in this system";
    for (Format format : {Format{44100, 2}, Format{22050, 1}, Format{48000, 1}}) {
        SCOPED_TRACE(testing::Message() << format.rate << " Hz, " << format.channels << " channel(s)");
        Tone tone(format.rate, format.channels, 1.0);
        ASSERT_TRUE(WaveOut.start(tone.stream));
        EXPECT_LT(WaveOut.heard_frame(), tone.stream->frames / 2); // starts from the first frame
        EXPECT_EQ(wait_for_frame(tone.stream->frames, 10000), tone.stream->frames);
        WaveOut.stop();
    }
}

// Thirty seconds stream through eight blocks of 4096 frames, refilled as the device plays them.
TEST(WaveOut, StopReleasesTheDeviceAtOnce) {
    if (!have_device()) GTEST_SKIP() << "no waveOut device in this system";
    Tone tone(44100, 2, 30.0); // far longer than the test
    ASSERT_TRUE(WaveOut.start(tone.stream));
    int64_t heard = wait_for_frame(3 * 44100 / 2, 5000); // past the first queue of blocks
    EXPECT_GE(heard, 3 * 44100 / 2);
    DWORD before = timeGetTime();
    WaveOut.stop();
    EXPECT_LT(timeGetTime() - before, 1000u);
    int64_t after_stop = WaveOut.heard_frame();
    Sleep(100);
    EXPECT_EQ(WaveOut.heard_frame(), after_stop); // nothing reads the stream any more
    ASSERT_TRUE(WaveOut.start(tone.stream));      // and the device opens again
    EXPECT_LT(WaveOut.heard_frame(), tone.stream->frames / 2);
    WaveOut.stop();
}

TEST(WaveOut, RefusesStreamsPlainPcmCannotCarry) {
    if (!have_device()) GTEST_SKIP() << "no waveOut device in this system";
    EXPECT_FALSE(WaveOut.start(Tone(44100, 2, 0.0).stream));
    EXPECT_FALSE(WaveOut.start(Tone(44100, 6, 0.2).stream));
}

// The stream on top of the device: its position is the device's while a device plays, else the clock's.
TEST(WaveOutStream, PositionComesFromTheDeviceOrElseTheClock) {
    Tone stereo(44100, 2, 0.4);
    Tone surround(44100, 6, 0.4); // no plain PCM device takes six channels

    ASSERT_TRUE(platform::audio::play_stream(surround.stream, &WaveOut, 1000));
    EXPECT_EQ(platform::audio::play_position(1500), 22050); // half a second on the clock

    ASSERT_TRUE(platform::audio::play_stream(stereo.stream, &WaveOut, 1000));
    if (have_device()) {
        wait_for_frame(stereo.stream->frames, 5000);
        EXPECT_EQ(platform::audio::play_position(1000), stereo.stream->frames); // the clock says 0
    } else {
        EXPECT_EQ(platform::audio::play_position(1250), 11025); // silent, in step with the clock
    }
    platform::audio::stop_playback();
    EXPECT_EQ(platform::audio::play_position(1250), -1);
}

} // namespace
