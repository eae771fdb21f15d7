// Where the music file is found: the working folder first, then beside the program, then in
// ../share/hovetra/ from the program's folder, so an installed or unpacked tree works from anywhere.
#pragma once

namespace platform {

// --music FILE: only this file is tried from now on. Always true (the file is checked when opened).
bool set_music_file(const char *path);
// The file to open for the music called `name`: the --music file when one was given; else the first
// readable one of name in the working folder, beside the program and in ../share/hovetra/; else name
// itself, whose open then fails as it would have.
const char *find_music_file(const char *name);
// The same search from a given program folder (ending in a separator); for the tests.
const char *find_music_file_from(const char *name, const char *program_folder);
// The folder of the running program, ending in a separator; "" when it cannot be told.
const char *program_folder();

} // namespace platform
