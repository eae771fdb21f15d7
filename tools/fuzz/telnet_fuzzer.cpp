// libFuzzer target for the viewers' telnet parser and negotiation: any bytes a client sends are parsed
// one at a time without reading past them, answers stay within their bound, names stay printable.
#include "platform/serve/telnet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace platform::telnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Parser parser;
    reset_parser(&parser);
    Negotiation negotiation;
    uint8_t out[OPENING_BYTES > ANSWER_BYTES_MAX ? OPENING_BYTES : ANSWER_BYTES_MAX];
    open_negotiation(&negotiation, out);
    size_t answered = 0;
    for (size_t k = 0; k < size; ++k) {
        Event e = feed(&parser, data[k]);
        if (parser.sub_length < 0 || parser.sub_length > SUB_MAX) std::abort();
        size_t n = answer(&negotiation, e, out);
        if (n > ANSWER_BYTES_MAX) std::abort();
        answered += n;
        if (e.kind == EventKind::TerminalType) {
            char name[TYPE_MAX + 1];
            terminal_type(parser, name);
            for (int c = 0; name[c]; ++c)
                if (name[c] < 0x20 || name[c] > 0x7e || c >= TYPE_MAX) std::abort();
        }
        if (e.kind == EventKind::Data && e.byte == 0) std::abort(); // NUL never reaches the keys
    }
    // Each option is refused at most once and each of ours confirmed off at most once per agreement, so
    // the answers cannot outgrow the input: no amplification loop.
    if (answered > 3 * size + 6) std::abort();
    return 0;
}
