// Opening music files: good streams decode whole, every damaged or foreign file is a failed open.
#include "platform/audio/audio.h"
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "tests/audio/fixtures.h"

#include <gtest/gtest.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace hovetra {
namespace {

using fixtures::TempFile;
using platform::audio::Sound;

// One row per fixture file: the rate, channel count and exact frame count a decode of it must
// report.
struct Format {
    const char *file;
    int rate, channels;
    long frames;
};

TEST(OggDecode, KeepsRateChannelsAndExactLength) {
    // The last row is a file of a single frame, so the length check also covers a stream far
    // shorter than one decoded packet.
    const Format formats[] = {{"tone_44100_2.ogg", 44100, 2, 44100},
                              {"tone_22050_1.ogg", 22050, 1, 10000},
                              {"tone_48000_6.ogg", 48000, 6, 4800},
                              {"tone_8000_1.ogg", 8000, 1, 1}};
    for (const Format &f : formats) {
        SCOPED_TRACE(f.file);
        std::vector<uint8_t> bytes = fixtures::read_bytes(fixtures::data_path(f.file));
        ASSERT_FALSE(bytes.empty());
        Sound sound;
        ASSERT_TRUE(platform::audio::decode_ogg_vorbis(bytes.data(), bytes.size(), &sound));
        EXPECT_EQ(sound.rate, f.rate);
        EXPECT_EQ(sound.channels, f.channels);
        EXPECT_EQ(sound.frames, f.frames);
        // Samples are interleaved, so a stereo file of 44100 frames must hold 88200 of them.
        EXPECT_EQ(sound.samples.size(), static_cast<size_t>(f.frames * f.channels));
        Sound from_file;
        // Loading by path must give the very samples that decoding the same bytes from memory
        // gave.
        ASSERT_TRUE(platform::audio::load_ogg_vorbis(fixtures::data_path(f.file).c_str(), &from_file));
        EXPECT_EQ(from_file.samples, sound.samples);
    }
}

TEST(OggDecode, SamplesComeBackCloseToTheOriginal) {
    const int rate = 44100; // a 440 Hz sine at 0.5 on both channels
    Sound sound;
    ASSERT_TRUE(platform::audio::load_ogg_vorbis(fixtures::data_path("tone_44100_2.ogg").c_str(), &sound));
    int peak = 0;
    // The largest magnitude over both channels approximates the tone's amplitude; 16384 would be
    // exactly 0.5.
    for (int16_t s : sound.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak / 32768.0, 0.5, 0.03);
    for (long i : {1000L, 22050L, 40000L}) {
        // At i = 22050, half a second in, 440 Hz has run 220 whole cycles, so the expected value
        // is 0.
        double expected = 0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * i / rate);
        // Index 2 * i is the left sample of frame i in the interleaved stereo buffer, and 2 * i +
        // 1 the right.
        EXPECT_NEAR(sound.samples[static_cast<size_t>(2 * i)] / 32768.0, expected, 0.03) << i;
        EXPECT_EQ(sound.samples[static_cast<size_t>(2 * i)], sound.samples[static_cast<size_t>(2 * i + 1)]);
    }
}

// The decoder's floats as the reference sees them: each rounded half away from zero and clipped, frames
// interleaved, cut at the length the last page announces.
std::vector<int16_t> reference_samples(const std::vector<uint8_t> &bytes, long frames) {
    std::vector<int16_t> samples;
    int error = 0;
    stb_vorbis *v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (!v) return samples;
    int channels = 0, n = 0;
    float **out = nullptr;
    // Each call hands back one decoded packet as per-channel float arrays; the loop re-interleaves
    // them frame by frame.
    while ((n = stb_vorbis_get_frame_float(v, &channels, &out)) > 0)
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) {
                const float x = out[c][i];
                // Values at or beyond full scale are pinned; otherwise 0.5 rounds to 16384 and
                // -0.25 to -8192.
                const long r = x <= -1.0f ? -32768 : x >= 1.0f ? 32767 : std::lround(x * 32768.0f);
                // A value just under 1.0 can round to 32768, which does not fit in int16_t, so it
                // is capped at 32767.
                samples.push_back(static_cast<int16_t>(std::min(32767L, r)));
            }
    stb_vorbis_close(v);
    // Drops whatever the decoder produced past the length the compared decode reports.
    samples.resize(static_cast<size_t>(frames * channels));
    return samples;
}

// Every sample, through the ring (the onset file is longer than a stereo ring, so it wraps) and across
// one to six channels, is the decoder's own output converted as above.
TEST(OggDecode, SamplesAreTheDecodersFloatsRounded) {
    for (const char *file : {"tone_8000_1.ogg", "tone_22050_1.ogg", "tone_44100_2.ogg", "tone_44100_3.ogg",
                             "tone_48000_6.ogg", "onset_44100_2.ogg"}) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> bytes = fixtures::read_bytes(fixtures::data_path(file));
        Sound sound;
        ASSERT_TRUE(platform::audio::decode_ogg_vorbis(bytes.data(), bytes.size(), &sound));
        // The length comes from the decode under test, so only the sample values are judged here.
        std::vector<int16_t> expected = reference_samples(bytes, static_cast<long>(sound.frames));
        ASSERT_EQ(expected.size(), sound.samples.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(sound.samples[i], expected[i]) << "sample " << i;
    }
}

// A stream is decoded as it is read. Whatever order the frames are asked for in (on, back behind what
// the ring still holds, past the end) they are the whole decode's.
TEST(OggDecode, StreamReadsMatchTheWholeDecodeInAnyOrder) {
    const std::string path = fixtures::data_path("onset_44100_2.ogg"); // longer than a stereo ring
    Sound whole;
    ASSERT_TRUE(platform::audio::load_ogg_vorbis(path.c_str(), &whole));
    platform::Stream *stream = platform::audio::open_stream(path.c_str());
    ASSERT_NE(stream, nullptr);
    // The file must outrun the ring, or the reads below would never make it wrap or seek back.
    ASSERT_GT(whole.frames, stream->ring_frames);
    EXPECT_EQ(stream->frames, whole.frames);
    // Reads start before the start, jump ahead, step back behind what the ring can still hold, and
    // run past the end.
    const int64_t firsts[] = {
        -500, 0, 1000, 131000, 100, 60000, 59000, whole.frames - 10, whole.frames + 5000, 3};
    std::vector<int16_t> got(static_cast<size_t>(5000 * stream->channels));
    for (int64_t first : firsts) {
        SCOPED_TRACE(first);
        platform::audio::read_frames(stream, first, 5000, got.data());
        for (int64_t i = 0; i < 5000; ++i)
            for (int c = 0; c < 2; ++c) {
                int64_t f = first + i;
                int16_t expected =
                    f >= 0 && f < whole.frames ? whole.samples[static_cast<size_t>(2 * f + c)] : 0;
                ASSERT_EQ(got[static_cast<size_t>(2 * i + c)], expected) << "frame " << f;
            }
    }
    // The stream came from open_stream, so it is handed back through release_stream.
    platform::audio::release_stream(stream);
}

// Overwrites part of one page's body and gives the page a valid checksum again, so only the decoder
// can notice.
std::vector<uint8_t> damage_page(std::vector<uint8_t> bytes, int page, uint8_t fill, size_t from,
                                 size_t count) {
    fixtures::Page p = fixtures::ogg_pages(bytes)[static_cast<size_t>(page)];
    // The body starts after the 27-byte page header and the segment table, whose length is byte
    // 26.
    size_t body = p.at + 27 + bytes[p.at + 26];
    // The page end bounds the loop, so a count larger than the body, such as 100000, fills only to
    // the end of this page.
    for (size_t i = body + from; i < body + from + count && i < p.at + p.length; ++i) bytes[i] = fill;
    // With the checksum recomputed, the container layer accepts the page and only the decoder can
    // reject it.
    fixtures::reseal_page(bytes, p);
    return bytes;
}

// A well-formed Ogg stream whose packets are not Vorbis.
std::vector<uint8_t> foreign_ogg() {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> head = {'O', 'p', 'u',  's',  'H', 'e', 'a', 'd', 1, 2,
                                 0,   0,   0x80, 0xbb, 0,   0,   0,   0,   0};
    // Arguments after the packet are the header flags, the granule position, the serial number and
    // the page sequence number.
    fixtures::append_page(bytes, head, 2, 0, 7, 0);
    fixtures::append_page(bytes, std::vector<uint8_t>(64, 0), 0, 960, 7, 1);
    fixtures::append_page(bytes, std::vector<uint8_t>(64, 0), 4, 1920, 7, 2);
    return bytes;
}

struct BadFile {
    const char *what;
    std::vector<uint8_t> bytes;
};

std::vector<BadFile> bad_files(const std::vector<uint8_t> &good) {
    std::vector<fixtures::Page> pages = fixtures::ogg_pages(good);
    // A prefix of the good file, n bytes long.
    auto first = [&](size_t n) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n));
    };
    const char wav[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00";
    std::vector<uint8_t> flipped = good;
    // No reseal follows, so this page's checksum no longer matches; this assumes page 2 is longer
    // than 100 bytes.
    flipped[pages[2].at + 100] ^= 0x40;
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), 100, 0x55);
    // A full copy is appended, with the same serial number and starting from sequence 0 again.
    std::vector<uint8_t> twice = good; // a second stream after the end of the first
    twice.insert(twice.end(), good.begin(), good.end());
    return {
        {"empty", {}},
        {"text", std::vector<uint8_t>({'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'})},
        {"wave header", std::vector<uint8_t>(wav, wav + sizeof wav - 1)},
        {"first 20 bytes", first(20)},
        {"headers only", first(pages[2].at)},
        {"cut mid-page", first(good.size() / 2)},
        {"last page missing", first(pages.back().at)},
        {"last byte missing", first(good.size() - 1)},
        {"one bit flipped", flipped},
        {"identification header zeroed", damage_page(good, 0, 0, 0, 30)},
        {"setup header damaged", damage_page(good, 1, 0xff, 200, 64)},
        {"audio page filled with ones", damage_page(good, 2, 0xff, 0, 100000)},
        {"ogg but not vorbis", foreign_ogg()},
        {"trailing garbage", trailing},
        {"two streams", twice},
    };
}

void expect_silent_spectrum() {
    for (uint32_t ms : {0u, 250u, 1000u}) {
        platform::offline::set_time_ms(ms);
        // The analysis unit is switched on by the caller, so zeros here come from the failed open
        // and not from the unit being off.
        const float *s = platform::FSOUND_DSP_GetSpectrum();
        for (int k = 0; k < platform::audio::SPECTRUM_SIZE; ++k) ASSERT_EQ(s[k], 0.0f) << "bin " << k;
    }
}

TEST(OggDecode, EveryBadFileIsAFailedOpenWithAZeroSpectrum) {
    std::vector<uint8_t> good = fixtures::read_bytes(fixtures::data_path("onset_44100_2.ogg"));
    Sound sound;
    ASSERT_TRUE(platform::audio::decode_ogg_vorbis(good.data(), good.size(), &sound));
    // Resealing every page of an unchanged file must reproduce it byte for byte, which proves
    // ogg_pages and reseal_page agree with the file's own layout.
    std::vector<uint8_t> resealed = good; // the page surgery alone breaks nothing
    for (const fixtures::Page &p : fixtures::ogg_pages(resealed)) fixtures::reseal_page(resealed, p);
    ASSERT_EQ(resealed, good);
    // Pages 0 to 2 and the last page are indexed by bad_files, and "headers only" needs audio
    // after page 2.
    ASSERT_GE(fixtures::ogg_pages(good).size(), 4u); // two header pages, then two of audio or more

    platform::offline::reset();
    // Without the FFT unit the spectrum would read zero whatever happened, and the silence checks
    // would prove nothing.
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    for (const BadFile &bad : bad_files(good)) {
        SCOPED_TRACE(bad.what);
        Sound sound;
        EXPECT_FALSE(platform::audio::decode_ogg_vorbis(bad.bytes.data(), bad.bytes.size(), &sound));
        // A failed decode must leave the output empty rather than partly filled.
        EXPECT_EQ(sound.frames, 0);
        EXPECT_TRUE(sound.samples.empty());
        TempFile file(fixtures::temp_path("bad.ogg"), bad.bytes);
        platform::offline::set_time_ms(0);
        platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
        EXPECT_EQ(stream, nullptr);
        // Playing the null handle must be refused with -1 rather than crashing.
        EXPECT_EQ(platform::FSOUND_Stream_Play(-1, stream), -1);
        expect_silent_spectrum();
    }
    for (std::string path :
         {std::string("/nonexistent/Morv-Quintaleb.ogg"), std::string(::testing::TempDir())}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::FSOUND_Stream_Open(path.c_str(), 0, 0, 0), nullptr);
        expect_silent_spectrum();
    }
    // A null path must also fail without a crash.
    EXPECT_EQ(platform::FSOUND_Stream_Open(nullptr, 0, 0, 0), nullptr);
    // The unit is switched off again so its state does not carry into later tests.
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
}

// The demo's own start-up with a damaged or crafted music file in its working directory: the message,
// then a silent run.
TEST(OggDecode, DemoStartShowsTheMessageAndGoesOnSilently) {
    namespace fs = std::filesystem;
    // start_music opens MUSIC_FILE by a relative name, so the test runs from a directory of its
    // own.
    const fs::path dir = fixtures::temp_path("demo_dir");
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::vector<uint8_t> good = fixtures::read_bytes(fixtures::data_path("tone_44100_2.ogg"));
    const std::vector<uint8_t> files[] = {
        std::vector<uint8_t>(good.begin(), good.begin() + 3000),
        fixtures::read_bytes(fixtures::data_path("crafted/wrapped_vq_60000.ogg"))};
    for (const std::vector<uint8_t> &bytes : files) {
        ASSERT_FALSE(bytes.empty());
        TempFile damaged((dir / MUSIC_FILE).string(), bytes);
        // Clears the message-box count, so each file must raise exactly one message.
        platform::offline::reset();
        start_music();
        EXPECT_EQ(MusicStream, nullptr);
        EXPECT_EQ(platform::offline::message_box_count(), 1);
        EXPECT_STREQ(platform::offline::last_message_text(), "Impossible d'ouvrir la musique");
        EXPECT_STREQ(platform::offline::last_message_caption(), "Incorrect fmod.DLL");
        expect_silent_spectrum();
        // Stops the music before the TempFile is removed at the end of the iteration.
        stop_music();
    }
    // The previous directory is restored first; fs::remove only deletes the directory once each
    // TempFile has removed its file.
    fs::current_path(previous);
    fs::remove(dir);
}

} // namespace
} // namespace hovetra
