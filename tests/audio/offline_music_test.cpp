// The offline backend's music: the spectrum is a function of the file and the virtual clock only.
#include "platform/audio/audio.h"
#include "platform/offline/offline.h"
#include "tests/audio/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace hovetra {
namespace {

using platform::audio::SPECTRUM_SIZE;

// One second of silence, then a tone centred on bin 12 at 0.8, at 44100 Hz, for two seconds.
const std::vector<uint8_t> &music_bytes() {
    static const std::vector<uint8_t> bytes = fixtures::read_bytes(fixtures::data_path("onset_44100_2.ogg"));
    return bytes;
}

class OfflineMusic : public ::testing::Test {
  protected:
    fixtures::TempFile file{fixtures::temp_path("offline_music.ogg"), music_bytes()};
    void SetUp() override {
        platform::offline::reset();
        platform::FSOUND_Init(44100, 16, 0);
        platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    }
    void TearDown() override {
        platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
        platform::FSOUND_Close();
    }
    // The spectrum at `ms` after starting a freshly opened stream at clock `origin`.
    std::vector<float> spectrum_after(uint32_t origin, uint32_t ms) {
        platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
        EXPECT_NE(stream, nullptr);
        platform::offline::set_time_ms(origin);
        platform::FSOUND_Stream_Play(-1, stream);
        platform::offline::set_time_ms(origin + ms);
        const float *s = platform::FSOUND_DSP_GetSpectrum();
        std::vector<float> copy(s, s + SPECTRUM_SIZE);
        platform::FSOUND_Stream_Close(stream);
        return copy;
    }
};

TEST_F(OfflineMusic, SameFileAndPlayTimeGiveTheSameSpectrum) {
    std::vector<float> first = spectrum_after(0, 1500);
    EXPECT_NEAR(first[12], std::min(1.0f, 0.8f * platform::audio::SPECTRUM_GAIN),
                0.05f); // sounded half a second
    EXPECT_EQ(spectrum_after(0, 1500), first);
    EXPECT_EQ(spectrum_after(123456, 1500), first);      // only the time since play counts
    EXPECT_EQ(spectrum_after(0xFFFFFF00u, 1500), first); // also across the clock's wrap
    EXPECT_NE(spectrum_after(0, 1700), first);
}

TEST_F(OfflineMusic, SpectrumIsTheAnalysisOfTheDecodedFileAtThePlayPosition) {
    platform::audio::Sound sound;
    ASSERT_TRUE(platform::audio::load_ogg_vorbis(file.path.c_str(), &sound));
    float expected[SPECTRUM_SIZE];
    for (uint32_t ms : {0u, 999u, 1010u, 1023u, 2500u, 3100u}) {
        SCOPED_TRACE(ms);
        platform::audio::analyse_spectrum(sound, int64_t(ms) * 44100 / 1000, expected);
        std::vector<float> got = spectrum_after(500, ms);
        EXPECT_EQ(got, std::vector<float>(expected, expected + SPECTRUM_SIZE));
    }
    EXPECT_EQ(spectrum_after(0, 900)[12], 0.0f);  // still the silent second
    EXPECT_EQ(spectrum_after(0, 3100)[12], 0.0f); // the file has ended
}

TEST_F(OfflineMusic, AnalysedOncePerPositionHoweverManyCallers) {
    platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, nullptr);
    platform::FSOUND_Stream_Play(-1, stream);
    platform::offline::set_time_ms(1500);
    int before = platform::audio::analysis_count();
    float *first = platform::FSOUND_DSP_GetSpectrum();
    for (int caller = 0; caller < 20; ++caller) EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum(), first);
    EXPECT_EQ(platform::audio::analysis_count(), before + 1);
    platform::offline::set_time_ms(1501);
    platform::FSOUND_DSP_GetSpectrum();
    EXPECT_EQ(platform::audio::analysis_count(), before + 2);
    platform::FSOUND_Stream_Close(stream);
}

// Each presented frame keeps the stream decoded up to the play position, so that a spectrum read after
// frames that read none decodes no backlog; with the analysis off or nothing playing it decodes nothing,
// and what is read afterwards is what a stream read only on demand gives.
TEST_F(OfflineMusic, KeptDecodedUpToThePlayPositionWhileAnalysed) {
    std::vector<float> on_demand = spectrum_after(0, 2500);
    platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, nullptr);
    int64_t opened = stream->decoded; // the first packet, decoded on opening
    platform::audio::keep_decoded(2000);
    EXPECT_EQ(stream->decoded, opened); // not playing yet
    platform::offline::set_time_ms(0);
    platform::FSOUND_Stream_Play(-1, stream);
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
    platform::audio::keep_decoded(2000);
    EXPECT_EQ(stream->decoded, opened); // the analysis is off
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    for (uint32_t ms : {1000u, 2000u, 2500u}) {
        SCOPED_TRACE(ms);
        platform::audio::keep_decoded(ms);
        EXPECT_GE(stream->decoded, int64_t(ms) * 44100 / 1000);
        EXPECT_LT(stream->decoded, int64_t(ms) * 44100 / 1000 + platform::audio::MOST_FRAMES_PER_PACKET);
    }
    int64_t kept = stream->decoded;
    platform::offline::set_time_ms(2500);
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    EXPECT_EQ(stream->decoded, kept); // the spectrum read found it decoded
    EXPECT_EQ(std::vector<float>(s, s + SPECTRUM_SIZE), on_demand);
    platform::FSOUND_Stream_Close(stream);
}

TEST_F(OfflineMusic, SetSpectrumOverridesTheMusicUntilCleared) {
    platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, nullptr);
    platform::FSOUND_Stream_Play(-1, stream);
    platform::offline::set_time_ms(1500);
    platform::offline::set_spectrum_all(0.25f);
    EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum()[12], 0.25f);
    EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum()[300], 0.25f);
    platform::offline::clear_spectrum();
    EXPECT_NEAR(platform::FSOUND_DSP_GetSpectrum()[12], std::min(1.0f, 0.8f * platform::audio::SPECTRUM_GAIN),
                0.05f);
    platform::FSOUND_Stream_Close(stream);
    EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum()[12], 0.0f); // closed: nothing plays
}

TEST_F(OfflineMusic, AnalysisOffOrNothingPlayingReadsZero) {
    platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
    ASSERT_NE(stream, nullptr);
    platform::offline::set_time_ms(1500);
    EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum()[12], 0.0f); // opened, not played yet
    platform::FSOUND_Stream_Play(-1, stream);
    platform::offline::set_time_ms(3000);
    EXPECT_GT(platform::FSOUND_DSP_GetSpectrum()[12], 0.5f);
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
    EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum()[12], 0.0f);
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    EXPECT_GT(platform::FSOUND_DSP_GetSpectrum()[12], 0.5f);
    platform::offline::reset(); // stops playback
    EXPECT_EQ(platform::FSOUND_DSP_GetSpectrum()[12], 0.0f);
    platform::FSOUND_Stream_Close(stream);
}

} // namespace
} // namespace hovetra
