// Telnet for a viewer's connection: a byte-at-a-time parser of what the client sends, and the few
// options the server asks for (echo and go-ahead suppression for character mode, window size,
// terminal type). Pure code over caller-owned state: no sockets, no clock.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::telnet {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250;
constexpr uint8_t IP = 244, BRK = 243, SE = 240;
constexpr uint8_t OPTION_ECHO = 1, OPTION_SGA = 3, OPTION_TTYPE = 24, OPTION_NAWS = 31;
constexpr uint8_t TTYPE_IS = 0, TTYPE_SEND = 1;
constexpr int SUB_MAX = 48;  // subnegotiation bytes kept; longer ones are dropped whole
constexpr int TYPE_MAX = 32; // terminal type characters kept

enum class EventKind : uint8_t {
    None, // the byte was part of a command, or was dropped
    Data, // byte: a data byte for the keyboard
    Will, // byte: the option the client offers (WILL), refuses (WONT), asks for (DO) or
    Wont, //       asks us to stop (DONT)
    Do,
    Dont,
    WindowSize,   // columns, rows: a complete NAWS subnegotiation
    TerminalType, // the parser's sub holds "IS" and the name: see terminal_type
    Interrupt,    // IAC IP or IAC BRK: the client's interrupt key
};

struct Event {
    EventKind kind;
    uint8_t byte;
    uint16_t columns, rows;
};

// Where the parser is between bytes.
enum class State : uint8_t { Data, Command, Option, Sub, SubCommand };

struct Parser {
    State state;
    uint8_t verb;         // WILL, WONT, DO or DONT while an option byte is due
    uint8_t sub[SUB_MAX]; // the subnegotiation so far, option byte first
    int sub_length;
    bool sub_overflow; // longer than SUB_MAX: dropped at its end
};
void reset_parser(Parser *parser);
// Takes one byte from the client and returns what it completed.
Event feed(Parser *parser, uint8_t byte);
// The terminal type of the last TerminalType event: printable ASCII only, at most TYPE_MAX characters,
// into name (room for TYPE_MAX + 1).
void terminal_type(const Parser &parser, char *name);

// What has been agreed with the client, and what the server answers.
struct Negotiation {
    bool echo_answered, sga_answered, naws_answered, ttype_answered;
    bool echo_on, sga_on; // the client let us echo and suppress go-aheads: character mode
    bool naws_on, ttype_on;
    bool type_asked;        // the terminal type was asked for (once)
    bool telnet_seen;       // the client sent a telnet command: it speaks telnet
    uint8_t refused[32];    // bit per option refused once; later requests for it get no answer
    uint16_t columns, rows; // 0 until the client reports its window
};
constexpr size_t OPENING_BYTES = 12;
// Resets the negotiation and writes the server's opening requests: WILL ECHO, WILL SGA, DO NAWS,
// DO TTYPE (OPENING_BYTES bytes).
size_t open_negotiation(Negotiation *negotiation, uint8_t *out);
constexpr size_t ANSWER_BYTES_MAX = 6;
// Notes an event in the negotiation and writes the answer it needs, if any (at most ANSWER_BYTES_MAX
// bytes); returns the count. Requests for options the server does not do are refused once each, and
// nothing is answered that would confirm a state already agreed, so the two sides cannot loop.
size_t answer(Negotiation *negotiation, const Event &event, uint8_t *out);
// All four requests have been answered.
bool negotiation_done(const Negotiation &negotiation);

} // namespace platform::telnet
