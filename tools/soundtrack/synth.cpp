// Instruments, effects and master of the soundtrack: band-limited oscillators, state-variable filters,
// envelopes, a comb-and-allpass reverb, a ping-pong echo, and the master: DC blocker and true-peak limiter.
#include "tools/soundtrack/synth.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace hovetra::soundtrack {

// The buses hold only frames SpanFirst up to SpanFirst + SpanFrames of the piece, indexed from
// SpanFirst; by default that span is the whole piece.
int64_t SpanFirst = 0;
int64_t SpanFrames = FRAMES;
// In master(), Drums is mixed as it is, Pumped is multiplied by Duck, Leads by a lighter share of
// Duck, and Room and Echo are heard only through the reverb and echo they feed.
Bus Drums, Pumped, Leads, Room, Echo;
// Per-frame gain of the Pumped bus: 1 means untouched, and each kick lowers it by taking the
// minimum with its own dip.
std::vector<float> Duck;
// Per-frame mix gain written by level_from() and multiplied into every bus in master().
std::vector<float> Level;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

// Noise that is the same on every build: a 32-bit linear congruential generator.
struct Noise {
    uint32_t state;
    // Multiplying by an odd constant spreads neighbouring seeds such as 1, 2 and 3 far apart in
    // the 32-bit state.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    float next() {
        // The arithmetic wraps modulo 2^32 because the state is unsigned, which is what makes the
        // sequence the same everywhere.
        state = state * 1664525u + 1013904223u;
        // Read as a signed integer and divided by 2^31, the state becomes a value in [-1, 1).
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
};
// clear_buses() resets this to 1, so rendering the same span twice gives the same noise.
uint32_t NoiseSeed = 1; // every noisy voice gets its own sequence
// level_from() ramps from this value, so consecutive calls join without a jump.
float LevelSet = 1.0f;  // the mix gain set by the last level_from()

// Correction for the step of a band-limited sawtooth at phase t (0..1) with increment dt.
float poly_blep(float t, float dt) {
    // In the sample just after the wrap, t/dt runs over [0, 1) and the correction runs from -1 to
    // 0; for example, t = 0 gives -1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    // In the sample just before the wrap, t becomes a value in (-1, 0] and the correction rises
    // from 0 toward 1. Together the two halves round off the jump of 2 in the naive sawtooth.
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0.0f;
    explicit Saw(float start = 0.0f) : phase(start) {}
    float next(float dt) {
        // The naive ramp 2 * phase - 1 jumps from 1 to -1 at the wrap. With dt = 0.01, phase 0.995
        // gives 0.99 - 0.25 = 0.74 and phase 0.005 gives -0.99 + 0.25 = -0.74, so the step is
        // spread over two samples.
        float v = 2.0f * phase - 1.0f - poly_blep(phase, dt);
        phase += dt;
        // A single subtraction is enough only while dt stays below 1, that is, below the sample
        // rate.
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

// A pulse centred on zero: a narrow pulse would otherwise carry a constant offset of 2 * width - 1.
struct Square {
    float phase = 0.0f;
    float next(float dt, float width = 0.5f) {
        // The rising edge at phase 0 gets the correction added and the falling edge at `width`
        // gets it subtracted. With width 0.4 the pulse mean would be -0.2, so the output levels
        // become 1.2 and -0.8.
        float v = (phase < width ? 1.0f : -1.0f) - (2.0f * width - 1.0f) + poly_blep(phase, dt);
        // This is the phase measured from the falling edge, wrapped into 0..1, so poly_blep sees
        // that edge as its own wrap.
        float t = phase - width + (phase < width ? 1.0f : 0.0f);
        v -= poly_blep(t, dt);
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

struct Sine {
    double phase = 0.0;
    // A double phase keeps low notes from drifting over long renders; each call advances hz / RATE
    // cycles.
    float next(double hz) {
        float v = static_cast<float>(std::sin(TAU * phase));
        phase += hz / RATE;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

// Trapezoidal state-variable filter; the cutoff may change every sample.
struct Filter {
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;
    // The clamp keeps tan() away from its pole at half the sample rate, and keeps the filter off
    // zero and negative cutoffs.
    void tune(float hz, float resonance) { // resonance 0..0.95
        hz = std::clamp(hz, 20.0f, 0.45f * RATE);
        g = static_cast<float>(std::tan(PI * hz / RATE));
        // Resonance 0 gives a damping of 2 and resonance 0.95 gives 0.1, so higher resonance means
        // a sharper peak at the cutoff.
        k = 2.0f - 2.0f * resonance;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // The two integrator states ic1 and ic2 carry the filter between calls; callers read low, band
    // or high after each run().
    void run(float x) {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        low = v2;
        band = v1;
        // The high-pass output is the input minus the damped band and the low outputs.
        high = x - k * v1 - v2;
    }
};

// Exponential fall by e every `seconds`, one multiplication a sample.
struct Decay {
    // The first next() returns `start`; after seconds * RATE frames the value has fallen to start
    // / e.
    float value, factor;
    Decay(float seconds, float start = 1.0f)
        : value(start), factor(static_cast<float>(std::exp(-1.0 / (seconds * RATE)))) {}
    float next() {
        float v = value;
        value *= factor;
        return v;
    }
};

// Attack, decay to a sustain level, release after `hold` frames; times in seconds.
struct Envelope {
    float attack, decay, sustain, release;
    // Five release time constants leave about exp(-5), under 1%, of the level, so notes are
    // rendered that long past their hold.
    int64_t frames(int64_t hold) const { return hold + static_cast<int64_t>(release * 5.0f * RATE); }
};

// An envelope running through one note.
struct EnvelopeRun {
    // `step` drives a linear attack, `down` an exponential approach to the sustain level, and
    // `fall` the release.
    float level = 0.0f, step, sustain, down, fall;
    int64_t n = 0, hold;
    bool rising = true;
    EnvelopeRun(const Envelope &e, int64_t held)
        : step(1.0f / (e.attack * RATE)), sustain(e.sustain),
          down(static_cast<float>(std::exp(-1.0 / (e.decay * RATE)))),
          fall(static_cast<float>(std::exp(-1.0 / (e.release * RATE)))), hold(held) {}
    float next() {
        // Once `hold` frames have passed the envelope releases from whatever level it has reached,
        // even if that is partway up the attack.
        if (n++ >= hold) {
            level *= fall;
        } else if (rising) {
            // The attack climbs by a fixed step each frame until it clips at 1; after that, the
            // decay branch takes over.
            level += step;
            if (level >= 1.0f) {
                level = 1.0f;
                rising = false;
            }
        } else {
            // Each frame moves the level a fixed fraction of the way toward the sustain level; a
            // sustain of 0 fades the note out entirely while it is held.
            level = sustain + (level - sustain) * down;
        }
        return level;
    }
};

// Index into the buses of frame `f` of the piece; -1 when the span does not hold it.
int64_t span_index(int64_t f) {
    int64_t i = f - SpanFirst;
    // Frames past the end of the piece are rejected as well, even when the span would hold them.
    return i >= 0 && i < SpanFrames && f < FRAMES ? i : -1;
}

// True when a sound of `total` frames from frame `at` on does not reach into the span.
bool misses_span(int64_t at, int64_t total) {
    // The sound covers [at, at + total) and the span covers [SpanFirst, SpanFirst + SpanFrames);
    // the test is true when these two do not overlap.
    return at + total <= SpanFirst || at >= SpanFirst + SpanFrames;
}

// Frames outside the span are dropped here, so instruments render whole notes and only the part
// inside the span lands.
void add(Bus &bus, int64_t f, float left, float right) {
    int64_t i = span_index(f);
    if (i < 0) return;
    bus.left[static_cast<size_t>(i)] += left;
    bus.right[static_cast<size_t>(i)] += right;
}

// Equal-power pan: -1 left, 0 centre, 1 right.
void pan_gains(float pan, float *left, float *right) {
    // The pan maps to an angle from 0 to pi/2. Scaling by the square root of 2 gives 1 and 1 at
    // the centre, and √2 and 0 at pan -1.
    float a = static_cast<float>((pan + 1.0f) * 0.25 * PI);
    *left = std::cos(a) * 1.41421356f;
    *right = std::sin(a) * 1.41421356f;
}

// Sends one stereo sample to a bus and, scaled, to the reverb and echo.
void route(Bus &bus, int64_t f, float left, float right, float room, float echo) {
    // The reverb and echo sends are taken before any ducking; master() applies the ducking later.
    add(bus, f, left, right);
    if (room > 0.0f) add(Room, f, left * room, right * room);
    if (echo > 0.0f) add(Echo, f, left * echo, right * echo);
}

// A cent is 1/1200 of an octave, so 7 cents gives a frequency ratio of about 1.004.
float detune(float cents) {
    return std::pow(2.0f, cents / 1200.0f);
}

} // namespace

// This is a position in bars converted to frames, rounded to the nearest frame, with BAR * RATE
// frames to a bar.
int64_t frame_at(double bars) {
    return static_cast<int64_t>(std::llround(bars * BAR * RATE));
}

// Notes use MIDI numbering, where 69 is 440 Hz; for example, note 53 is 440 * 2^(-16/12), about
// 174.6 Hz.
double note_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// This must be called before clear_buses(), because clear_buses() sizes every bus from SpanFrames.
void set_span(int64_t first, int64_t count) {
    // Both clamps keep the span inside the piece: `first` lands in [0, FRAMES] and the count never
    // runs past FRAMES.
    SpanFirst = std::clamp<int64_t>(first, 0, FRAMES);
    SpanFrames = std::clamp<int64_t>(count, 0, FRAMES - SpanFirst);
}

void clear_buses() {
    const size_t frames = static_cast<size_t>(SpanFrames);
    for (Bus *bus : {&Drums, &Pumped, &Leads, &Room, &Echo}) {
        bus->left.assign(frames, 0.0f);
        bus->right.assign(frames, 0.0f);
    }
    // Duck and Level start at 1, which is unity gain, so a render with no kicks and no
    // level_from() calls passes through unchanged.
    Duck.assign(frames, 1.0f);
    Level.assign(frames, 1.0f);
    // Resetting both shared values here makes each render of a span repeatable.
    LevelSet = 1.0f;
    NoiseSeed = 1;
}

// Calls must come in time order: each one ramps from the previous call's gain and then overwrites
// everything up to the end of the span.
void level_from(double from, float gain) {
    // The ramp lasts one eighth of a bar.
    const int64_t start = frame_at(from), ramp = frame_at(from + 0.125) - start;
    // A call at frame 0 starts directly at its own gain rather than ramping up from 1.
    const float before = start > 0 ? LevelSet : gain; // the level reached by the previous call
    LevelSet = gain;
    // When the ramp starts before the span, the loop begins at SpanFirst, but u is still measured
    // from `start`, so the span opens partway along the ramp.
    for (int64_t n = std::max(start, SpanFirst); n < SpanFirst + SpanFrames; ++n) {
        int64_t i = n - SpanFirst;
        // For example, level_from(8, 0.5) after a gain of 1 runs from 1 to 0.5 across the eighth
        // of a bar starting at bar 8, then holds 0.5.
        float u = std::min(1.0f, static_cast<float>(n - start) / static_cast<float>(ramp));
        Level[static_cast<size_t>(i)] = before + (gain - before) * u;
    }
}

namespace {

// The drum sounds are the same at every hit, as on a drum machine: each is rendered once.
uint32_t SampleSeed = 1000;

// Renders one kick at full velocity into `out` (mono).
void render_kick(std::vector<float> &out) {
    Sine body;
    // SampleSeed starts at 1000 and is separate from NoiseSeed, so rendering the drum samples does
    // not shift the noise of the other voices.
    Noise noise(SampleSeed++);
    Filter click;
    click.tune(3000.0f, 0.2f);
    Sine knock; // a short tone on F, the key's root, gives the kick its pitch
    Decay sweep(0.030f), slide(0.2f), amp(0.26f), tick(0.004f), knock_amp(0.07f);
    const int64_t length = static_cast<int64_t>(0.42 * RATE);
    const int64_t attack = RATE / 1000;
    for (int64_t n = 0; n < length; ++n) {
        // The pitch starts at 216 Hz, drops quickly because of the 30 ms sweep, and slides to 46
        // Hz with the slower 200 ms term.
        double hz = 46.0 + 150.0 * sweep.next() + 20.0 * slide.next();
        // A one-millisecond linear fade-in keeps the start of the sine from clicking.
        float a = amp.next() * (n < attack ? static_cast<float>(n) / attack : 1.0f);
        // tanh() rounds off the loud start of the body, and the factor 1.6 pushes it further into
        // saturation.
        float v = std::tanh(1.6f * body.next(hz) * a);
        // Band-passed noise decaying in 4 ms adds the beater's click.
        click.run(noise.next());
        v += click.band * 0.5f * tick.next();
        v += 0.45f * knock.next(note_hz(53)) * knock_amp.next() *
             (n < attack ? static_cast<float>(n) / attack : 1.0f);
        // The kick is 0.42 seconds long and is stored scaled to 0.65.
        out.push_back(0.65f * v);
    }
}

void render_snare(std::vector<float> &out) {
    Sine body;
    Noise noise(SampleSeed++);
    Filter tone, air;
    // Noise through a 1.8 kHz band-pass and a 5 kHz high-pass gives the snare wires.
    tone.tune(1800.0f, 0.3f);
    air.tune(5000.0f, 0.1f);
    Decay drop(0.01f), ring(0.06f), rattle(0.11f);
    const int64_t length = static_cast<int64_t>(0.35 * RATE);
    const int64_t attack = static_cast<int64_t>(0.0008 * RATE);
    for (int64_t n = 0; n < length; ++n) {
        // The body falls from 225 Hz to 185 Hz within about 10 ms and rings for about 60 ms.
        float b = body.next(185.0 + 40.0 * drop.next()) * ring.next();
        float x = noise.next();
        tone.run(x);
        air.run(x);
        float s = (tone.band * 0.9f + air.high * 0.45f) * rattle.next();
        // The fade-in is 0.8 ms long; it keeps the noise from starting with a step.
        out.push_back((0.55f * b + s) * 0.6f * (n < attack ? static_cast<float>(n) / attack : 1.0f));
    }
}

void render_clap(std::vector<float> &out) {
    Noise noise(SampleSeed++);
    Filter band;
    band.tune(1900.0f, 0.55f);
    const int64_t length = static_cast<int64_t>(0.4 * RATE);
    // The three hands strike at 0, 11 and 22 ms.
    const int64_t hands[3] = {0, static_cast<int64_t>(0.011 * RATE), static_cast<int64_t>(0.022 * RATE)};
    const int64_t tail_from = hands[2];
    Decay hand(0.006f), tail(0.13f, 0.6f);
    for (int64_t n = 0; n < length; ++n) {
        // Resetting the decay's value restarts the short burst, and the 30 ms gate silences the
        // bursts after the third one.
        if (n == hands[1] || n == hands[2]) hand.value = 1.0f; // three hands, then the room
        float env = n < static_cast<int64_t>(0.03 * RATE) ? hand.next() : 0.0f;
        // From the third hand on, a slower tail that starts at 0.6 takes over wherever it is
        // louder than the bursts.
        if (n >= tail_from) env = std::max(env, tail.next());
        band.run(noise.next());
        out.push_back(band.band * 1.5f * env);
    }
}

void render_hat(std::vector<float> &out, bool open) {
    // Six detuned square partials give the metal; noise gives the air.
    static const float PARTIALS[6] = {317.0f, 441.0f, 533.0f, 587.0f, 798.0f, 1043.0f};
    // All six squares start at phase 0.
    Square metal[6];
    Noise noise(SampleSeed++);
    Filter high, mid, top;
    // The high-pass at 7.5 kHz followed by the low-pass at 12 kHz leaves a band of noise and metal
    // in between.
    high.tune(7500.0f, 0.2f);
    mid.tune(2150.0f, 0.5f);
    top.tune(12000.0f, 0.0f); // the noise above it only hisses
    // The sample lasts six time constants: 0.21 s for the closed hat and 0.96 s for the open one.
    const float decay = open ? 0.16f : 0.035f;
    Decay env(decay);
    const int64_t length = static_cast<int64_t>(decay * 6.0f * RATE);
    for (int64_t n = 0; n < length; ++n) {
        float m = 0.0f;
        // The partials are doubled, so the lowest square runs at 634 Hz.
        for (int i = 0; i < 6; ++i) m += metal[i].next(PARTIALS[i] * 2.0f / RATE);
        // The band-pass below takes only the metal, while the air band takes noise plus a
        // half-level share of the metal.
        float x = 0.5f * m / 6.0f + noise.next();
        high.run(x);
        top.run(high.high);
        mid.run(m / 6.0f);
        const float v = (top.low * 0.8f + mid.band * 1.3f) * env.next();
        out.push_back(0.5f * std::tanh(2.0f * v)); // rounds the noise's rare peaks, which only cost headroom
    }
}

void render_crash(std::vector<float> &left, std::vector<float> &right) {
    // Each side gets its own noise and a slightly different cutoff, so the two channels differ and
    // the crash sounds wide.
    Noise left_noise(SampleSeed++), right_noise(SampleSeed++);
    Filter left_high, right_high;
    left_high.tune(4500.0f, 0.1f);
    right_high.tune(4700.0f, 0.1f);
    Square metal[4];
    static const float PARTIALS[4] = {431.0f, 627.0f, 911.0f, 1279.0f};
    Decay env(0.7f, 0.32f);
    const int64_t length = static_cast<int64_t>(2.6 * RATE);
    for (int64_t n = 0; n < length; ++n) {
        float m = 0.0f;
        // The partials are tripled here and added at 0.15 into both noises.
        for (int i = 0; i < 4; ++i) m += metal[i].next(PARTIALS[i] * 3.0f / RATE);
        left_high.run(left_noise.next() + 0.15f * m);
        right_high.run(right_noise.next() + 0.15f * m);
        // The crash starts at 0.32 and decays over 0.7 s, after an 88-frame fade-in.
        float e = env.next() * (n < 88 ? static_cast<float>(n) / 88.0f : 1.0f);
        left.push_back(left_high.high * e);
        right.push_back(right_high.high * e);
    }
}

struct DrumSamples {
    std::vector<float> kick, snare, clap, closed_hat, open_hat, crash_left, crash_right;
    // The order of these calls fixes the seeds: the kick takes 1000, then snare, clap, closed hat
    // and open hat follow, and the crash takes the last two.
    DrumSamples() {
        render_kick(kick);
        render_snare(snare);
        render_clap(clap);
        render_hat(closed_hat, false);
        render_hat(open_hat, true);
        render_crash(crash_left, crash_right);
    }
};

const DrumSamples &drum_samples() {
    // The function-local static is built on the first drum call and reused for every later hit.
    static const DrumSamples samples;
    return samples;
}

void play(const std::vector<float> &left, const std::vector<float> &right, int64_t at, float gain_left,
          float gain_right, float room) {
    // Hits that end before the span or start after it are skipped; partly overlapping hits are
    // clipped by add().
    if (misses_span(at, static_cast<int64_t>(left.size()))) return;
    for (size_t n = 0; n < left.size(); ++n)
        route(Drums, at + static_cast<int64_t>(n), left[n] * gain_left, right[n] * gain_right, room, 0.0f);
}

} // namespace

void kick(int64_t at, float velocity) {
    const std::vector<float> &k = drum_samples().kick;
    play(k, k, at, velocity, velocity, 0.0f);
    // The kick ducks the pumped bus: fast dip, slow recovery.
    const int64_t recover = static_cast<int64_t>(0.36 * RATE);
    // The dip reaches full depth over 4 ms and, after 0.36 s, recovery ends.
    const int64_t dip_in = static_cast<int64_t>(0.004 * RATE);
    // At velocity 1 the dip starts at 0.72, so Duck reaches about 0.31 after 4 ms and is back near
    // 0.97 when the loop ends.
    Decay back(0.11f, 0.72f * velocity);
    for (int64_t n = 0; n < recover; ++n) {
        float dip = back.next() * (n < dip_in ? static_cast<float>(n) / dip_in : 1.0f);
        int64_t i = span_index(at + n);
        if (i < 0) continue;
        float &g = Duck[static_cast<size_t>(i)];
        // Taking the minimum means overlapping kicks keep whichever dip is deeper, rather than
        // adding their dips together.
        g = std::min(g, 1.0f - dip);
    }
}

void snare(int64_t at, float velocity) {
    const std::vector<float> &s = drum_samples().snare;
    // Only the snare, clap, open hat, crash, toms and the later effects send to the reverb; the
    // kick and closed hat stay dry.
    play(s, s, at, velocity, velocity, 0.22f);
}

void clap(int64_t at, float velocity) {
    const std::vector<float> &c = drum_samples().clap;
    // The unequal gains move the clap slightly to the right.
    play(c, c, at, 0.95f * velocity, 1.05f * velocity, 0.3f);
}

void hat(int64_t at, float velocity, bool open) {
    const std::vector<float> &h = open ? drum_samples().open_hat : drum_samples().closed_hat;
    // The 0.8 and 1.2 gains place the hats right of centre.
    play(h, h, at, 0.8f * velocity, 1.2f * velocity, open ? 0.1f : 0.0f);
}

void crash(int64_t at, float velocity) {
    play(drum_samples().crash_left, drum_samples().crash_right, at, velocity, velocity, 0.25f);
}

void tom(int64_t at, float velocity, double note) {
    Sine body;
    // The pitch starts at 1.6 times the note and bends down with a 40 ms time constant; the level
    // starts at 0.55 * velocity.
    Decay bend(0.04f), env(0.18f, 0.55f * velocity);
    const int64_t length = static_cast<int64_t>(0.5 * RATE);
    if (misses_span(at, length)) return;
    const double base = note_hz(note);
    for (int64_t n = 0; n < length; ++n) {
        // A 44-frame fade-in avoids a click at the onset.
        float v = body.next(base * (1.0 + 0.6 * bend.next())) * env.next() * (n < 44 ? n / 44.0f : 1.0f);
        route(Drums, at + n, v, v, 0.25f, 0.0f);
    }
}

void bass(int64_t at, int64_t length, double note, float velocity, float brightness) {
    EnvelopeRun amp({0.003f, 0.25f, 0.75f, 0.03f}, length);
    // This repeats the envelope's numbers so that `total` includes the release tail; the two
    // copies must change together.
    const int64_t total = Envelope{0.003f, 0.25f, 0.75f, 0.03f}.frames(length);
    if (misses_span(at, total)) return;
    Saw saw;
    Square square;
    Sine sub;
    Filter filter;
    Decay pluck(0.09f);
    const float hz = static_cast<float>(note_hz(note));
    const float dt = hz / RATE;
    for (int64_t n = 0; n < total; ++n) {
        float p = pluck.next();
        // The filter is retuned every 16 frames, so it calls tan() far less often.
        if ((n & 15) == 0)
            filter.tune(std::min(hz * (1.5f + brightness * (2.0f + 10.0f * p)), 5000.0f), 0.35f);
        filter.run(0.6f * saw.next(dt) + 0.4f * square.next(dt, 0.4f));
        // The bass is mono and goes only to the Pumped bus, with no reverb or echo send.
        float v = (filter.low - 0.4f * sub.next(hz)) * amp.next() * velocity *
                  1.8f; // the sub in phase with the saw
        add(Pumped, at + n, v, v);
    }
}

void pad(int64_t at, int64_t length, const double *notes, int count, float velocity, float brightness) {
    const Envelope shape{0.35f, 1.0f, 1.0f, 0.3f};
    const int64_t total = shape.frames(length);
    if (misses_span(at, total)) return;
    static const float CENTS[3] = {-9.0f, 0.0f, 8.0f};
    static const float PANS[3] = {-0.7f, 0.0f, 0.7f};
    float gl[3], gr[3];
    for (int s = 0; s < 3; ++s) pan_gains(PANS[s], &gl[s], &gr[s]);
    constexpr int MAX_NOTES = 4;
    // Notes past the fourth are ignored, because the oscillator arrays have room for four.
    count = std::min(count, MAX_NOTES);
    Saw saws[MAX_NOTES][3];
    float dt[MAX_NOTES][3];
    for (int i = 0; i < count; ++i)
        for (int s = 0; s < 3; ++s) {
            // The starting phases are staggered by note and by voice, so the twelve saws do not
            // all begin aligned.
            saws[i][s] = Saw(std::fmod(0.13f * i + 0.37f * s, 1.0f));
            // Each note gets three voices detuned by -9, 0 and +8 cents and panned -0.7, 0 and
            // 0.7.
            dt[i][s] = static_cast<float>(note_hz(notes[i])) * detune(CENTS[s]) / RATE;
        }
    Filter left_filter, right_filter; // one cutoff for the whole chord
    EnvelopeRun amp(shape, length);
    Decay closed(0.8f);
    // The low level leaves headroom for up to twelve saws summing.
    const float level = velocity * 0.14f;
    for (int64_t n = 0; n < total; ++n) {
        float swell = 1.0f - closed.next();
        if ((n & 31) == 0) {
            // `swell` rises from 0 toward 1 with a 0.8 s time constant. At brightness 1 the cutoff
            // opens from 1000 Hz toward 3200 Hz.
            float cutoff = 400.0f + brightness * (600.0f + 2200.0f * swell);
            left_filter.tune(cutoff, 0.2f);
            // The right channel's cutoff is 3% higher, which widens the chord.
            right_filter.tune(cutoff * 1.03f, 0.2f);
        }
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < count; ++i)
            for (int s = 0; s < 3; ++s) {
                float v = saws[i][s].next(dt[i][s]);
                l += v * gl[s];
                r += v * gr[s];
            }
        left_filter.run(l);
        right_filter.run(r);
        float e = amp.next() * level;
        route(Pumped, at + n, left_filter.low * e, right_filter.low * e, 0.35f, 0.0f);
    }
}

void stab(int64_t at, int64_t length, const double *notes, int count, float velocity) {
    const Envelope shape{0.002f, 0.16f, 0.35f, 0.09f};
    const int64_t total = shape.frames(length);
    if (misses_span(at, total)) return;
    // Five voices per note spread from -14 to +13 cents across the stereo field.
    static const float CENTS[5] = {-14.0f, -6.0f, 0.0f, 7.0f, 13.0f};
    static const float PANS[5] = {-0.9f, -0.4f, 0.0f, 0.4f, 0.9f};
    float gl[5], gr[5];
    for (int s = 0; s < 5; ++s) pan_gains(PANS[s], &gl[s], &gr[s]);
    constexpr int MAX_NOTES = 4;
    count = std::min(count, MAX_NOTES);
    Saw saws[MAX_NOTES][5];
    float dt[MAX_NOTES][5];
    for (int i = 0; i < count; ++i)
        for (int s = 0; s < 5; ++s) {
            // The starting phases are staggered by voice and by note.
            saws[i][s] = Saw(std::fmod(0.1f + 0.2f * s + 0.05f * i, 1.0f));
            dt[i][s] = static_cast<float>(note_hz(notes[i])) * detune(CENTS[s]) / RATE;
        }
    Filter left_filter, right_filter;
    EnvelopeRun amp(shape, length);
    Decay close(0.12f);
    // Notes past the fourth are dropped, as in pad().
    const float level = velocity * 0.15f;
    for (int64_t n = 0; n < total; ++n) {
        float c = close.next();
        if ((n & 15) == 0) {
            // The cutoff closes from 5900 Hz to 700 Hz with a 0.12 s time constant.
            left_filter.tune(700.0f + 5200.0f * c, 0.3f);
            right_filter.tune(700.0f + 5200.0f * c, 0.3f);
        }
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < count; ++i)
            for (int s = 0; s < 5; ++s) {
                float v = saws[i][s].next(dt[i][s]);
                l += v * gl[s];
                r += v * gr[s];
            }
        left_filter.run(l);
        right_filter.run(r);
        float e = amp.next() * level;
        route(Pumped, at + n, left_filter.low * e, right_filter.low * e, 0.25f, 0.12f);
    }
}

void pluck(int64_t at, double note, float velocity, float pan) {
    const Envelope shape{0.001f, 0.22f, 0.0f, 0.05f};
    // A pluck always holds for 0.35 s, whatever its length in the score.
    const int64_t hold = static_cast<int64_t>(0.35 * RATE);
    // With a sustain of 0 the note has died away well before the hold ends.
    const int64_t total = shape.frames(hold);
    if (misses_span(at, total)) return;
    EnvelopeRun amp(shape, hold);
    const float hz = static_cast<float>(note_hz(note));
    Saw saw;
    Square square;
    Filter filter;
    Decay close(0.05f);
    float gl, gr;
    pan_gains(pan, &gl, &gr);
    for (int64_t n = 0; n < total; ++n) {
        float c = close.next();
        // The cutoff starts about 5 kHz above the note and closes toward 1.2 times the note.
        if ((n & 15) == 0) filter.tune(hz * 1.2f + 5000.0f * c, 0.45f);
        // The square runs 0.3% sharp of the saw, with a pulse width of 0.3.
        filter.run(0.5f * saw.next(hz / RATE) + 0.5f * square.next(hz * 1.003f / RATE, 0.3f));
        float v = filter.low * amp.next() * velocity * 0.3f;
        route(Pumped, at + n, v * gl, v * gr, 0.2f, 0.28f);
    }
}

void lead(int64_t at, int64_t length, double note, float velocity, float brightness) {
    const Envelope shape{0.006f, 0.4f, 0.8f, 0.09f};
    const int64_t total = shape.frames(length);
    if (misses_span(at, total)) return;
    EnvelopeRun amp(shape, length);
    const float hz = static_cast<float>(note_hz(note));
    // These are frequency ratios already divided by RATE, so f * low is a phase increment per
    // frame.
    const float low = detune(-7.0f) / RATE, high = detune(7.0f) / RATE;
    // Vibrato is silent for 0.18 s, then fades in to full depth over the next 0.3 s.
    const int64_t vibrato_from = static_cast<int64_t>(0.18 * RATE),
                  vibrato_in = static_cast<int64_t>(0.3 * RATE);
    Saw a(0.0f), b(0.37f);
    Square c;
    Sine vibrato;
    Filter filter;
    Decay open(0.15f);
    for (int64_t n = 0; n < total; ++n) {
        // At full depth, vibrato moves the pitch by ±0.45% at 5.6 Hz.
        float depth =
            n < vibrato_from ? 0.0f : std::min(1.0f, static_cast<float>(n - vibrato_from) / vibrato_in);
        // The filter below follows `f`, so it moves with the vibrato.
        float f = hz * (1.0f + 0.0045f * depth * vibrato.next(5.6));
        float o = open.next();
        if ((n & 15) == 0) filter.tune(f * (2.0f + brightness * (3.0f + 4.0f * o)), 0.25f);
        // The two saws sit ±7 cents apart; the square plays an octave below.
        float x = 0.45f * a.next(f * low) + 0.45f * b.next(f * high) + 0.3f * c.next(f * 0.5f / RATE, 0.5f);
        filter.run(x);
        float v = filter.low * amp.next() * velocity * 0.3f;
        route(Leads, at + n, v * 0.95f, v * 1.05f, 0.22f, 0.3f);
    }
}

void bell(int64_t at, double note, float velocity, float pan) {
    // Two-operator frequency modulation with an inharmonic ratio: a glassy bell.
    const double hz = note_hz(note);
    // A bell lasts 1.6 s whatever the velocity.
    const int64_t total = static_cast<int64_t>(1.6 * RATE);
    if (misses_span(at, total)) return;
    Sine carrier, modulator;
    // The modulation index starts at 2.2 and fades within about a quarter second, so the bell
    // starts bright and mellows.
    Decay index(0.25f, 2.2f), env(0.45f, velocity * 0.16f);
    float gl, gr;
    pan_gains(pan, &gl, &gr);
    for (int64_t n = 0; n < total; ++n) {
        // A modulator at 3.5 times the note is not a whole-number ratio, which is what makes the
        // partials inharmonic.
        float m = modulator.next(hz * 3.5);
        // The modulator shifts the carrier's frequency by up to 0.44 times the note at the start.
        float v =
            carrier.next(hz * (1.0 + index.next() * m * 0.2)) * env.next() * (n < 88 ? n / 88.0f : 1.0f);
        route(Leads, at + n, v * gl, v * gr, 0.35f, 0.25f);
    }
}

void body(int64_t at, int64_t length, const double *notes, int count, float velocity) {
    // Each call runs `ramp` frames past `length`, fading out while the next call, starting at
    // `length`, fades in.
    const int64_t ramp = static_cast<int64_t>(0.012 * RATE); // crossfades into the next bar's chord
    // This is the length of a quarter of a bar, in frames.
    const double beat = BAR / 4.0 * RATE;
    constexpr int MAX_NOTES = 4;
    count = std::min(count, MAX_NOTES);
    double hz[MAX_NOTES];
    for (int i = 0; i < count; ++i) hz[i] = note_hz(notes[i]);
    for (int64_t n = 0; n < length + ramp; ++n) {
        // Frames are checked one at a time, so a chord crossing the span's edge keeps its part
        // inside.
        const int64_t f = at + n;
        if (span_index(f) < 0) continue;
        // Every beat starts a fresh swell above a steady floor, in time with the bar lines.
        const double in_beat = std::fmod(static_cast<double>(f), beat);
        // `in_beat` is measured from frame 0 of the piece, not from `at`, so the swells stay on
        // the beat grid whichever bar a chord starts in.
        const float accent = static_cast<float>(std::exp(-in_beat / (0.13 * RATE)));
        // The frame's gain is a linear fade-in over the first `ramp` frames, a linear fade-out
        // over the `ramp` frames past `length`, and 1 in between.
        const float fade = n < ramp ? static_cast<float>(n) / ramp
                                    : (n >= length ? static_cast<float>(length + ramp - n) / ramp : 1.0f);
        float v = 0.0f;
        for (int i = 0; i < count; ++i) {
            // The phase comes from the absolute frame, so the same note in consecutive calls
            // continues without a phase jump across the crossfade.
            const double phase = std::fmod(hz[i] * static_cast<double>(f) / RATE, 1.0);
            v += static_cast<float>(std::sin(TAU * phase) + 0.12 * std::sin(2.0 * TAU * phase));
        }
        // The level falls from 1 at each beat toward a floor of 0.62.
        const float e = (0.62f + 0.38f * accent) * fade * velocity;
        // The body goes to the Drums bus, so it is never ducked and has no reverb or echo send.
        add(Drums, f, v * e, v * e);
    }
}

void riser(int64_t at, int64_t length, float velocity) {
    // The seed is taken before the span check, so a riser outside the span still advances
    // NoiseSeed and later voices get the same noise in every span.
    Noise noise(NoiseSeed++);
    if (misses_span(at, length)) return;
    Filter band;
    Saw saw;
    for (int64_t n = 0; n < length; ++n) {
        float u = static_cast<float>(n) / static_cast<float>(length);
        // The band centre sweeps exponentially from 300 Hz to 8400 Hz.
        if ((n & 15) == 0) band.tune(300.0f * std::pow(28.0f, u), 0.6f);
        // Under the noise, a saw climbs three octaves, from 110 Hz to 880 Hz.
        band.run(noise.next() + 0.3f * saw.next((110.0f * std::pow(8.0f, u)) / RATE));
        // The level grows as the square of the position, so most of the rise comes near the end.
        float v = band.band * u * u * velocity * 0.35f;
        // The sound drifts from left-heavy (gains 1 and 0.7) to right-heavy (0.7 and 1).
        route(Leads, at + n, v * (1.0f - 0.3f * u), v * (0.7f + 0.3f * u), 0.4f, 0.0f);
    }
}

void impact(int64_t at, float velocity) {
    Sine body;
    // As in riser(), the seed is taken before the span check.
    Noise noise(NoiseSeed++);
    const int64_t length = static_cast<int64_t>(2.2 * RATE);
    if (misses_span(at, length)) return;
    Filter low;
    low.tune(900.0f, 0.1f);
    Decay drop(0.08f), ring(0.6f), rumble(0.25f);
    for (int64_t n = 0; n < length; ++n) {
        low.run(noise.next());
        // The body falls from 84 Hz toward 34 Hz and rings for about 0.6 s.
        float v = body.next(34.0 + 50.0 * drop.next()) * ring.next();
        // Under the body, noise low-passed at 900 Hz adds a rumble that fades over a quarter
        // second.
        v += low.low * 0.5f * rumble.next();
        v *= velocity * 0.5f * (n < 88 ? n / 88.0f : 1.0f);
        route(Drums, at + n, v, v, 0.4f, 0.0f);
    }
}

namespace {

// Schroeder reverb in the Freeverb layout: eight damped combs in parallel, four allpasses in series.
struct Comb {
    std::vector<float> line;
    size_t at = 0;
    float store = 0.0f;
    explicit Comb(size_t length) : line(length, 0.0f) {}
    // The returned value is the sample delayed by the line's length.
    float run(float x, float feedback, float damp) {
        float y = line[at];
        // `store` is a one-pole low-pass inside the feedback loop, so each pass around the comb
        // loses more treble.
        store = y * (1.0f - damp) + store * damp;
        // The feedback is applied to the filtered value, not the raw delayed one.
        line[at] = x + store * feedback;
        if (++at == line.size()) at = 0;
        return y;
    }
};

struct Allpass {
    std::vector<float> line;
    size_t at = 0;
    explicit Allpass(size_t length) : line(length, 0.0f) {}
    // With coefficient 0.5 the allpass blurs the phase of the comb output but leaves its overall
    // tone about the same.
    float run(float x) {
        float b = line[at];
        line[at] = x + b * 0.5f;
        if (++at == line.size()) at = 0;
        // The output is the delayed value minus the input.
        return b - x;
    }
};

void reverb(const Bus &in, Bus &out) {
    // These are delay lengths in frames.
    static const size_t COMBS[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const size_t ALLPASSES[4] = {556, 441, 341, 225};
    // The right channel's lines are 23 frames longer, so the two channels decorrelate and the tail
    // sounds wide.
    const size_t spread = 23;
    std::vector<Comb> left, right;
    std::vector<Allpass> left_pass, right_pass;
    for (size_t c : COMBS) {
        left.emplace_back(c);
        right.emplace_back(c + spread);
    }
    for (size_t a : ALLPASSES) {
        left_pass.emplace_back(a);
        right_pass.emplace_back(a + spread);
    }
    Filter tone;
    // The reverb is fed a mono sum of the Room bus, high-passed at 180 Hz.
    tone.tune(180.0f, 0.0f); // keeps the low end out of the tail
    for (int64_t n = 0; n < SpanFrames; ++n) {
        size_t i = static_cast<size_t>(n);
        tone.run((in.left[i] + in.right[i]) * 0.5f);
        // The small input gain leaves headroom for eight combs with feedback 0.86.
        float x = tone.high * 0.03f;
        float l = 0.0f, r = 0.0f;
        for (size_t c = 0; c < 8; ++c) {
            l += left[c].run(x, 0.86f, 0.3f);
            r += right[c].run(x, 0.86f, 0.3f);
        }
        for (size_t a = 0; a < 4; ++a) {
            l = left_pass[a].run(l);
            r = right_pass[a].run(r);
        }
        // The tail is added into `out` rather than replacing it. It starts from silence at the
        // span's first frame, so sound sent before the span leaves no tail.
        out.left[i] += l;
        out.right[i] += r;
    }
}

// Ping-pong echo three sixteenths long, darker on every repeat.
void echo(const Bus &in, Bus &out) {
    // STEP * RATE frames make one sixteenth.
    const size_t delay = static_cast<size_t>(std::llround(3.0 * STEP * RATE));
    std::vector<float> left(delay, 0.0f), right(delay, 0.0f);
    size_t at = 0;
    Filter left_tone, right_tone;
    left_tone.tune(2800.0f, 0.0f);
    right_tone.tune(2800.0f, 0.0f);
    for (int64_t n = 0; n < SpanFrames; ++n) {
        size_t i = static_cast<size_t>(n);
        // `l` and `r` are the values written to each line one delay ago.
        float l = left[at], r = right[at];
        // The mono input enters only the left line, and the right line's output feeds back into
        // it. Each repeat therefore switches sides: left after one delay, right after two, at 0.42
        // each time.
        left_tone.run(in.left[i] + in.right[i] + r * 0.42f); // crossed feedback: ping-pong
        // The 2.8 kHz low-pass sits in the feedback path, so every repeat loses more treble.
        right_tone.run(l * 0.42f);
        left[at] = left_tone.low;
        right[at] = right_tone.low;
        if (++at == delay) at = 0;
        // Only the delayed signal is output, at 0.45; the dry input never reaches `out` from here.
        out.left[i] += l * 0.45f;
        out.right[i] += r * 0.45f;
    }
}

} // namespace

// ---- The limiter --------------------------------------------------------------------------------

namespace {

// Frames per true-peak reading: short against the look-ahead, long enough to keep the meter calls few.
constexpr int64_t PEAK_BLOCK = 16;

// Gain each frame needs so that its neighbourhood's true peak stays under `ceiling`: BS.1770's
// four-times oversampling meter, read block by block. The meter's interpolator lags its input by a few
// frames, so a block's reading also binds the block before it.
std::vector<float> needed_gain(const float *samples, int64_t frames, float ceiling) {
    // Gains start at 1 and only ever go down.
    std::vector<float> need(static_cast<size_t>(frames), 1.0f);
    // One meter runs through the whole signal, so its interpolator state carries from block to
    // block.
    ebur128_state *meter = ebur128_init(2, RATE, EBUR128_MODE_TRUE_PEAK);
    if (!meter) std::abort(); // out of memory: no master without its meter
    // For example, with readings of 1, 0.5 and 1 in blocks A, B and C, every frame of all three
    // blocks ends up at 0.5.
    float earlier = 1.0f;     // the previous block's gain
    // The last block may be shorter than PEAK_BLOCK frames.
    for (int64_t from = 0; from < frames; from += PEAK_BLOCK) {
        const int64_t n = std::min(PEAK_BLOCK, frames - from);
        // The samples are interleaved stereo, so frame `from` begins at index 2 * from.
        ebur128_add_frames_float(meter, samples + 2 * from, static_cast<size_t>(n));
        double left = 0.0, right = 0.0;
        // Each reading covers only the frames added since the previous reading.
        ebur128_prev_true_peak(meter, 0, &left);
        ebur128_prev_true_peak(meter, 1, &right);
        const double peak = std::max(left, right);
        // A block under the ceiling asks for no reduction. Over it, the gain scales the peak
        // exactly to the ceiling; for example, a peak of 1.2 under a ceiling of 0.9 gives 0.75.
        const float gain = peak > ceiling ? static_cast<float>(ceiling / peak) : 1.0f;
        // The loop reaches back one block, except for the first block.
        const int64_t bound = std::max<int64_t>(0, from - PEAK_BLOCK);
        for (int64_t f = bound; f < from + n; ++f) {
            float &g = need[static_cast<size_t>(f)];
            // The previous block takes this block's gain; this block takes the lower of its own
            // gain and the previous block's.
            g = std::min(g, f < from ? gain : std::min(gain, earlier));
        }
        earlier = gain;
    }
    ebur128_destroy(&meter);
    return need;
}

// Smallest value of `v` within `reach` frames either side of each frame (a monotonic queue).
std::vector<float> nearby_minimum(const std::vector<float> &v, int64_t reach) {
    // The result keeps the input's length, and the window is clipped at both ends.
    const int64_t frames = static_cast<int64_t>(v.size());
    std::vector<float> out(v.size());
    // The loop below takes the front's value as the window minimum, so the queue must keep that
    // ordering.
    std::deque<int64_t> queue; // indices whose values rise from front to back
    int64_t next = 0;
    // Each index is pushed and popped at most once, so the whole pass runs in linear time.
    for (int64_t n = 0; n < frames; ++n) {
        // Before frame n is answered, every index up to n + reach has been pushed. Index n is
        // among them, so the queue is never empty.
        for (; next < frames && next <= n + reach; ++next) {
            while (!queue.empty() && v[static_cast<size_t>(queue.back())] >= v[static_cast<size_t>(next)])
                queue.pop_back();
            queue.push_back(next);
        }
        while (queue.front() < n - reach) queue.pop_front();
        // For example, v = {1, 0.5, 1, 1} with reach 1 gives {0.5, 0.5, 0.5, 1}.
        out[static_cast<size_t>(n)] = v[static_cast<size_t>(queue.front())];
    }
    return out;
}

} // namespace

// Samples are interleaved stereo. Both channels get the same gain, so the stereo image is kept.
void limit_true_peaks(float *samples, int64_t frames, float ceiling) {
    // An empty signal has nothing to limit, and the meter is never created.
    if (frames <= 0) return;
    // The look-ahead is set in seconds; this converts it to frames.
    const int64_t reach = static_cast<int64_t>(LIMIT_LOOKAHEAD * RATE);
    // Every frame within `reach` of a peak takes at most the peak's gain; the release then lets the gain
    // rise again slowly, and the average over the same reach turns the steps into ramps. The average
    // around a peak covers only frames held at or below its gain, so the peak still gets it.
    std::vector<float> gain = nearby_minimum(needed_gain(samples, frames, ceiling), reach);
    // This is the fraction of the remaining distance a rising gain may cover each frame, set by a
    // one-pole time constant of LIMIT_RELEASE seconds.
    const float release = static_cast<float>(1.0 - std::exp(-1.0 / (LIMIT_RELEASE * RATE)));
    // Falls pass straight through, because nearby_minimum() already spread them ahead of each
    // peak; only rises are slowed.
    for (size_t n = 1; n < gain.size(); ++n)
        if (gain[n] > gain[n - 1]) gain[n] = gain[n - 1] + (gain[n] - gain[n - 1]) * release;
    // The sum starts with frames 0 to reach - 1, and the loop adds frame n + reach before it is
    // used.
    double sum = 0.0; // of gain over [n - reach, n + reach], clipped to the frames there are
    // With the first addition in the loop, frame 0's window is [0, reach].
    for (int64_t f = 0; f < std::min(reach, frames); ++f) sum += gain[static_cast<size_t>(f)];
    for (int64_t n = 0; n < frames; ++n) {
        if (n + reach < frames) sum += gain[static_cast<size_t>(n + reach)];
        if (n - reach - 1 >= 0) sum -= gain[static_cast<size_t>(n - reach - 1)];
        // The window is counted the same way the sum is clipped; for example, with 10 frames and
        // reach 3, frame 0 averages 4 gains.
        const int64_t count = std::min(frames - 1, n + reach) - std::max<int64_t>(0, n - reach) + 1;
        const auto g = static_cast<float>(sum / static_cast<double>(count));
        // Gain only scales the signal down, so the output can never be louder than the input at
        // any frame.
        samples[2 * n] *= g;
        samples[2 * n + 1] *= g;
    }
}

// `out` receives SpanFrames interleaved stereo frames. The buses must already be filled, and Duck
// and Level must be set for the same span.
void master(std::vector<float> *out, int64_t fade_from) {
    Bus wet;
    wet.left.assign(static_cast<size_t>(SpanFrames), 0.0f);
    wet.right.assign(static_cast<size_t>(SpanFrames), 0.0f);
    // Both effects add into the same wet bus; the wet signal is neither ducked nor sent anywhere
    // else.
    reverb(Room, wet);
    echo(Echo, wet);
    out->assign(static_cast<size_t>(SpanFrames) * 2, 0.0f);
    Filter left_dc, right_dc; // second-order high-pass at 20 Hz: no offset, no sub-sonic drift
    left_dc.tune(20.0f, 0.29f);
    right_dc.tune(20.0f, 0.29f);
    for (int64_t n = 0; n < SpanFrames; ++n) {
        size_t i = static_cast<size_t>(n);
        float duck = Duck[i];
        // Leads dip a quarter as deep as the pumped bus; for example, a Duck of 0.3 leaves them at
        // 0.825.
        float lead_duck = 0.75f + 0.25f * duck;
        // Level scales every bus, wet returns included, after ducking.
        float l =
            (Drums.left[i] + Pumped.left[i] * duck + Leads.left[i] * lead_duck + wet.left[i]) * Level[i];
        float r =
            (Drums.right[i] + Pumped.right[i] * duck + Leads.right[i] * lead_duck + wet.right[i]) * Level[i];
        const int64_t f = SpanFirst + n;
        // The fade is quadratic in the time left: halfway through, the gain is 0.25, and it
        // reaches 0 at the end of the piece.
        if (f >= fade_from) {
            // Only frames at or past `fade_from`, and before FRAMES, reach this division.
            float u = static_cast<float>(f - fade_from) / static_cast<float>(FRAMES - fade_from);
            float g = 1.0f - u;
            l *= g * g;
            r *= g * g;
        }
        left_dc.run(l);
        right_dc.run(r);
        (*out)[2 * i] = left_dc.high * MIX_GAIN;
        (*out)[2 * i + 1] = right_dc.high * MIX_GAIN;
    }
    // The ceiling is given in dB and converted to a linear gain; for example, -1 dB becomes about
    // 0.891.
    limit_true_peaks(out->data(), SpanFrames, std::pow(10.0f, LIMIT_CEILING_DB / 20.0f));
}

} // namespace hovetra::soundtrack
