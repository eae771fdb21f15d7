// Keyboard decoding: a lone Escape against arrow keys and other escape sequences, characters, UTF-8.
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::terminal;

namespace {

// Bytes consumed and keys reported by one call to decode_key.
struct Decoded {
    int used;
    std::vector<int> keys;
};

// Runs decode_key once. more_may_follow says whether further input could still arrive, and the
// reported keys are the first count entries of keys.
Decoded decode(const std::string &bytes, bool more_may_follow) {
    int keys[2] = {-1, -1}, count = -1;
    int used = decode_key(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()),
                          more_may_follow, keys, &count);
    return {used, std::vector<int>(keys, keys + count)};
}

} // namespace

// A used count of 0 means the bytes are held back for more input. A lone Escape waits while more
// may come and becomes key 27 once the wait is over. An Escape followed by something that is not
// part of a sequence is reported at once.
TEST(KeyDecoder, EscapeAloneOnlyWhenNothingFollows) {
    // Special keys come as a console pair, 224 or 0 then a scan code; for example up arrow is 224,
    // 72. Sequences that are no key, such as a paste start or a mouse report, are consumed with no
    // key.
    struct Case {
        const char *name;
        std::string bytes;
        bool more;
        int used;
        std::vector<int> keys;
    } cases[] = {
        {"escape, more may come", "\x1b", true, 0, {}},
        {"escape, wait over", "\x1b", false, 1, {27}},
        {"escape then escape, more may come", "\x1b\x1b", true, 0, {}},
        {"escape then escape, wait over", "\x1b\x1b", false, 1, {27}},
        {"escape then escape then x", "\x1b\x1bx", true, 1, {27}},
        {"escape then Enter", "\x1b\r", true, 1, {27}},
        {"up arrow", "\x1b[A", true, 3, {224, 72}},
        {"down arrow", "\x1b[B", true, 3, {224, 80}},
        {"right arrow", "\x1b[C", true, 3, {224, 77}},
        {"left arrow", "\x1b[D", true, 3, {224, 75}},
        {"ctrl right arrow", "\x1b[1;5C", true, 6, {224, 77}},
        {"application up arrow", "\x1bOA", true, 3, {224, 72}},
        {"home", "\x1b[H", true, 3, {224, 71}},
        {"delete", "\x1b[3~", true, 4, {224, 83}},
        {"page down", "\x1b[6~", true, 4, {224, 81}},
        {"F1", "\x1bOP", true, 3, {0, 59}},
        {"F5", "\x1b[15~", true, 5, {0, 63}},
        {"F10", "\x1b[21~", true, 5, {0, 68}},
        {"F12", "\x1b[24~", true, 5, {224, 134}},
        {"Linux console F1", "\x1b[[A", true, 4, {0, 59}},
        {"paste start: no key", "\x1b[200~", true, 6, {}},
        {"mouse report: no key", "\x1b[<0;10;5M", true, 10, {}},
        {"Alt+x: no key",
         "\x1b"
         "x",
         true,
         2,
         {}},
        {"CSI cut short, more may come", "\x1b[", true, 0, {}},
        {"CSI cut short, wait over", "\x1b[", false, 2, {}},
        {"CSI number cut short", "\x1b[12", true, 0, {}},
        {"CSI number, wait over", "\x1b[12", false, 4, {}},
        {"SS3 cut short, wait over", "\x1bO", false, 2, {}},
        {"CSI broken by a control", "\x1b[1\r", true, 3, {}},
    };
    for (const Case &c : cases) {
        Decoded d = decode(c.bytes, c.more);
        EXPECT_EQ(d.used, c.used) << c.name;
        EXPECT_EQ(d.keys, c.keys) << c.name;
    }
}

// UTF-8 is turned into code page 850 bytes and 0x7f into 8. A character with no code page 850
// byte, or a stray continuation byte, is consumed with no key. A cut-short lead byte waits while
// more may come.
TEST(KeyDecoder, CharactersAsTheConsoleReportsThem) {
    struct Case {
        std::string bytes;
        bool more;
        int used;
        std::vector<int> keys;
    } cases[] = {
        {"a", true, 1, {'a'}},
        {"\r", true, 1, {13}},
        {" ", true, 1, {32}},
        {"\x7f", true, 1, {8}},            // Backspace
        {"\xc3\xa9", true, 2, {0x82}},     // é in code page 850
        {"\xe2\x95\x94", true, 3, {0xC9}}, // ╔
        {"\xc3", true, 0, {}},             // first byte of two
        {"\xc3", false, 1, {}},
        {"\xe2\x82\xac", true, 3, {}}, // € has no code page 850 byte
        {"\xa9", true, 1, {}},         // stray continuation byte
    };
    for (const Case &c : cases) {
        Decoded d = decode(c.bytes, c.more);
        EXPECT_EQ(d.used, c.used) << c.bytes;
        EXPECT_EQ(d.keys, c.keys) << c.bytes;
    }
}

TEST(KeyDecoder, StreamOfKeysWithTrailingEscape) {
    // Holds 'a', the three-byte down arrow, 'b' and a trailing Escape.
    std::string input = "a\x1b[Bb\x1b";
    std::vector<int> keys;
    size_t at = 0;
    while (at < input.size()) {
        Decoded d = decode(input.substr(at), true);
        // Nothing was consumed, so `at` would never advance; stop and leave the rest for later
        // input.
        if (d.used == 0) break;
        keys.insert(keys.end(), d.keys.begin(), d.keys.end());
        at += static_cast<size_t>(d.used);
    }
    EXPECT_EQ(keys, (std::vector<int>{'a', 224, 80, 'b'}));
    ASSERT_EQ(input.substr(at), "\x1b") << "the last Escape waits";
    // Once the wait is over, the held Escape is reported as key 27.
    EXPECT_EQ(decode(input.substr(at), false).keys, std::vector<int>{27});
}

// rxvt-family terminals send Alt with a special key as Escape and the key's sequence: that is one key,
// reported with the console's Alt codes, and not an Escape (which would end the demo).
TEST(KeyDecoder, AltWithSpecialKeysIsOneKeyNotEscape) {
    // An Escape before a special key's sequence is consumed together with it as one key; for
    // example Alt+Up takes 4 bytes and gives 0, 152. When the sequence that follows is no key,
    // only the first Escape is taken, with used 1.
    struct Case {
        const char *name;
        std::string bytes;
        bool more;
        int used;
        std::vector<int> keys;
    } cases[] = {
        {"Alt+Up", "\x1b\x1b[A", true, 4, {0, 152}},
        {"Alt+Down", "\x1b\x1b[B", true, 4, {0, 160}},
        {"Alt+Left, application mode", "\x1b\x1bOD", true, 4, {0, 155}},
        {"Alt+Delete", "\x1b\x1b[3~", true, 5, {0, 163}},
        {"Alt+F1", "\x1b\x1bOP", true, 4, {0, 104}},
        {"Alt+F5", "\x1b\x1b[15~", true, 6, {0, 108}},
        {"Alt+F12", "\x1b\x1b[24~", true, 6, {224, 140}},
        {"Alt+arrow cut short, more may come", "\x1b\x1b[", true, 0, {}},
        {"Alt+arrow cut short, wait over: the first Escape is a key", "\x1b\x1b[", false, 1, {27}},
        {"Escape, then a sequence that is no key", "\x1b\x1b[200~", true, 1, {27}},
        {"Escape, then the terminal's answer", "\x1b\x1b[0n", true, 1, {27}},
    };
    for (const Case &c : cases) {
        Decoded d = decode(c.bytes, c.more);
        EXPECT_EQ(d.used, c.used) << c.name;
        EXPECT_EQ(d.keys, c.keys) << c.name;
    }
}

// The answer to a status query comes in with the keys; it is told apart from them.
TEST(KeyDecoder, TerminalStatusAnswerIsNotAKey) {
    // ESC [ digit n becomes TERMINAL_REPLY in place of a key. Another n report is consumed with no
    // key, and a key after the answer is left for the next call.
    struct Case {
        const char *name;
        std::string bytes;
        int used;
        std::vector<int> keys;
    } cases[] = {
        {"ready", "\x1b[0n", 4, {TERMINAL_REPLY}},
        {"not ready, still an answer", "\x1b[3n", 4, {TERMINAL_REPLY}},
        {"other n report: no key", "\x1b[?10n", 6, {}},
        {"answer then a key", "\x1b[0na", 4, {TERMINAL_REPLY}},
    };
    for (const Case &c : cases) {
        Decoded d = decode(c.bytes, true);
        EXPECT_EQ(d.used, c.used) << c.name;
        EXPECT_EQ(d.keys, c.keys) << c.name;
    }
}
