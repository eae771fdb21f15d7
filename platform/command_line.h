// The programs' command lines: one table of options per program, read by one routine that also answers
// --help and --version the same way for all of them.
#pragma once

namespace platform {

// One option: its name, the name of its value (null for a flag), one line of help, and the routine that
// takes it (given the value, or null for a flag); false from it means the value is refused.
struct Option {
    const char *name;
    const char *value_name;
    const char *help;
    bool (*take)(const char *value);
};

// What a program says about itself in --help: the first line after "usage:", a paragraph before the
// options and one after them (either may be null).
struct ProgramHelp {
    const char *usage;
    const char *about;
    const char *notes;
};

// Reads argv[1..] against the table. --help prints the usage to standard output and --version the
// program's name and version; both then end the process with 0 (with 2 when standard output cannot be
// written). False after one line on standard error for an unknown option, a missing or refused value.
bool read_command_line(int argc, char **argv, const char *program, const ProgramHelp &help,
                       const Option *options, int option_count);

// Prints the usage text of a table to standard output (for programs that print it themselves).
void print_usage(const char *program, const ProgramHelp &help, const Option *options, int option_count);

} // namespace platform
