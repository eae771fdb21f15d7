// Keyboard byte decoder: characters, Escape, and the escape sequences of arrow and function keys.
#include "platform/posix/key_decoder.h"
#include "platform/posix/terminal_encoder.h"

namespace platform::terminal {
namespace {

// Console codes that follow the prefix of the special keys.
constexpr int CODE_HOME = 71, CODE_UP = 72, CODE_PAGE_UP = 73, CODE_LEFT = 75, CODE_RIGHT = 77, CODE_END = 79,
              CODE_DOWN = 80, CODE_PAGE_DOWN = 81, CODE_INSERT = 82, CODE_DELETE = 83, CODE_F1 = 59,
              CODE_F6 = 64, CODE_F11 = 133, CODE_SHIFT_TAB = 15;

int key(int *keys, int *key_count, int code, int used) {
    keys[0] = code;
    *key_count = 1;
    return used;
}

int special(int *keys, int *key_count, int prefix, int code, int used) {
    keys[0] = prefix;
    keys[1] = code;
    *key_count = 2;
    return used;
}

// Keys named by the final byte of CSI or SS3: arrows, Home, End, F1-F4.
int final_byte_key(uint8_t final, int *keys, int *key_count, int used) {
    switch (final) {
    case 'A':
        return special(keys, key_count, KEY_EXTENDED, CODE_UP, used);
    case 'B':
        return special(keys, key_count, KEY_EXTENDED, CODE_DOWN, used);
    case 'C':
        return special(keys, key_count, KEY_EXTENDED, CODE_RIGHT, used);
    case 'D':
        return special(keys, key_count, KEY_EXTENDED, CODE_LEFT, used);
    case 'H':
        return special(keys, key_count, KEY_EXTENDED, CODE_HOME, used);
    case 'F':
        return special(keys, key_count, KEY_EXTENDED, CODE_END, used);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return special(keys, key_count, KEY_FUNCTION, CODE_F1 + (final - 'P'), used);
    case 'Z':
        return special(keys, key_count, KEY_FUNCTION, CODE_SHIFT_TAB, used);
    default:
        return used; // a sequence the console has no key for
    }
}

// Keys named by the number of CSI n ~.
int tilde_key(int n, int *keys, int *key_count, int used) {
    switch (n) {
    case 1:
    case 7:
        return special(keys, key_count, KEY_EXTENDED, CODE_HOME, used);
    case 2:
        return special(keys, key_count, KEY_EXTENDED, CODE_INSERT, used);
    case 3:
        return special(keys, key_count, KEY_EXTENDED, CODE_DELETE, used);
    case 4:
    case 8:
        return special(keys, key_count, KEY_EXTENDED, CODE_END, used);
    case 5:
        return special(keys, key_count, KEY_EXTENDED, CODE_PAGE_UP, used);
    case 6:
        return special(keys, key_count, KEY_EXTENDED, CODE_PAGE_DOWN, used);
    case 23:
    case 24:
        return special(keys, key_count, KEY_EXTENDED, CODE_F11 + (n - 23), used);
    default:
        if (n >= 11 && n <= 15) return special(keys, key_count, KEY_FUNCTION, CODE_F1 + (n - 11), used);
        if (n >= 17 && n <= 21) return special(keys, key_count, KEY_FUNCTION, CODE_F6 + (n - 17), used);
        return used;
    }
}

// ESC [ parameters intermediates final.
int decode_csi(const uint8_t *bytes, int count, bool more_may_follow, int *keys, int *key_count) {
    if (count >= 3 && bytes[2] == '[') { // the Linux console's F1-F5: ESC [ [ A..E
        if (count == 3) return more_may_follow ? 0 : 3;
        if (bytes[3] >= 'A' && bytes[3] <= 'E')
            return special(keys, key_count, KEY_FUNCTION, CODE_F1 + (bytes[3] - 'A'), 4);
        return 3;
    }
    int i = 2;
    int first_number = 0;
    bool in_first = true;
    for (; i < count && bytes[i] >= 0x30 && bytes[i] <= 0x3F; ++i) {
        if (bytes[i] >= '0' && bytes[i] <= '9') {
            if (in_first && first_number < 1000) first_number = first_number * 10 + (bytes[i] - '0');
        } else {
            in_first = false;
        }
    }
    for (; i < count && bytes[i] >= 0x20 && bytes[i] <= 0x2F; ++i) {
    }
    if (i == count) return more_may_follow ? 0 : count;
    if (bytes[i] < 0x40 || bytes[i] > 0x7E) return i; // broken off: drop what came so far
    if (bytes[i] == 'n' && i == 3 && (bytes[2] == '0' || bytes[2] == '3')) // ready, or not: both answer
        return key(keys, key_count, TERMINAL_REPLY, i + 1);
    if (bytes[i] == '~') return tilde_key(first_number, keys, key_count, i + 1);
    return final_byte_key(bytes[i], keys, key_count, i + 1);
}

int decode_escape(const uint8_t *bytes, int count, bool more_may_follow, int *keys, int *key_count);

// Alt with a special key, as the console reports it: F11 and F12 keep their prefix, the other keys
// move behind the function key prefix, each to its Alt row.
int alt_special(int *keys, int *key_count, int used) {
    int prefix = keys[0], code = keys[1];
    if (code == CODE_F11 || code == CODE_F11 + 1) return special(keys, key_count, prefix, code + 6, used);
    if (prefix == KEY_EXTENDED) return special(keys, key_count, KEY_FUNCTION, code + 80, used); // Up: 152
    if (code >= CODE_F1 && code < CODE_F1 + 10)
        return special(keys, key_count, KEY_FUNCTION, code + 45, used);
    return special(keys, key_count, prefix, code, used);
}

// ESC ESC [ ... and ESC ESC O ...: Alt with an arrow, editing or function key, as rxvt-family
// terminals send it. Anything else after the first Escape (another Escape, a key, a terminal's
// answer) leaves that Escape a key of its own.
int decode_alt_sequence(const uint8_t *bytes, int count, bool more_may_follow, int *keys, int *key_count) {
    if (count == 2) return more_may_follow ? 0 : key(keys, key_count, KEY_ESCAPE, 1);
    if (bytes[2] != '[' && bytes[2] != 'O') return key(keys, key_count, KEY_ESCAPE, 1);
    int used = decode_escape(bytes + 1, count - 1, more_may_follow, keys, key_count);
    if (used == 0) return 0;
    if (*key_count == 2) return alt_special(keys, key_count, used + 1);
    return key(keys, key_count, KEY_ESCAPE, 1);
}

int decode_escape(const uint8_t *bytes, int count, bool more_may_follow, int *keys, int *key_count) {
    if (count == 1) return more_may_follow ? 0 : key(keys, key_count, KEY_ESCAPE, 1);
    uint8_t next = bytes[1];
    if (next == 0x1B) return decode_alt_sequence(bytes, count, more_may_follow, keys, key_count);
    if (next < 0x20) return key(keys, key_count, KEY_ESCAPE, 1); // Escape, then another key
    if (next == '[') {
        if (count == 2) return more_may_follow ? 0 : 2;
        return decode_csi(bytes, count, more_may_follow, keys, key_count);
    }
    if (next == 'O') { // SS3: application-mode arrows and F1-F4
        if (count == 2) return more_may_follow ? 0 : 2;
        return final_byte_key(bytes[2], keys, key_count, 3);
    }
    return 2; // Alt with a key: a chord the console does not report
}

// A UTF-8 character, reported as its code page 850 byte when it has one.
int decode_utf8(const uint8_t *bytes, int count, bool more_may_follow, int *keys, int *key_count) {
    uint8_t lead = bytes[0];
    int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (length == 0) return 1; // a stray continuation or invalid byte
    uint32_t code_point = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (k == count) return more_may_follow ? 0 : count;
        if ((bytes[k] & 0xC0) != 0x80) return k;
        code_point = code_point << 6 | (bytes[k] & 0x3F);
    }
    int byte = cp850_from_unicode(code_point);
    return byte < 0 ? length : key(keys, key_count, byte, length);
}

} // namespace

int decode_key(const uint8_t *bytes, int count, bool more_may_follow, int keys[2], int *key_count) {
    *key_count = 0;
    if (count <= 0) return 0;
    uint8_t first = bytes[0];
    if (first == 0x1B) return decode_escape(bytes, count, more_may_follow, keys, key_count);
    if (first >= 0x80) return decode_utf8(bytes, count, more_may_follow, keys, key_count);
    if (first == 0x7F) return key(keys, key_count, KEY_BACKSPACE, 1); // the terminal's Backspace
    return key(keys, key_count, first, 1);
}

} // namespace platform::terminal
