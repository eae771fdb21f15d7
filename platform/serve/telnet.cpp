// Telnet parsing and option negotiation for the server's viewers.
#include "platform/serve/telnet.h"

#include <cstring>

namespace platform::telnet {
namespace {

// Builds an event with columns and rows zero; only end_sub fills them in, for a WindowSize event.
Event event(EventKind kind, uint8_t byte = 0) {
    return Event{kind, byte, 0, 0};
}

// A finished subnegotiation: a window size of exactly four bytes, or a terminal type.
Event end_sub(Parser *parser) {
    // A subnegotiation counts only if none of it was dropped past SUB_MAX and it holds at least
    // the option byte.
    bool whole = !parser->sub_overflow && parser->sub_length > 0;
    const uint8_t *s = parser->sub;
    int n = parser->sub_length;
    // The parser returns to data and the buffer is cleared before the content is judged, so every
    // IAC SE ends the subnegotiation, whether or not it is recognised.
    parser->state = State::Data;
    parser->sub_length = 0;
    parser->sub_overflow = false;
    // NAWS carries the option byte, then width and height as big-endian 16-bit values: bytes 31 0
    // 80 0 24 give 80 columns and 24 rows. An escaped IAC IAC inside it was already stored as a
    // single 255.
    if (whole && s[0] == OPTION_NAWS && n == 5) {
        Event e = event(EventKind::WindowSize);
        e.columns = static_cast<uint16_t>(s[1] << 8 | s[2]);
        e.rows = static_cast<uint16_t>(s[3] << 8 | s[4]);
        return e;
    }
    if (whole && s[0] == OPTION_TTYPE && n >= 2 && s[1] == TTYPE_IS) {
        // The length is restored so that terminal_type can read the name from sub[2] onward. It
        // stays until the next SB, because data bytes never touch sub.
        parser->sub_length = n; // kept for terminal_type
        return event(EventKind::TerminalType);
    }
    return event(EventKind::None);
}

// The byte after IAC, outside a subnegotiation.
Event command(Parser *parser, uint8_t byte) {
    // The parser goes back to data first, so that any command not setting another state ends here.
    parser->state = State::Data;
    switch (byte) {
    case IAC:
        return event(EventKind::Data, IAC);
    case WILL:
    case WONT:
    case DO:
    case DONT:
        // The verb is kept for the option byte that follows. feed maps it by subtracting WILL,
        // which relies on WILL to DONT being 251 to 254.
        parser->verb = byte;
        parser->state = State::Option;
        return event(EventKind::None);
    case SB:
        parser->sub_length = 0;
        parser->sub_overflow = false;
        parser->state = State::Sub;
        return event(EventKind::None);
    case IP:
    case BRK:
        return event(EventKind::Interrupt);
    default:
        return event(EventKind::None); // NOP, GA, AYT, a stray SE, or no command at all: ignored
    }
}

} // namespace

void reset_parser(Parser *parser) {
    std::memset(parser, 0, sizeof *parser);
    parser->state = State::Data;
}

Event feed(Parser *parser, uint8_t byte) {
    switch (parser->state) {
    case State::Data:
        if (byte == IAC) {
            parser->state = State::Command;
            return event(EventKind::None);
        }
        // Outside a subnegotiation, a NUL is never passed to the keyboard.
        if (byte == 0) return event(EventKind::None); // the NUL of CR NUL, or padding
        return event(EventKind::Data, byte);
    case State::Command:
        return command(parser, byte);
    case State::Option: {
        parser->state = State::Data;
        EventKind kinds[4] = {EventKind::Will, EventKind::Wont, EventKind::Do, EventKind::Dont};
        // verb - WILL gives 0 to 3: WILL 251 maps to Will, and DONT 254 maps to Dont.
        return event(kinds[parser->verb - WILL], byte);
    }
    case State::Sub:
        if (byte == IAC) {
            parser->state = State::SubCommand;
            return event(EventKind::None);
        }
        // A data byte inside a subnegotiation falls through to be stored below.
        break;
    case State::SubCommand:
        if (byte == SE) return end_sub(parser);
        // The subnegotiation is discarded, and the byte is handled as an ordinary command.
        if (byte != IAC) { // a command inside a subnegotiation: the subnegotiation is broken off
            parser->sub_length = 0;
            parser->sub_overflow = false;
            return command(parser, byte);
        }
        parser->state = State::Sub; // IAC IAC: a data byte 255
        break;
    }
    // Bytes past SUB_MAX are not stored; only the flag is set, so end_sub drops the whole
    // subnegotiation rather than act on a truncated one.
    if (parser->sub_length < SUB_MAX)
        parser->sub[parser->sub_length++] = byte;
    else
        parser->sub_overflow = true;
    return event(EventKind::None);
}

void terminal_type(const Parser &parser, char *name) {
    int n = 0;
    // Starts at 2 to skip the option byte and IS; it stops at TYPE_MAX characters, which is why
    // name needs one more byte for the terminator.
    for (int k = 2; k < parser.sub_length && n < TYPE_MAX; ++k) {
        uint8_t c = parser.sub[k];
        name[n++] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    name[n] = 0;
}

size_t open_negotiation(Negotiation *negotiation, uint8_t *out) {
    std::memset(negotiation, 0, sizeof *negotiation);
    const uint8_t opening[OPENING_BYTES] = {IAC, WILL, OPTION_ECHO, IAC, WILL, OPTION_SGA,
                                            IAC, DO,   OPTION_NAWS, IAC, DO,   OPTION_TTYPE};
    std::memcpy(out, opening, OPENING_BYTES);
    return OPENING_BYTES;
}

namespace {

size_t put3(uint8_t *out, uint8_t verb, uint8_t option) {
    out[0] = IAC;
    out[1] = verb;
    out[2] = option;
    return 3;
}

// Refuses an option the server does not do, the first time only.
size_t refuse(Negotiation *n, uint8_t verb, uint8_t option, uint8_t *out) {
    // refused is a 256-bit set: option 24 maps to byte 3, bit 0x01. A repeated request gets no
    // bytes, so a client that keeps asking cannot start a loop.
    uint8_t bit = static_cast<uint8_t>(1u << (option & 7));
    if (n->refused[option >> 3] & bit) return 0;
    n->refused[option >> 3] |= bit;
    return put3(out, verb, option);
}

// The client's answer to one of our WILLs: DO agrees, DONT refuses (and a refusal of something we
// had is confirmed with WONT, as the protocol asks).
size_t our_option(bool *answered, bool *on, bool agreed, uint8_t option, uint8_t *out) {
    // echo_on and sga_on start false after open_negotiation, so a first DONT sends nothing. DO
    // followed by DONT sends IAC WONT for the option.
    bool was_on = *on;
    *answered = true;
    *on = agreed;
    return !agreed && was_on ? put3(out, WONT, option) : 0;
}

} // namespace

size_t answer(Negotiation *n, const Event &e, uint8_t *out) {
    switch (e.kind) {
    case EventKind::Do:
    case EventKind::Dont: {
        n->telnet_seen = true;
        bool agreed = e.kind == EventKind::Do;
        if (e.byte == OPTION_ECHO) return our_option(&n->echo_answered, &n->echo_on, agreed, e.byte, out);
        if (e.byte == OPTION_SGA) return our_option(&n->sga_answered, &n->sga_on, agreed, e.byte, out);
        // A DO for any other option is refused once with WONT; a DONT for an option never on needs
        // no answer.
        return agreed ? refuse(n, WONT, e.byte, out) : 0;
    }
    case EventKind::Will:
    case EventKind::Wont: {
        n->telnet_seen = true;
        bool offered = e.kind == EventKind::Will;
        if (e.byte == OPTION_NAWS) {
            n->naws_answered = true;
            n->naws_on = offered;
            return 0;
        }
        if (e.byte == OPTION_TTYPE) {
            n->ttype_answered = true;
            n->ttype_on = offered;
            // SEND is asked only on the first WILL TTYPE; these six bytes set ANSWER_BYTES_MAX.
            if (!offered || n->type_asked) return 0;
            n->type_asked = true;
            const uint8_t ask[6] = {IAC, SB, OPTION_TTYPE, TTYPE_SEND, IAC, SE};
            std::memcpy(out, ask, sizeof ask);
            return sizeof ask;
        }
        return offered ? refuse(n, DONT, e.byte, out) : 0;
    }
    case EventKind::WindowSize:
        n->telnet_seen = true;
        // A window report alone marks NAWS as agreed, even without a WILL.
        n->naws_answered = true;
        n->naws_on = true;
        n->columns = e.columns;
        n->rows = e.rows;
        return 0;
    case EventKind::TerminalType:
    case EventKind::Interrupt:
        n->telnet_seen = true;
        return 0;
    default:
        return 0;
    }
}

bool negotiation_done(const Negotiation &n) {
    // Each of the four opening requests must have an answer, agreed or refused.
    return n.echo_answered && n.sga_answered && n.naws_answered && n.ttype_answered;
}

} // namespace platform::telnet
