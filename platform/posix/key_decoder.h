// Turns terminal keyboard bytes into the console's key codes, telling a lone Escape from a sequence.
#pragma once
#include <cstdint>

namespace platform::terminal {

constexpr int KEY_ESCAPE = 27;
constexpr int KEY_ENTER = 13;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_EXTENDED = 224;  // prefix of the arrow and editing keys, as the console reports them
constexpr int KEY_FUNCTION = 0;    // prefix of the function keys, and of the Alt chords of special keys
constexpr int TERMINAL_REPLY = -1; // not a key: the terminal's answer to a status query (CSI 5 n)

// Decodes the first key in bytes[0..count). Sets keys[0..*key_count) to its console codes: one code
// for a character, a prefix and a code for a special key, none for a sequence the console has no key
// for, TERMINAL_REPLY alone for the answer to a status query. Returns the bytes used, or 0 when the bytes may
// be the start of a longer sequence and more_may_follow is true: call again once more bytes came or the wait
// for them is over (an Escape alone is only known as such when nothing followed it in time).
int decode_key(const uint8_t *bytes, int count, bool more_may_follow, int keys[2], int *key_count);

} // namespace platform::terminal
