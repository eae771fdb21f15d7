// The programs' shared command-line reader: options from a table, --help and --version.
#include "platform/command_line.h"
#include "platform/version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr int HELP_COLUMN = 24; // where the help of each option starts

const Option BUILT_IN[] = {
    {"--help", nullptr, "print this text and exit", nullptr},
    {"--version", nullptr, "print the program's name and version and exit", nullptr},
};

// One option's line: its name and value at the left, its help from HELP_COLUMN on; a help with line
// breaks goes on under itself.
void print_option(const Option &option) {
    char left[64];
    if (option.value_name)
        std::snprintf(left, sizeof left, "  %s %s", option.name, option.value_name);
    else
        std::snprintf(left, sizeof left, "  %s", option.name);
    if (static_cast<int>(std::strlen(left)) >= HELP_COLUMN - 1)
        std::printf("%s\n%*s", left, HELP_COLUMN, "");
    else
        std::printf("%-*s", HELP_COLUMN, left);
    for (const char *c = option.help; *c; ++c) {
        std::putchar(*c);
        if (*c == '\n') std::printf("%*s", HELP_COLUMN, "");
    }
    std::putchar('\n');
}

// Ends the process once the answer is out: 0, or 2 when standard output refused it (a full disk, say).
[[noreturn]] void exit_after_answer(const char *program) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", program);
        std::exit(2);
    }
    std::exit(0);
}

} // namespace

void print_usage(const char *program, const ProgramHelp &help, const Option *options, int option_count) {
    std::printf("usage: %s %s\n", program, help.usage);
    if (help.about) std::printf("\n%s\n", help.about);
    std::printf("\nOptions:\n");
    for (int i = 0; i < option_count; ++i) print_option(options[i]);
    for (const Option &option : BUILT_IN) print_option(option);
    if (help.notes) std::printf("\n%s\n", help.notes);
}

bool read_command_line(int argc, char **argv, const char *program, const ProgramHelp &help,
                       const Option *options, int option_count) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_usage(program, help, options, option_count);
            exit_after_answer(program);
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", program, version_text());
            exit_after_answer(program);
        }
        const Option *found = nullptr;
        for (int k = 0; k < option_count && !found; ++k)
            if (std::strcmp(arg, options[k].name) == 0) found = &options[k];
        if (!found) {
            std::fprintf(stderr, "%s: unknown option '%s' (see --help)\n", program, arg);
            return false;
        }
        const char *value = nullptr;
        if (found->value_name) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: missing %s after %s\n", program, found->value_name, arg);
                return false;
            }
            value = argv[++i];
        }
        if (!found->take(value)) {
            std::fprintf(stderr, "%s: bad value '%s' for %s\n", program, value ? value : "", arg);
            return false;
        }
    }
    return true;
}

} // namespace platform
