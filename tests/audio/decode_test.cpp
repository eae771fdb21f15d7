// Opening music files: good streams decode whole, every damaged or foreign file is a failed open.
#include "platform/audio/audio.h"
#include "platform/offline/offline.h"
#include "shell/shell.h"
#include "tests/audio/fixtures.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstring>
#include <unistd.h>

namespace hovetra {
namespace {

using fixtures::TempFile;
using platform::audio::Sound;

struct Format {
    int rate, channels;
    long frames;
};

TEST(OggDecode, KeepsRateChannelsAndExactLength) {
    const Format formats[] = {{44100, 2, 44100}, {22050, 1, 10000}, {48000, 6, 4800}, {8000, 1, 1}};
    for (const Format &f : formats) {
        SCOPED_TRACE(::testing::Message() << f.rate << " Hz, " << f.channels << " ch, " << f.frames);
        std::vector<uint8_t> bytes = fixtures::sine_ogg(f.rate, f.channels, f.frames, 440.0, 0.5f);
        ASSERT_FALSE(bytes.empty());
        Sound sound;
        ASSERT_TRUE(platform::audio::decode_ogg_vorbis(bytes.data(), bytes.size(), &sound));
        EXPECT_EQ(sound.rate, f.rate);
        EXPECT_EQ(sound.channels, f.channels);
        EXPECT_EQ(sound.frames, f.frames);
        EXPECT_EQ(sound.samples.size(), static_cast<size_t>(f.frames * f.channels));
    }
}

TEST(OggDecode, SamplesComeBackCloseToTheOriginal) {
    const int rate = 44100;
    std::vector<uint8_t> bytes = fixtures::sine_ogg(rate, 2, rate / 2, 440.0, 0.5f);
    Sound sound;
    ASSERT_TRUE(platform::audio::decode_ogg_vorbis(bytes.data(), bytes.size(), &sound));
    int peak = 0;
    for (int16_t s : sound.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak / 32768.0, 0.5, 0.03);
    long i = rate / 4; // mid-file, both channels carry the same sine
    double expected = 0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * i / rate);
    EXPECT_NEAR(sound.samples[static_cast<size_t>(2 * i)] / 32768.0, expected, 0.03);
    EXPECT_EQ(sound.samples[static_cast<size_t>(2 * i)], sound.samples[static_cast<size_t>(2 * i + 1)]);
}

// Byte offsets of the Ogg pages in a stream.
std::vector<size_t> page_offsets(const std::vector<uint8_t> &bytes) {
    std::vector<size_t> offsets;
    size_t at = 0;
    while (at + 27 <= bytes.size()) {
        offsets.push_back(at);
        size_t segments = bytes[at + 26], body = 0;
        for (size_t s = 0; s < segments; ++s) body += bytes[at + 27 + s];
        at += 27 + segments + body;
    }
    return offsets;
}

// Overwrites part of one page's body and gives the page a valid checksum again.
std::vector<uint8_t> damage_page(std::vector<uint8_t> bytes, int page, uint8_t fill, size_t from,
                                 size_t count) {
    size_t at = page_offsets(bytes)[static_cast<size_t>(page)];
    size_t segments = bytes[at + 26], body = 0;
    for (size_t s = 0; s < segments; ++s) body += bytes[at + 27 + s];
    uint8_t *data = bytes.data() + at + 27 + segments;
    for (size_t i = from; i < from + count && i < body; ++i) data[i] = fill;
    ogg_page og;
    og.header = bytes.data() + at;
    og.header_len = static_cast<long>(27 + segments);
    og.body = data;
    og.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&og);
    return bytes;
}

// A well-formed Ogg stream whose packets are not Vorbis.
std::vector<uint8_t> foreign_ogg() {
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::vector<uint8_t> bytes;
    unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0, 0, 0x80, 0xbb, 0, 0, 0, 0, 0};
    unsigned char data[64] = {};
    for (int i = 0; i < 3; ++i) {
        ogg_packet p{};
        p.packet = i == 0 ? head : data;
        p.bytes = i == 0 ? sizeof head : sizeof data;
        p.b_o_s = i == 0;
        p.e_o_s = i == 2;
        p.granulepos = i * 960;
        p.packetno = i;
        ogg_stream_packetin(&os, &p);
        ogg_page og;
        while (ogg_stream_flush(&os, &og)) {
            bytes.insert(bytes.end(), og.header, og.header + og.header_len);
            bytes.insert(bytes.end(), og.body, og.body + og.body_len);
        }
    }
    ogg_stream_clear(&os);
    return bytes;
}

struct BadFile {
    const char *what;
    std::vector<uint8_t> bytes;
};

std::vector<BadFile> bad_files() {
    std::vector<uint8_t> good = fixtures::sine_ogg(44100, 2, 44100, 440.0, 0.5f);
    std::vector<size_t> pages = page_offsets(good);
    const char wav[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00";
    std::vector<uint8_t> flipped = good;
    flipped[pages[4] + 100] ^= 0x40;
    return {
        {"empty", {}},
        {"text", std::vector<uint8_t>({'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'})},
        {"wave header", std::vector<uint8_t>(wav, wav + sizeof wav - 1)},
        {"first 20 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(pages[2]))},
        {"cut mid-page",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"last page missing",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(pages.back()))},
        {"one bit flipped", flipped},
        {"identification header zeroed", damage_page(good, 0, 0, 0, 30)},
        {"setup header damaged", damage_page(good, 1, 0xff, 200, 64)},
        {"audio page filled with ones", damage_page(good, 3, 0xff, 0, 100000)},
        {"ogg but not vorbis", foreign_ogg()},
        {"trailing garbage",
         [&] {
             std::vector<uint8_t> b = good;
             b.insert(b.end(), 100, 0x55);
             return b;
         }()},
    };
}

void expect_silent_spectrum() {
    for (uint32_t ms : {0u, 250u, 1000u}) {
        platform::offline::set_time_ms(ms);
        const float *s = platform::FSOUND_DSP_GetSpectrum();
        for (int k = 0; k < platform::audio::SPECTRUM_SIZE; ++k) ASSERT_EQ(s[k], 0.0f) << "bin " << k;
    }
}

TEST(OggDecode, EveryBadFileIsAFailedOpenWithAZeroSpectrum) {
    platform::offline::reset();
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    for (const BadFile &bad : bad_files()) {
        SCOPED_TRACE(bad.what);
        Sound sound;
        EXPECT_FALSE(platform::audio::decode_ogg_vorbis(bad.bytes.data(), bad.bytes.size(), &sound));
        EXPECT_EQ(sound.frames, 0);
        EXPECT_TRUE(sound.samples.empty());
        TempFile file(fixtures::temp_path("bad.ogg"), bad.bytes);
        platform::offline::set_time_ms(0);
        platform::Stream *stream = platform::FSOUND_Stream_Open(file.path.c_str(), 0, 0, 0);
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(platform::FSOUND_Stream_Play(-1, stream), -1);
        expect_silent_spectrum();
    }
    for (std::string path :
         {std::string("/nonexistent/Morv-Quintaleb.ogg"), std::string(::testing::TempDir())}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::FSOUND_Stream_Open(path.c_str(), 0, 0, 0), nullptr);
        expect_silent_spectrum();
    }
    EXPECT_EQ(platform::FSOUND_Stream_Open(nullptr, 0, 0, 0), nullptr);
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
}

// The demo's own start-up with a damaged music file in its working directory.
TEST(OggDecode, DemoStartShowsTheMessageAndGoesOnSilently) {
    std::string dir = std::string(::testing::TempDir()) + "hovetra_music_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<uint8_t> good = fixtures::sine_ogg(44100, 2, 44100, 440.0, 0.5f);
    {
        TempFile damaged(dir + "/" + MUSIC_FILE, std::vector<uint8_t>(good.begin(), good.begin() + 3000));
        platform::offline::reset();
        start_music();
        EXPECT_EQ(MusicStream, nullptr);
        EXPECT_EQ(platform::offline::message_box_count(), 1);
        EXPECT_STREQ(platform::offline::last_message_text(), "Impossible d'ouvrir la musique");
        EXPECT_STREQ(platform::offline::last_message_caption(), "Incorrect fmod.DLL");
        expect_silent_spectrum();
        stop_music();
    }
    EXPECT_EQ(chdir(previous), 0);
    rmdir(dir.c_str());
}

} // namespace
} // namespace hovetra
