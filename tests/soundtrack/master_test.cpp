// The soundtrack's master: the meter's readings, the true-peak limiter, and a rendered excerpt of the
// loudest section checked for DC, peak after a Vorbis round trip, and loudness.
#include "tools/soundtrack/meter.h"
#include "tools/soundtrack/ogg_writer.h"
#include "tools/soundtrack/score.h"
#include "tools/soundtrack/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hovetra {
namespace {

using namespace hovetra::soundtrack;

constexpr double PI = 3.14159265358979323846;

// Stereo frames of a sine of `hz` at `amplitude` and `phase` (radians), the same on both channels.
std::vector<float> sine(long frames, double hz, double amplitude, double phase = 0.0) {
    std::vector<float> s(static_cast<size_t>(2 * frames));
    for (long i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = static_cast<float>(amplitude * std::sin(2.0 * PI * hz * i / RATE + phase));
    return s;
}

double db(double linear) {
    return 20.0 * std::log10(linear);
}

TEST(MasterMeter, ReadsASineAndAnOffsetAsTheStandardSays) {
    // BS.1770: a full-scale 1 kHz sine on one channel reads -3.01 LUFS, so on both at amplitude a it reads
    // 20 log10(a).
    std::vector<float> s = sine(10 * RATE, 1000.0, 0.1);
    s[2 * 5 * RATE] = 0.9995f; // one left sample at full scale
    MasterFigures m;
    ASSERT_TRUE(measure_master(s.data(), 10 * RATE, RATE, &m));
    EXPECT_NEAR(m.integrated, -20.0, 0.05);
    EXPECT_NEAR(m.loudest_3s, -20.0, 0.05);
    EXPECT_NEAR(m.true_peak, db(0.9995), 0.1);
    EXPECT_EQ(m.clipped, 1);
    EXPECT_LT(m.worst_dc, 0.0001);

    std::vector<float> offset(static_cast<size_t>(2 * 25 * RATE), 0.0f);
    for (long i = 20 * RATE; i < 25 * RATE; ++i) offset[2 * i + 1] = 0.01f; // in the third, shorter block
    ASSERT_TRUE(measure_master(offset.data(), 25 * RATE, RATE, &m));
    EXPECT_NEAR(m.worst_dc, 0.01, 1e-6);
    EXPECT_EQ(m.clipped, 0);
}

TEST(TruePeakLimiter, HoldsPeaksBetweenSamplesUnderTheCeilingAndLeavesQuietPartsAlone) {
    // A quarter of the rate at 45 degrees: every sample lands at 0.707 of the amplitude, the peaks between
    // them reach it. Quiet for a second, then a second four times too loud for the ceiling.
    const long second = RATE;
    std::vector<float> s = sine(2 * second, RATE / 4.0, 0.1, PI / 4.0);
    for (long i = second; i < 2 * second; ++i) s[2 * i] = s[2 * i + 1] = 20.0f * s[2 * i];
    const std::vector<float> before = s;
    const float ceiling = 0.5f;
    limit_true_peaks(s.data(), 2 * second, ceiling);

    MasterFigures m;
    ASSERT_TRUE(measure_master(s.data(), 2 * second, RATE, &m));
    EXPECT_LE(m.true_peak, db(ceiling) + 0.1); // sample peaks alone would allow 3 dB more
    EXPECT_GT(m.true_peak, db(ceiling) - 0.5); // limited, not muted
    const long lookahead = static_cast<long>(LIMIT_LOOKAHEAD * RATE);
    for (long i = 0; i < second - 2 * lookahead - 64; ++i) ASSERT_EQ(s[2 * i], before[2 * i]) << i;
    EXPECT_LT(std::fabs(s[2 * (second - 1)]), std::fabs(before[2 * (second - 1)])); // falls ahead of the peak
}

// The loudest section: bars 124-127, the last hits and the low chord voice before the closing fade,
// rendered in the span it has in the piece.
class LoudestSection : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        set_span(frame_at(124), frame_at(127) - frame_at(124));
        perform();
        master(&Excerpt, fade_start());
        set_span(0, FRAMES);
    }
    static void TearDownTestSuite() { clear_buses(); }
    static long frames() { return static_cast<long>(Excerpt.size() / 2); }
    static std::vector<float> Excerpt;
};
std::vector<float> LoudestSection::Excerpt;

TEST_F(LoudestSection, HasNoDcAndSitsAtTheLoudnessOfTheLoudPartsOfTheTarget) {
    ASSERT_EQ(frames(), frame_at(127) - frame_at(124));
    MasterFigures m;
    ASSERT_TRUE(measure_master(Excerpt.data(), frames(), RATE, &m));
    EXPECT_LE(m.worst_dc, MAX_BLOCK_DC);
    EXPECT_LE(m.loudest_3s, MAX_LOUDEST_3S);
    EXPECT_GE(m.integrated, TARGET_LOUDNESS); // a loud part of a piece at the target
    EXPECT_LE(m.true_peak, LIMIT_CEILING_DB + 0.1);
    EXPECT_EQ(m.clipped, 0);
}

TEST_F(LoudestSection, StaysUnderTheTruePeakLimitAfterAVorbisRoundTrip) {
    std::vector<uint8_t> bytes, again;
    ASSERT_TRUE(encode_ogg_vorbis(Excerpt.data(), frames(), 2, RATE, 0.45f, &bytes));
    ASSERT_TRUE(encode_ogg_vorbis(Excerpt.data(), frames(), 2, RATE, 0.45f, &again));
    EXPECT_EQ(bytes, again); // the build gives the same file every time
    std::vector<float> heard;
    int channels = 0, rate = 0;
    ASSERT_TRUE(decode_ogg_vorbis(bytes, &heard, &channels, &rate));
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(rate, RATE);
    ASSERT_EQ(static_cast<long>(heard.size() / 2), frames());
    MasterFigures m;
    ASSERT_TRUE(measure_master(heard.data(), frames(), RATE, &m));
    EXPECT_LE(m.true_peak, MAX_TRUE_PEAK);
    EXPECT_GT(m.true_peak, LIMIT_CEILING_DB - 1.0); // the limiter was at work: the test means something
    EXPECT_EQ(m.clipped, 0);
    EXPECT_LE(m.worst_dc, MAX_BLOCK_DC);
    EXPECT_LE(m.loudest_3s, MAX_LOUDEST_3S);
}

} // namespace
} // namespace hovetra
