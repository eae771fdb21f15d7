// The piece: F minor at 145 beats per minute, 128.5 bars. Sections change on the bar lines where the
// demo's scenes change, so each new picture arrives with new music.
#include "tools/soundtrack/score.h"
#include "tools/soundtrack/synth.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace hovetra::soundtrack {
namespace {

// ---- Harmony -------------------------------------------------------------------------------------

enum Chord { FM, DB, AB, EB, BBM, C };

struct Shape {
    double root;     // bass note, F2 region
    double tones[4]; // voicing around middle C
};

const Shape SHAPES[] = {
    {41, {60, 65, 68, 72}}, // F minor: C4 F4 Ab4 C5
    {37, {61, 65, 68, 73}}, // D flat: Db4 F4 Ab4 Db5
    {44, {60, 63, 68, 72}}, // A flat: C4 Eb4 Ab4 C5
    {39, {58, 63, 67, 70}}, // E flat: Bb3 Eb4 G4 Bb4
    {46, {61, 65, 70, 73}}, // B flat minor: Db4 F4 Bb4 Db5
    {36, {60, 64, 67, 72}}, // C: C4 E4 G4 C5, the way back home
};

using Progression = Chord[4];
const Progression HOME = {FM, DB, AB, EB};
const Progression RISE = {DB, EB, FM, FM};
const Progression BRIDGE = {BBM, DB, EB, C};
const Progression DESCENT = {FM, EB, DB, C};

const Shape &shape(const Progression &p, int bar) {
    return SHAPES[p[bar % 4]];
}

// ---- Rhythm --------------------------------------------------------------------------------------

int64_t step_frame(double bar, int step) {
    return frame_at(bar + step / 16.0);
}

// Accent of a pattern character: X strong, x normal, o ghost, anything else silent.
float accent(char c) {
    switch (c) {
    case 'X':
        return 1.0f;
    case 'x':
        return 0.78f;
    case 'o':
        return 0.45f;
    default:
        return 0.0f;
    }
}

struct Kit {
    const char *kick, *snare, *clap, *hat, *open;
    float level;
};

const Kit FOUR = {"X---x---X---x---", "----------------", "----X-------X---",
                  "o-x-o-x-o-x-o-xo", "--x---x---x---x-", 1.0f};
const Kit DRIVE = {"X---x---X---x---", "----------------", "----X-------X---",
                   "xoxoxoxoxoxoxoxo", "--x---x---x---x-", 1.0f};
const Kit HALF = {"X-------x-x-----", "--------X-------", "----------------",
                  "x-o-x-o-x-o-x-oo", "----------------", 0.95f};
const Kit LIGHT = {"----------------", "----------------", "----x-------x---",
                   "o-x-o-x-o-x-o-x-", "----------------", 0.8f};
const Kit TICK = {"----------------", "----------------", "----------------",
                  "--x---x---x---x-", "----------------", 0.7f};
const Kit PULSE = {"X---x---X---x---", "----------------", "----------------",
                   "--x---x---x---x-", "----------------", 0.9f};

void drums(double bar0, int bars, const Kit &kit) {
    for (int b = 0; b < bars; ++b)
        for (int s = 0; s < 16; ++s) {
            double bar = bar0 + b;
            int64_t at = step_frame(bar, s);
            if (float a = accent(kit.kick[s])) kick(at, a * kit.level);
            if (float a = accent(kit.snare[s])) snare(at, a * kit.level);
            if (float a = accent(kit.clap[s])) clap(at, a * kit.level);
            if (float a = accent(kit.hat[s])) hat(at, a * kit.level, false);
            if (float a = accent(kit.open[s])) hat(at, a * kit.level * 0.8f, true);
        }
}

// A snare roll over `bars` bars: eighths, then sixteenths, always louder.
void roll(double bar0, double bars, float from, float to) {
    int steps = static_cast<int>(bars * 16.0 + 0.5);
    for (int s = 0; s < steps; ++s) {
        float u = static_cast<float>(s) / static_cast<float>(steps);
        if (u < 0.5f && (s & 1)) continue;
        snare(frame_at(bar0 + s / 16.0), from + (to - from) * u);
    }
}

// ---- Parts ---------------------------------------------------------------------------------------

// Bass line from a 16-step pattern per bar: r root, o octave, f fifth, l octave below, '.' holds, '-' rests.
void bassline(double bar0, int bars, const Progression &p, const char *pattern, float velocity,
              float brightness) {
    for (int b = 0; b < bars; ++b) {
        const Shape &c = shape(p, b);
        for (int s = 0; s < 16; ++s) {
            char ch = pattern[s];
            double note = c.root;
            if (ch == 'o')
                note += 12;
            else if (ch == 'f')
                note += 7;
            else if (ch == 'l')
                note -= 12;
            else if (ch != 'r')
                continue;
            int length = 1;
            while (s + length < 16 && pattern[s + length] == '.') ++length;
            int64_t at = step_frame(bar0 + b, s);
            int64_t hold = step_frame(bar0 + b, s + length) - at;
            bass(at, hold * 8 / 10, note, velocity * (s % 4 == 2 ? 1.0f : 0.9f), brightness);
        }
    }
}

void pads(double bar0, int bars, const Progression &p, float velocity, float brightness) {
    for (int b = 0; b < bars; ++b) {
        const Shape &c = shape(p, b);
        int64_t at = frame_at(bar0 + b);
        pad(at, frame_at(bar0 + b + 1) - at, c.tones, 4, velocity, brightness);
    }
}

// Chord stabs wherever the pattern has a hit.
void stabs(double bar0, int bars, const Progression &p, const char *pattern, float velocity) {
    for (int b = 0; b < bars; ++b)
        for (int s = 0; s < 16; ++s)
            if (float a = accent(pattern[s])) {
                int64_t at = step_frame(bar0 + b, s);
                stab(at, step_frame(bar0 + b, s + 1) - at, shape(p, b).tones, 4, velocity * a);
            }
}

// Arpeggio over the chord: digits index the voicing and the octave above it (0-7), '-' rests.
void arpeggio(double bar0, int bars, const Progression &p, const char *pattern, int octave, float velocity) {
    for (int b = 0; b < bars; ++b) {
        const Shape &c = shape(p, b);
        for (int s = 0; s < 16; ++s) {
            if (pattern[s] < '0' || pattern[s] > '7') continue;
            int i = pattern[s] - '0';
            double note = c.tones[i % 4] + 12.0 * (octave + i / 4);
            pluck(step_frame(bar0 + b, s), note, velocity * (s % 4 == 0 ? 1.0f : 0.8f),
                  s % 2 ? 0.45f : -0.45f);
        }
    }
}

// MIDI number of a note name such as "Eb5" or "C6"; -1 when it is not one.
double parse_note(const std::string &name) {
    static const char *const NAMES[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    for (int k = 0; k < 12; ++k) {
        size_t n = std::strlen(NAMES[k]);
        if (name.size() == n + 1 && name.compare(0, n, NAMES[k]) == 0 && name[n] >= '0' && name[n] <= '9')
            return 12.0 * (name[n] - '0' + 1) + k;
    }
    return -1.0;
}

enum Voice { LEAD, BELL, PLUCK };

// A melody written one bar per string, sixteen tokens a bar: a note name, '.' to hold, '-' to rest.
void melody(double bar0, const std::vector<const char *> &bars, Voice voice, float velocity, double transpose,
            float brightness = 1.0f) {
    struct Token {
        double note; // -1 rest, -2 hold
    };
    std::vector<Token> tokens;
    for (const char *bar : bars) {
        std::istringstream words(bar);
        std::string word;
        int count = 0;
        while (words >> word) {
            tokens.push_back({word == "." ? -2.0 : (word == "-" ? -1.0 : parse_note(word))});
            ++count;
        }
        if (count != 16) std::abort(); // a mistyped bar would shift everything after it
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].note < 0.0) continue;
        size_t length = 1;
        while (i + length < tokens.size() && tokens[i + length].note == -2.0) ++length;
        double bar = bar0 + static_cast<double>(i) / 16.0;
        int64_t at = frame_at(bar);
        int64_t hold = frame_at(bar + length / 16.0) - at;
        double note = tokens[i].note + transpose;
        float pan = (i / 2) % 2 ? 0.3f : -0.3f;
        if (voice == LEAD)
            lead(at, hold - hold / 8, note, velocity, brightness);
        else if (voice == BELL)
            bell(at, note, velocity, pan);
        else
            pluck(at, note, velocity, pan);
    }
}

// The chords again, voiced between F3 and C4 where the picture listens: no tone above C4, so the band
// just above stays quiet.
const double BODY[6][3] = {
    {53, 56, 60}, // F minor: F3 Ab3 C4
    {53, 56, 60}, // D flat with its major seventh
    {51, 56, 60}, // A flat: Eb3 Ab3 C4
    {51, 55, 58}, // E flat: Eb3 G3 Bb3
    {49, 53, 58}, // B flat minor: Db3 F3 Bb3
    {52, 55, 60}, // C: E3 G3 C4
};

// The low chord voice, one chord a bar (`bars` may end on half a bar).
void bodies(double bar0, double bars, const Progression &p, float velocity) {
    for (int b = 0; b < bars; ++b) {
        int64_t at = frame_at(bar0 + b);
        body(at, frame_at(std::min(bar0 + b + 1, bar0 + bars)) - at, BODY[p[b % 4]], 3, velocity);
    }
}

// ---- Melodies ------------------------------------------------------------------------------------

// The theme, over HOME twice.
const std::vector<const char *> THEME = {
    "C5 . . Ab4 . . F4 . G4 . Ab4 . C5 . F5 .",    "Eb5 . . Db5 . . C5 . Db5 . . . Ab4 . . .",
    "C5 . . Ab4 . . Eb4 . Ab4 . C5 . Eb5 . Ab5 .", "G5 . . F5 . . Eb5 . Bb4 . . . - - - -",
    "C5 . . Ab4 . . F4 . G4 . Ab4 . C5 . F5 .",    "Ab5 . . F5 . . Db5 . F5 . . . Eb5 . Db5 .",
    "C5 . . Eb5 . . Ab5 . G5 . . . Eb5 . C5 .",    "Bb4 . . . . . G4 . Bb4 . . . C5 . . .",
};

// The answer, over BRIDGE.
const std::vector<const char *> ANSWER = {
    "F5 . . . Db5 . . . Bb4 . . . Db5 . F5 .",
    "Ab5 . . . F5 . . . Db5 . . . F5 . Ab5 .",
    "G5 . . . Eb5 . . . Bb4 . . . Eb5 . G5 .",
    "E5 . . . . . . . G5 . . . E5 . C5 .",
};

// The second tune, over DESCENT twice.
const std::vector<const char *> SECOND = {
    "F5 . . . . . Eb5 . F5 . Ab5 . . . G5 .",    "Eb5 . . . . . Bb4 . Eb5 . G5 . . . F5 .",
    "Db5 . . . F5 . . . Ab5 . . . Db6 . C6 .",   "C6 . . . . . . . Bb5 . G5 . E5 . . .",
    "F5 . . . . . Eb5 . F5 . Ab5 . . . C6 .",    "Bb5 . . . G5 . . . Eb5 . . . G5 . Bb5 .",
    "Ab5 . . . F5 . . . Db5 . F5 . Ab5 . Db6 .", "C6 . . . . . . . . . . . - - - -",
};

// The call and response of the greetings, over HOME twice.
const std::vector<const char *> CALLS = {
    "C6 . Ab5 . F5 . Ab5 . C6 . Eb6 . C6 . . .",   "Db6 . C6 . Ab5 . F5 . Ab5 . . . - - - -",
    "C6 . Ab5 . Eb5 . Ab5 . C6 . Eb6 . F6 . . .",  "G6 . . . F6 . Eb6 . Bb5 . G5 . Bb5 . . .",
    "C6 . Ab5 . F5 . Ab5 . C6 . Eb6 . C6 . . .",   "Db6 . C6 . Ab5 . F5 . Ab5 . . . C6 . Db6 .",
    "Eb6 . C6 . Ab5 . Eb5 . Ab5 . C6 . Eb6 . . .", "F6 . . . Eb6 . . . G5 . . . C6 . . .",
};

// ---- Bass and stab patterns ----------------------------------------------------------------------

const char *const OFFBEAT = "--r---r---r---r-";
const char *const ROLLING = "-rrr-rrr-rrr-rrr";
const char *const OCTAVES = "-rro-rro-rro-rro";
const char *const GALLOP = "r-rr-rr-r-rr-rro";
const char *const HELD = "r...............";
const char *const EIGHTHS = "r-r-r-r-r-r-r-r-";

const char *const STAB_OFF = "--x--x--x--x-x--";
const char *const STAB_BEAT = "X---x---X---x---";
const char *const STAB_SYNC = "--X---x--x--X---";

// ---- The sections --------------------------------------------------------------------------------

// How loud the low chord voice plays under the picture windows.
const float BODY_LEVEL = 0.6f;

void intro() { // bars 0-2: a chord out of nothing
    pads(0, 2, RISE, 0.8f, 0.4f);
    impact(frame_at(0), 0.6f);
    const double sparkle[8] = {72, 77, 80, 84, 80, 77, 73, 77};
    for (int i = 0; i < 8; ++i) bell(frame_at(i / 4.0), sparkle[i], 0.5f + 0.05f * i, i % 2 ? 0.5f : -0.5f);
    riser(frame_at(1), frame_at(2) - frame_at(1), 0.6f);
}

void opening() { // bars 2-10: the groove starts
    crash(frame_at(2), 0.8f);
    drums(2, 4, PULSE);
    drums(6, 4, FOUR);
    bassline(2, 8, HOME, OFFBEAT, 0.85f, 0.5f);
    pads(2, 8, HOME, 0.9f, 0.6f);
    arpeggio(6, 4, HOME, "0-1-2-3-4-3-2-1-", 0, 0.6f);
}

void turn() { // bar 10: the first fill
    kick(frame_at(10), 1.0f);
    roll(10, 1.0, 0.3f, 0.9f);
    const double held[4] = {58, 63, 67, 70};
    pad(frame_at(10), frame_at(11) - frame_at(10), held, 4, 0.9f, 0.8f);
    bass(frame_at(10), frame_at(10.75) - frame_at(10), 39, 0.9f, 0.6f);
    riser(frame_at(10), frame_at(11) - frame_at(10), 0.7f);
}

void theme() { // bars 11-22: the theme enters
    crash(frame_at(11), 0.9f);
    impact(frame_at(11), 0.5f);
    const Progression lead_in = {FM, DB, EB, EB};
    drums(11, 3, FOUR);
    bassline(11, 3, lead_in, ROLLING, 0.8f, 0.6f);
    pads(11, 3, lead_in, 0.9f, 0.7f);
    arpeggio(11, 3, lead_in, "0-2-1-3-2-4-3-5-", 0, 0.6f);
    crash(frame_at(14), 0.7f);
    drums(14, 8, FOUR);
    bassline(14, 8, HOME, ROLLING, 0.85f, 0.7f);
    pads(14, 8, HOME, 0.85f, 0.8f);
    arpeggio(14, 8, HOME, "0-1-2-3-4-3-2-1-", 1, 0.45f);
    melody(14, THEME, LEAD, 0.9f, 0.0);
    roll(21.5, 0.5, 0.4f, 0.9f);
    riser(frame_at(20), frame_at(22) - frame_at(20), 0.8f);
}

void first_drop() { // bars 22-34: everything, loud
    impact(frame_at(22), 0.9f);
    crash(frame_at(22), 1.0f);
    crash(frame_at(26), 0.7f);
    drums(22, 8, DRIVE);
    bassline(22, 8, HOME, OCTAVES, 1.0f, 0.9f);
    stabs(22, 8, HOME, STAB_OFF, 0.9f);
    pads(22, 8, HOME, 0.6f, 1.0f);
    melody(22, THEME, LEAD, 1.0f, 0.0, 1.3f);
    melody(22, THEME, BELL, 0.5f, 12.0);
    crash(frame_at(30), 0.9f);
    drums(30, 4, DRIVE);
    bassline(30, 4, BRIDGE, OCTAVES, 1.0f, 0.9f);
    stabs(30, 4, BRIDGE, STAB_OFF, 0.9f);
    pads(30, 4, BRIDGE, 0.6f, 1.0f);
    melody(30, ANSWER, LEAD, 1.0f, 0.0, 1.3f);
    roll(33.75, 0.25, 0.5f, 0.8f);
}

void breakdown() { // bars 34-38: the floor drops away
    pads(34, 4, HOME, 1.1f, 0.5f);
    for (int b = 0; b < 4; ++b) {
        int64_t at = frame_at(34 + b);
        bass(at, frame_at(35 + b) - at - 2000, shape(HOME, b).root - 12, 0.8f, 0.2f);
    }
    drums(34, 3, TICK);
    melody(34, {THEME[0], THEME[1], THEME[2], THEME[3]}, BELL, 0.7f, 0.0);
    riser(frame_at(36), frame_at(38) - frame_at(36), 0.8f);
    roll(37.5, 0.5, 0.3f, 0.9f);
}

void second_tune() { // bars 38-46: a new tune on the descending chords
    crash(frame_at(38), 0.9f);
    impact(frame_at(38), 0.6f);
    drums(38, 8, FOUR);
    bassline(38, 8, DESCENT, GALLOP, 0.9f, 0.8f);
    pads(38, 8, DESCENT, 0.8f, 0.8f);
    arpeggio(38, 8, DESCENT, "0-2-4-2-1-3-5-3-", 0, 0.5f);
    melody(38, SECOND, LEAD, 0.9f, 0.0);
}

void half_time() { // bars 46-50: heavy chords, half the speed
    crash(frame_at(46), 0.8f);
    drums(46, 4, HALF);
    bassline(46, 4, RISE, "r.......r...r...", 0.95f, 0.7f);
    stabs(46, 4, RISE, STAB_BEAT, 1.0f);
    stabs(46, 4, RISE, "------x-----x-x-", 0.6f);
    pads(46, 4, RISE, 0.7f, 0.7f);
    bodies(46, 4, RISE, BODY_LEVEL);
    roll(49.5, 0.5, 0.4f, 0.9f);
}

void theme_again() { // bars 50-58: the theme with bells
    crash(frame_at(50), 1.0f);
    impact(frame_at(50), 0.6f);
    drums(50, 8, DRIVE);
    bassline(50, 8, HOME, OFFBEAT, 0.95f, 0.8f);
    bassline(50, 8, HOME, "r-------r-------", 0.7f, 0.3f);
    stabs(50, 8, HOME, STAB_SYNC, 0.7f);
    pads(50, 8, HOME, 0.7f, 0.9f);
    bodies(50, 8, HOME, BODY_LEVEL);
    melody(50, THEME, LEAD, 0.95f, 0.0, 1.1f);
    melody(50, THEME, BELL, 0.55f, 12.0);
    crash(frame_at(54), 0.7f);
}

void bridge() { // bars 58-66: the answer, first without the kick
    crash(frame_at(58), 0.6f);
    drums(58, 4, LIGHT);
    pads(58, 8, BRIDGE, 0.9f, 0.8f);
    bassline(58, 4, BRIDGE, "r.......r...r...", 0.8f, 0.5f);
    arpeggio(58, 8, BRIDGE, "0123432101234321", 0, 0.42f);
    melody(58, ANSWER, LEAD, 0.85f, 0.0);
    drums(62, 4, FOUR);
    bassline(62, 4, BRIDGE, ROLLING, 0.85f, 0.7f);
    melody(62, ANSWER, LEAD, 0.9f, 0.0, 1.2f);
    melody(62, ANSWER, BELL, 0.45f, 12.0);
}

void build() { // bars 66-70: winding up
    const Progression up = {FM, FM, DB, EB};
    drums(66, 4, PULSE);
    bassline(66, 4, up, EIGHTHS, 0.9f, 0.6f);
    for (int b = 0; b < 4; ++b) {
        int64_t at = frame_at(66 + b);
        pad(at, frame_at(67 + b) - at, shape(up, b).tones, 4, 0.8f, 0.4f + 0.2f * b);
    }
    for (int s = 0; s < 32; s += 4) snare(step_frame(66, s), 0.3f + 0.01f * s);
    roll(68, 1.0, 0.5f, 0.7f);
    roll(69, 1.0, 0.7f, 1.0f);
    riser(frame_at(66), frame_at(70) - frame_at(66), 1.0f);
}

void greetings() { // bars 70-78: call and response, one bar per name
    impact(frame_at(70), 0.8f);
    crash(frame_at(70), 1.0f);
    drums(70, 8, DRIVE);
    for (int b = 0; b < 8; ++b) tom(frame_at(70 + b), 0.6f, 45 - b);
    bassline(70, 8, HOME, OCTAVES, 0.95f, 0.8f);
    stabs(70, 8, HOME, STAB_OFF, 0.75f);
    pads(70, 8, HOME, 0.5f, 1.0f);
    melody(70, CALLS, LEAD, 0.85f, 0.0, 1.4f);
}

void second_drop() { // bars 78-94: the peak
    for (int b = 78; b < 94; b += 4) crash(frame_at(b), b == 78 ? 1.0f : 0.75f);
    impact(frame_at(78), 1.0f);
    drums(78, 16, DRIVE);
    bassline(78, 8, HOME, OCTAVES, 1.0f, 1.0f);
    stabs(78, 8, HOME, STAB_OFF, 1.0f);
    pads(78, 8, HOME, 0.6f, 1.0f);
    melody(78, THEME, LEAD, 1.0f, 0.0, 1.4f);
    melody(78, THEME, LEAD, 0.5f, -12.0, 0.8f);
    melody(78, THEME, BELL, 0.5f, 12.0);
    bassline(86, 8, BRIDGE, OCTAVES, 1.0f, 1.0f);
    stabs(86, 8, BRIDGE, STAB_OFF, 1.0f);
    pads(86, 8, BRIDGE, 0.6f, 1.0f);
    melody(86, ANSWER, LEAD, 1.0f, 0.0, 1.4f);
    melody(90, ANSWER, LEAD, 1.0f, 12.0, 1.0f);
    melody(90, ANSWER, LEAD, 0.6f, 0.0, 1.0f);
    roll(93.5, 0.5, 0.5f, 1.0f);
}

void descent() { // bars 94-102: the second tune again, then the name of the group
    crash(frame_at(94), 0.9f);
    drums(94, 6, FOUR);
    bassline(94, 6, DESCENT, GALLOP, 0.9f, 0.8f);
    pads(94, 6, DESCENT, 0.8f, 0.9f);
    arpeggio(94, 6, DESCENT, "0-2-4-2-1-3-5-3-", 1, 0.45f);
    melody(94, {SECOND[0], SECOND[1], SECOND[2], SECOND[3], SECOND[4], SECOND[5]}, LEAD, 0.9f, 0.0, 1.1f);
    for (int b = 100; b < 102; ++b) { // big hits under the logo
        crash(frame_at(b), 0.9f);
        impact(frame_at(b), 0.6f);
        drums(b, 1, HALF);
        stabs(b, 1, HOME, "X-----X-----X---", 1.0f);
        bassline(b, 1, HOME, "r.....r.....r...", 1.0f, 0.8f);
    }
    pads(100, 2, HOME, 0.8f, 0.9f);
}

void afterglow() { // bars 102-110: calm, then climbing arpeggios
    pads(102, 4, RISE, 1.0f, 0.6f);
    bodies(102, 4, RISE, BODY_LEVEL * 0.75f); // softer: little else plays, and this is the calm
    bassline(102, 4, RISE, HELD, 0.85f, 0.3f);
    drums(102, 4, TICK);
    melody(102, {SECOND[4], SECOND[5], SECOND[6], SECOND[7]}, BELL, 0.6f, 0.0);
    pads(106, 4, HOME, 0.9f, 0.8f);
    bodies(106, 4, HOME, BODY_LEVEL);
    bassline(106, 4, HOME, OFFBEAT, 0.85f, 0.6f);
    drums(106, 2, LIGHT);
    drums(108, 2, PULSE);
    for (int b = 0; b < 4; ++b) { // each bar climbs an octave higher
        const Progression one = {HOME[b], HOME[b], HOME[b], HOME[b]};
        arpeggio(106 + b, 1, one, "0123456701234567", b - 1, 0.5f + 0.06f * b);
    }
    riser(frame_at(108), frame_at(110) - frame_at(108), 0.9f);
}

void last_break() { // bars 110-112: a breath before the end
    impact(frame_at(110), 0.8f);
    const double held[4] = {58, 63, 67, 70};
    pad(frame_at(110), frame_at(111.75) - frame_at(110), held, 4, 1.0f, 0.5f);
    bell(frame_at(110), 79, 0.6f, -0.3f);
    bell(frame_at(110.5), 82, 0.6f, 0.3f);
    bell(frame_at(111), 84, 0.6f, -0.3f);
    roll(111, 1.0, 0.3f, 1.0f);
    riser(frame_at(110), frame_at(112) - frame_at(110), 1.0f);
}

void finale() { // bars 112-125: the theme one last time, all together
    impact(frame_at(112), 1.0f);
    for (int b = 112; b < 124; b += 4) crash(frame_at(b), 1.0f);
    drums(112, 12, DRIVE);
    bassline(112, 8, HOME, OCTAVES, 1.0f, 1.0f);
    stabs(112, 8, HOME, STAB_OFF, 0.95f);
    pads(112, 8, HOME, 0.6f, 1.0f);
    melody(112, THEME, LEAD, 1.0f, 0.0, 1.4f);
    melody(112, THEME, BELL, 0.55f, 12.0);
    bassline(120, 4, BRIDGE, OCTAVES, 1.0f, 1.0f);
    stabs(120, 4, BRIDGE, STAB_OFF, 0.95f);
    pads(120, 4, BRIDGE, 0.6f, 1.0f);
    melody(120, ANSWER, LEAD, 1.0f, 0.0, 1.4f);
    kick(frame_at(124), 1.0f);
    crash(frame_at(124), 0.8f);
    const double home[4] = {60, 65, 68, 72};
    stab(frame_at(124), frame_at(124.25) - frame_at(124), home, 4, 1.0f);
    bass(frame_at(124), frame_at(124.5) - frame_at(124), 41, 1.0f, 0.8f);
    roll(124.5, 0.5, 0.4f, 0.8f);
}

void outro() { // bars 125-128.5: the theme slows and fades
    crash(frame_at(125), 0.7f);
    const Progression last = {FM, DB, EB, FM};
    pads(125, 3, last, 1.0f, 0.7f);
    const double home[4] = {60, 65, 68, 72};
    pad(frame_at(128), frame_at(128.5) - frame_at(128), home, 4, 1.0f, 0.6f);
    bassline(125, 3, last, HELD, 0.8f, 0.3f);
    bass(frame_at(128), frame_at(128.5) - frame_at(128), 41, 0.8f, 0.3f);
    drums(125, 2, TICK);
    melody(125, {THEME[0], THEME[1], "C5 . . . . . . . . . . . - - - -"}, BELL, 0.7f, 0.0);
    melody(125, {THEME[0], THEME[1]}, LEAD, 0.6f, -12.0, 0.6f);
    const Progression tonic = {FM, FM, FM, FM};
    bodies(124.5, 0.5, tonic, BODY_LEVEL * 1.2f); // louder: the closing fade takes its share
    bodies(125, 3, last, BODY_LEVEL * 1.2f);
    bodies(128, 0.5, tonic, BODY_LEVEL * 1.2f);
    bell(frame_at(127), 77, 0.6f, 0.0f);
    bell(frame_at(127.5), 72, 0.5f, -0.4f);
    bell(frame_at(128), 65, 0.5f, 0.4f);
}

} // namespace

int64_t fade_start() {
    return frame_at(127.0);
}

void perform() {
    clear_buses();
    // The drops are the loudest; the rest leaves them room.
    const struct {
        double bar;
        float gain;
    } LEVELS[] = {{0, 0.8f},   {2, 0.72f},   {11, 0.82f},  {22, 1.0f},  {34, 0.75f}, {38, 0.85f},
                  {46, 0.9f},  {50, 0.92f},  {58, 0.78f},  {66, 0.85f}, {70, 0.95f}, {78, 1.0f},
                  {94, 0.88f}, {102, 0.78f}, {110, 0.85f}, {112, 1.0f}, {125, 0.85f}};
    for (const auto &level : LEVELS) level_from(level.bar, level.gain);
    intro();
    opening();
    turn();
    theme();
    first_drop();
    breakdown();
    second_tune();
    half_time();
    theme_again();
    bridge();
    build();
    greetings();
    second_drop();
    descent();
    afterglow();
    last_break();
    finale();
    outro();
}

} // namespace hovetra::soundtrack
