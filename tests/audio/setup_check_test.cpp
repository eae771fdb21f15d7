// Header checks before decoding: what the encoder writes passes with room to spare, the crafted files
// and oversized files are refused at open.
#include "platform/audio/audio.h"
#include "tests/audio/fixtures.h"

#ifdef HOVETRA_HAVE_OGG_WRITER
#include "tools/soundtrack/ogg_writer.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace hovetra {
namespace {

using platform::audio::SetupFigures;

// The three header packets of a stream whose headers sit on its first pages.
std::vector<std::vector<uint8_t>> header_packets(const std::vector<uint8_t> &bytes) {
    std::vector<std::vector<uint8_t>> packets(1);
    for (const fixtures::Page &p : fixtures::ogg_pages(bytes)) {
        const size_t segments = bytes[p.at + 26];
        size_t body = p.at + 27 + segments;
        for (size_t s = 0; s < segments && packets.size() <= 3; ++s) {
            const size_t lace = bytes[p.at + 27 + s];
            packets.back().insert(packets.back().end(), bytes.begin() + static_cast<long>(body),
                                  bytes.begin() + static_cast<long>(body + lace));
            body += lace;
            if (lace < 255) packets.emplace_back();
        }
        if (packets.size() > 3) break;
    }
    packets.resize(3);
    return packets;
}

bool setup_passes(const std::vector<uint8_t> &bytes, SetupFigures *figures) {
    std::vector<std::vector<uint8_t>> packets = header_packets(bytes);
    int channels = 0, rate = 0;
    return platform::audio::check_identification(packets[0].data(), packets[0].size(), &channels, &rate) &&
           platform::audio::check_setup(packets[2].data(), packets[2].size(), channels, figures);
}

#ifdef HOVETRA_HAVE_OGG_WRITER
// libvorbis's books at its lowest and highest quality, over the rates and channel counts it takes: all
// pass, and each figure stays under an eighth of its limit.
TEST(SetupCheck, EncoderOutputPassesWithRoomToSpare) {
    for (int rate : {8000, 44100, 96000})
        for (int channels : {1, 2, 6})
            for (float quality : {-0.1f, 1.0f}) {
                SCOPED_TRACE(::testing::Message()
                             << rate << " Hz, " << channels << " channels, q " << quality);
                const long frames = rate / 4;
                std::vector<float> noise(static_cast<size_t>(frames * channels));
                for (size_t i = 0; i < noise.size(); ++i)
                    noise[i] = 0.4f * std::sin(0.7f * i) * std::cos(0.013f * i);
                std::vector<uint8_t> bytes;
                ASSERT_TRUE(
                    soundtrack::encode_ogg_vorbis(noise.data(), frames, channels, rate, quality, &bytes));
                SetupFigures f;
                ASSERT_TRUE(setup_passes(bytes, &f));
                EXPECT_LE(f.most_entries, platform::audio::MAX_BOOK_ENTRIES / 8);
                EXPECT_LE(f.most_book_values, platform::audio::MAX_BOOK_VALUES / 8);
                EXPECT_LE(f.total_entries, platform::audio::MAX_TOTAL_ENTRIES / 8);
                EXPECT_LE(f.total_book_values, platform::audio::MAX_TOTAL_VALUES / 8);
                EXPECT_LE(f.longest_codeword, 24);
                platform::audio::Sound sound;
                EXPECT_TRUE(platform::audio::decode_ogg_vorbis(bytes.data(), bytes.size(), &sound));
            }
}
#else
TEST(SetupCheck, EncoderOutputPassesWithRoomToSpare) {
    GTEST_SKIP() << "this build has no Vorbis encoder (built without the tools, or cross-built)";
}
#endif

// Streams made by make_crafted.py: good pages and headers around a setup header that asks for
// something dangerous. The setup check itself refuses each, so the decoder never sees them.
TEST(SetupCheck, CraftedSetupHeadersAreRefusedAtOpen) {
    const char *crafted[] = {"wrapped_vq_60000.ogg", "wrapped_vq_4.ogg", "product_overflow.ogg",
                             "codeword_31_bits.ogg", "overfull_code.ogg"};
    for (const char *name : crafted) {
        SCOPED_TRACE(name);
        const std::string path = fixtures::data_path((std::string("crafted/") + name).c_str());
        std::vector<uint8_t> bytes = fixtures::read_bytes(path);
        ASSERT_FALSE(bytes.empty());
        SetupFigures f;
        EXPECT_FALSE(setup_passes(bytes, &f));
        EXPECT_EQ(platform::audio::open_stream(path.c_str()), nullptr);
        platform::audio::Sound sound;
        EXPECT_FALSE(platform::audio::decode_ogg_vorbis(bytes.data(), bytes.size(), &sound));
    }
}

// A good file's setup header passes; its figures are what libvorbis writes.
TEST(SetupCheck, TestTonesPass) {
    for (const char *name : {"tone_44100_2.ogg", "tone_8000_1.ogg", "tone_48000_6.ogg"}) {
        SCOPED_TRACE(name);
        SetupFigures f;
        EXPECT_TRUE(setup_passes(fixtures::read_bytes(fixtures::data_path(name)), &f));
        EXPECT_GE(f.modes, 1);
        EXPECT_GT(f.longest_codeword, 0);
    }
}

// Bytes this process has read so far, or -1 where the system does not count them.
long long bytes_read_so_far() {
    std::FILE *io = std::fopen("/proc/self/io", "r");
    if (!io) return -1;
    long long count = -1;
    if (std::fscanf(io, "rchar: %lld", &count) != 1) count = -1;
    std::fclose(io);
    return count;
}

// Files of 64 MiB and more are refused from their size alone, before a byte of them is read: from
// exactly 64 MiB to 8 GiB (sparse, so the test writes next to nothing).
TEST(SetupCheck, FilesFrom64MiBOnAreRefusedUnread) {
    const std::string path = fixtures::temp_path("huge.ogg");
    std::vector<uint8_t> good = fixtures::read_bytes(fixtures::data_path("tone_44100_2.ogg"));
    const bool counted = bytes_read_so_far() >= 0;
    for (long long size : {64LL << 20, (64LL << 20) + 1, 8LL << 30}) {
        SCOPED_TRACE(size);
        fixtures::TempFile file(path, good); // a good stream at the start, then zeros
        if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) GTEST_SKIP() << "no sparse files here";
        long long before = bytes_read_so_far();
        EXPECT_EQ(platform::audio::open_stream(path.c_str()), nullptr);
        if (counted) {
            EXPECT_LT(bytes_read_so_far() - before, 1 << 16) << "the file was read";
        }
    }
    if (!counted) GTEST_SKIP() << "refused, but whether unread is not known: no /proc/self/io here";
}

} // namespace
} // namespace hovetra
