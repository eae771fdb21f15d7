// The viewers' telnet parser and negotiation: good and malformed sequences, byte by byte.
#include "platform/serve/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::telnet;

namespace {

// What a byte string comes to: data bytes as they are, events as short words.
std::string parse(const std::vector<int> &bytes, Parser *parser = nullptr) {
    // With no parser given, a freshly reset local one is used. A caller's parser keeps its state
    // across calls, so a sequence can be fed in pieces.
    Parser own;
    if (!parser) {
        reset_parser(&own);
        parser = &own;
    }
    std::string out;
    for (int b : bytes) {
        // Each byte gives exactly one event. It is None for bytes taken up inside a sequence.
        Event e = feed(parser, static_cast<uint8_t>(b));
        switch (e.kind) {
        case EventKind::None:
            break;
        case EventKind::Data:
            // Data bytes are appended raw, so a doubled IAC shows up in the result as the byte
            // 0xff.
            out += static_cast<char>(e.byte);
            break;
        case EventKind::Will:
            out += "<will " + std::to_string(e.byte) + ">";
            break;
        case EventKind::Wont:
            out += "<wont " + std::to_string(e.byte) + ">";
            break;
        case EventKind::Do:
            out += "<do " + std::to_string(e.byte) + ">";
            break;
        case EventKind::Dont:
            out += "<dont " + std::to_string(e.byte) + ">";
            break;
        case EventKind::WindowSize:
            out += "<size " + std::to_string(e.columns) + "x" + std::to_string(e.rows) + ">";
            break;
        case EventKind::TerminalType: {
            // terminal_type fills a terminated buffer of TYPE_MAX + 1 bytes. The expected results
            // show a control byte in the name coming back as '?'.
            char name[TYPE_MAX + 1];
            terminal_type(*parser, name);
            out += std::string("<type ") + name + ">";
            break;
        }
        case EventKind::Interrupt:
            out += "<interrupt>";
            break;
        }
    }
    return out;
}

struct Case {
    const char *what;
    std::vector<int> bytes;
    std::string expected;
};

// Each row runs through a fresh parser and must give exactly its string. The trailing 'k' in the
// malformed rows shows that parsing resumes once the broken sequence is dropped.
TEST(TelnetParser, GoodAndMalformedSequencesGiveTheirEventsAndNothingElse) {
    const Case cases[] = {
        {"plain keys", {'q', 27, '[', 'A'}, "q\x1b[A"},
        {"NUL after CR dropped", {13, 0, 'x'}, "\rx"},
        {"doubled IAC is data 255",
         {IAC, IAC, 'a'},
         "\xff"
         "a"},
        {"option verbs",
         {IAC, WILL, 31, IAC, WONT, 24, IAC, DO, 1, IAC, DONT, 3},
         "<will 31><wont 24><do 1><dont 3>"},
        {"window size", {IAC, SB, 31, 0, 80, 0, 50, IAC, SE}, "<size 80x50>"},
        {"window size over 255", {IAC, SB, 31, 1, 44, 0, 60, IAC, SE}, "<size 300x60>"},
        {"window size with doubled IAC", {IAC, SB, 31, 0, IAC, IAC, 0, 40, IAC, SE}, "<size 255x40>"},
        {"terminal type", {IAC, SB, 24, 0, 'x', 't', 'e', 'r', 'm', IAC, SE}, "<type xterm>"},
        {"terminal type with controls", {IAC, SB, 24, 0, 'a', 27, 'b', IAC, SE}, "<type a?b>"},
        {"interrupt and break", {IAC, 244, IAC, 243}, "<interrupt><interrupt>"},
        {"NOP, GA, AYT and a stray SE ignored", {IAC, 241, IAC, 249, IAC, 246, IAC, SE, 'k'}, "k"},
        {"unknown command byte ignored", {IAC, 7, 'k'}, "k"},
        {"short window size ignored", {IAC, SB, 31, 0, 80, 0, IAC, SE, 'k'}, "k"},
        {"long window size ignored", {IAC, SB, 31, 0, 80, 0, 50, 9, IAC, SE, 'k'}, "k"},
        {"empty subnegotiation ignored", {IAC, SB, IAC, SE, 'k'}, "k"},
        {"terminal type SEND from the client ignored", {IAC, SB, 24, 1, IAC, SE, 'k'}, "k"},
        {"unknown subnegotiation ignored", {IAC, SB, 99, 1, 2, 3, IAC, SE, 'k'}, "k"},
        {"data inside a subnegotiation is not keys", {IAC, SB, 99, 'q', 'q', IAC, SE}, ""},
        {"command inside a subnegotiation breaks it off",
         {IAC, SB, 31, 0, 80, IAC, WILL, 1, 'k'},
         "<will 1>k"},
        {"interrupt inside a subnegotiation breaks it off", {IAC, SB, 31, 0, IAC, 244, 'k'}, "<interrupt>k"},
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.bytes), c.expected) << c.what;
}

TEST(TelnetParser, AnOverlongSubnegotiationIsDroppedWholeAndParsingGoesOn) {
    std::vector<int> bytes = {IAC, SB, 31};
    // k % 255 keeps every payload byte in 0..254, so no IAC can end the subnegotiation early.
    for (int k = 0; k < 10000; ++k) bytes.push_back(k % 255);
    // The 'k' and the window size that follow show the parser recovers fully after dropping the
    // long payload.
    bytes.insert(bytes.end(), {IAC, SE, 'k', IAC, SB, 31, 0, 90, 0, 30, IAC, SE});
    EXPECT_EQ(parse(bytes), "k<size 90x30>");
}

TEST(TelnetParser, ASequenceSplitAnywhereParsesTheSame) {
    std::vector<int> bytes = {'a', IAC, SB, 31, 0, 80, 0, 50, IAC, SE, IAC, DO, 1, 'b'};
    Parser parser;
    reset_parser(&parser);
    std::string out;
    // One byte per call on the shared parser; the total must equal the unsplit result.
    for (int b : bytes) out += parse({b}, &parser);
    EXPECT_EQ(out, "a<size 80x50><do 1>b");
}

// Wraps one option verb as an event, with columns and rows 0, and returns only the bytes answer
// reports writing into a buffer of ANSWER_BYTES_MAX.
std::vector<int> answer_to(Negotiation *n, EventKind kind, uint8_t option) {
    uint8_t out[ANSWER_BYTES_MAX];
    size_t count = answer(n, Event{kind, option, 0, 0}, out);
    return std::vector<int>(out, out + count);
}

// The opening offers echo and SGA and asks the client for NAWS and TTYPE. Negotiation counts as
// done only once all four have an answer, and the TTYPE acceptance is answered with a SEND
// subnegotiation.
TEST(TelnetNegotiation, OpensWithTheFourRequestsAndIsDoneWhenEachIsAnswered) {
    Negotiation n;
    uint8_t opening[OPENING_BYTES];
    ASSERT_EQ(open_negotiation(&n, opening), OPENING_BYTES);
    EXPECT_EQ(std::vector<int>(opening, opening + OPENING_BYTES),
              (std::vector<int>{IAC, WILL, OPTION_ECHO, IAC, WILL, OPTION_SGA, IAC, DO, OPTION_NAWS, IAC, DO,
                                OPTION_TTYPE}));
    EXPECT_FALSE(negotiation_done(n));
    EXPECT_TRUE(answer_to(&n, EventKind::Do, OPTION_ECHO).empty());
    EXPECT_TRUE(answer_to(&n, EventKind::Do, OPTION_SGA).empty());
    EXPECT_TRUE(answer_to(&n, EventKind::Will, OPTION_NAWS).empty());
    EXPECT_FALSE(negotiation_done(n));
    EXPECT_EQ(answer_to(&n, EventKind::Will, OPTION_TTYPE),
              (std::vector<int>{IAC, SB, OPTION_TTYPE, TTYPE_SEND, IAC, SE}));
    EXPECT_TRUE(negotiation_done(n));
    EXPECT_TRUE(n.echo_on && n.sga_on && n.naws_on && n.ttype_on && n.telnet_seen);
    // The type is asked for once, however often the client offers it.
    EXPECT_TRUE(answer_to(&n, EventKind::Will, OPTION_TTYPE).empty());
}

// A refusal counts as an answer, so negotiation finishes with echo, NAWS and TTYPE all off.
TEST(TelnetNegotiation, RefusalsAreTakenAndConfirmedWithoutLoops) {
    Negotiation n;
    uint8_t opening[OPENING_BYTES];
    open_negotiation(&n, opening);
    EXPECT_TRUE(answer_to(&n, EventKind::Dont, OPTION_ECHO).empty()); // never on: nothing to confirm
    EXPECT_TRUE(answer_to(&n, EventKind::Wont, OPTION_NAWS).empty());
    EXPECT_TRUE(answer_to(&n, EventKind::Wont, OPTION_TTYPE).empty());
    EXPECT_TRUE(answer_to(&n, EventKind::Do, OPTION_SGA).empty());
    EXPECT_TRUE(negotiation_done(n));
    EXPECT_FALSE(n.echo_on || n.naws_on || n.ttype_on);
    // Agreed, then withdrawn: confirmed once.
    EXPECT_EQ(answer_to(&n, EventKind::Dont, OPTION_SGA), (std::vector<int>{IAC, WONT, OPTION_SGA}));
    EXPECT_TRUE(answer_to(&n, EventKind::Dont, OPTION_SGA).empty());
    // Options the server does not do are refused, each only the first time it is asked.
    EXPECT_EQ(answer_to(&n, EventKind::Do, 0), (std::vector<int>{IAC, WONT, 0}));
    EXPECT_TRUE(answer_to(&n, EventKind::Do, 0).empty());
    EXPECT_EQ(answer_to(&n, EventKind::Will, 200), (std::vector<int>{IAC, DONT, 200}));
    EXPECT_TRUE(answer_to(&n, EventKind::Will, 200).empty());
    // Option 77 was never on, so a Dont for it has nothing to confirm.
    EXPECT_TRUE(answer_to(&n, EventKind::Dont, 77).empty());
}

// A WindowSize event marks NAWS as answered, stores its size in the negotiation, and sends no
// bytes.
TEST(TelnetNegotiation, AWindowSizeCountsAsTheAnswerToNaws) {
    Negotiation n;
    uint8_t opening[OPENING_BYTES];
    open_negotiation(&n, opening);
    uint8_t out[ANSWER_BYTES_MAX];
    EXPECT_EQ(answer(&n, Event{EventKind::WindowSize, 0, 132, 43}, out), 0u);
    EXPECT_TRUE(n.naws_answered);
    EXPECT_EQ(n.columns, 132);
    EXPECT_EQ(n.rows, 43);
}

} // namespace
