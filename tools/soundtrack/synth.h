// The soundtrack's synthesizer: instruments that render straight into the mix buses, and the master.
#pragma once
#include <cstdint>
#include <vector>

namespace hovetra::soundtrack {

constexpr int RATE = 44100;
constexpr double BAR = 1.6546;      // seconds: 145 beats per minute, four beats a bar
constexpr double LENGTH = 212.6;    // seconds of music
constexpr int64_t FRAMES = 9375660; // LENGTH x RATE
constexpr double STEP = BAR / 16.0; // one sixteenth note

// Frame at which a position given in bars (0 = the first downbeat) starts.
int64_t frame_at(double bars);
// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double note_hz(double note);

// Stereo buses the instruments add into; the master mixes them.
struct Bus {
    std::vector<float> left, right;
};
extern Bus Drums;                // kick, snare, hats: never ducked
extern Bus Pumped;               // bass, chords, arpeggios: ducked by every kick
extern Bus Leads;                // melodies and effects: lightly ducked
extern Bus Room;                 // send to the reverb
extern Bus Echo;                 // send to the dotted-eighth echo
extern std::vector<float> Duck;  // gain applied to Pumped, 1 = untouched
extern std::vector<float> Level; // gain of the whole mix over time: sections louder or softer

// Sets the whole mix's gain from bar `from` on, reached over half a beat.
void level_from(double from, float gain);

void clear_buses();

// Drums. `velocity` is 0..1; all start at frame `at`.
void kick(int64_t at, float velocity);
void snare(int64_t at, float velocity);
void clap(int64_t at, float velocity);
void hat(int64_t at, float velocity, bool open);
void crash(int64_t at, float velocity);
void tom(int64_t at, float velocity, double note);

// Pitched parts. Notes are MIDI numbers; lengths in frames.
void bass(int64_t at, int64_t length, double note, float velocity, float brightness);
void pad(int64_t at, int64_t length, const double *notes, int count, float velocity, float brightness);
void stab(int64_t at, int64_t length, const double *notes, int count, float velocity);
void pluck(int64_t at, double note, float velocity, float pan);
void lead(int64_t at, int64_t length, double note, float velocity, float brightness);
void bell(int64_t at, double note, float velocity, float pan);
// A round low chord of near-pure tones that swells on every beat; its phase follows the frame number, so
// bar after bar of the same note joins without a seam.
void body(int64_t at, int64_t length, const double *notes, int count, float velocity);

// Effects.
void riser(int64_t at, int64_t length, float velocity);
void impact(int64_t at, float velocity);

// Runs the reverb and echo, sums the buses, shapes the peaks and writes `FRAMES` interleaved stereo
// frames scaled to peak just under full scale. `fade_from` starts the closing fade.
void master(std::vector<float> *out, int64_t fade_from);

} // namespace hovetra::soundtrack
