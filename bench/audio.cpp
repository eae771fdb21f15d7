// Music costs: opening the soundtrack, decoding all of it, one spectrum analysis, and what a
// frame's further spectrum callers pay once the position has been analysed.
#include "platform/audio/audio.h"
#include "platform/offline/offline.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// What the demo pays before its first frame: reading and checking the file, one packet decoded.
void BM_OpenSoundtrack(benchmark::State &state) {
    for (auto _ : state) {
        platform::Stream *stream = platform::audio::open_stream(HOVETRA_SOUNDTRACK);
        if (!stream) {
            state.SkipWithError("no soundtrack: build the soundtrack_ogg target first");
            return;
        }
        benchmark::DoNotOptimize(stream->decoded);
        platform::audio::release_stream(stream);
    }
}
BENCHMARK(BM_OpenSoundtrack)->Unit(benchmark::kMillisecond);

// Decoding the whole soundtrack front to back, as playing it does over its length.
void BM_DecodeSoundtrack(benchmark::State &state) {
    static int16_t piece[4096 * platform::audio::MAX_CHANNELS];
    for (auto _ : state) {
        platform::Stream *stream = platform::audio::open_stream(HOVETRA_SOUNDTRACK);
        if (!stream) {
            state.SkipWithError("no soundtrack: build the soundtrack_ogg target first");
            return;
        }
        for (int64_t at = 0; at < stream->frames; at += 4096)
            platform::audio::read_frames(stream, at, 4096, piece);
        state.counters["seconds_of_music"] = static_cast<double>(stream->frames) / stream->rate;
        platform::audio::release_stream(stream);
    }
}
BENCHMARK(BM_DecodeSoundtrack)->Unit(benchmark::kMillisecond)->Iterations(5);

// Two seconds of a fixed stereo chord: the analysis costs the same whatever the music.
const platform::audio::Sound &chord() {
    static platform::audio::Sound sound = [] {
        platform::audio::Sound s;
        s.rate = 44100;
        s.channels = 2;
        s.frames = 2 * 44100;
        s.samples.resize(static_cast<size_t>(s.frames * 2));
        for (int64_t i = 0; i < s.frames; ++i) {
            double t = static_cast<double>(i) / s.rate;
            double v = 0.3 * std::sin(2 * 3.14159265 * 174.6 * t) +
                       0.2 * std::sin(2 * 3.14159265 * 261.6 * t) +
                       0.1 * std::sin(2 * 3.14159265 * 2093.0 * t);
            s.samples[static_cast<size_t>(2 * i)] = s.samples[static_cast<size_t>(2 * i + 1)] =
                static_cast<int16_t>(v * 32767.0);
        }
        return s;
    }();
    return sound;
}

void BM_SpectrumAnalysis(benchmark::State &state) {
    float bins[platform::audio::SPECTRUM_SIZE];
    int64_t frame = 44100;
    for (auto _ : state) {
        platform::audio::analyse_spectrum(chord(), frame, bins);
        benchmark::DoNotOptimize(bins);
        frame = frame == 44100 ? 44101 : 44100; // never the same position twice in a row
    }
}
BENCHMARK(BM_SpectrumAnalysis)->Unit(benchmark::kMicrosecond);

// A further FSOUND_DSP_GetSpectrum call in the same millisecond: the analysis is reused.
void BM_SpectrumRepeatedCall(benchmark::State &state) {
    platform::offline::reset();
    platform::Stream *stream = platform::audio::open_stream(HOVETRA_SOUNDTRACK);
    if (!stream) {
        state.SkipWithError("no soundtrack: build the soundtrack_ogg target first");
        return;
    }
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), true);
    platform::FSOUND_Stream_Play(-1, stream);
    platform::offline::set_time_ms(60000);
    platform::FSOUND_DSP_GetSpectrum();
    for (auto _ : state) benchmark::DoNotOptimize(platform::FSOUND_DSP_GetSpectrum());
    platform::FSOUND_DSP_SetActive(platform::FSOUND_DSP_GetFFTUnit(), false);
    platform::FSOUND_Stream_Close(stream);
}
BENCHMARK(BM_SpectrumRepeatedCall)->Unit(benchmark::kNanosecond);

} // namespace
