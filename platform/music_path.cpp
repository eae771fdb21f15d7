// The music file's search: working folder, the program's folder, ../share/hovetra/ from it.
#include "platform/music_path.h"

#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {
namespace {

// PATH_SIZE bounds both Found and Folder, and a path that would not fit is skipped rather than cut
// short.
constexpr int PATH_SIZE = 4096;
const char *ChosenFile = nullptr; // from --music
// Each try_path overwrites Found, so a pointer returned by a search stays valid only until the
// next search.
char Found[PATH_SIZE];
char Folder[PATH_SIZE];

bool is_readable(const char *path) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Found = folder + tail + name, when it fits and the file can be read.
bool try_path(const char *folder, const char *tail, const char *name) {
    // snprintf returns the length it would have needed, so a result of PATH_SIZE or more means the
    // path was cut, and it is rejected before any open.
    int length = std::snprintf(Found, sizeof Found, "%s%s%s", folder, tail, name);
    return length > 0 && length < PATH_SIZE && is_readable(Found);
}

bool is_separator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

} // namespace

bool set_music_file(const char *path) {
    ChosenFile = path;
    return true;
}

const char *program_folder() {
#ifdef _WIN32
    DWORD length = GetModuleFileNameA(nullptr, Folder, PATH_SIZE);
    // GetModuleFileNameA fills the whole buffer when the name is cut, so both that case and
    // failure leave an empty folder.
    if (length == 0 || length >= static_cast<DWORD>(PATH_SIZE)) length = 0;
#else
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", Folder, PATH_SIZE - 1);
    if (length < 0) length = 0;
#endif
    Folder[length] = '\0';
    while (length > 0 && !is_separator(Folder[length - 1])) Folder[--length] = '\0';
    return Folder;
}

const char *find_music_file_from(const char *name, const char *folder) {
    if (try_path("", "", name)) return Found;
    // An empty folder means program_folder could not tell, so the share path is not tried relative
    // to the working folder.
    if (folder[0] != '\0') {
#ifdef _WIN32
        const char *share = "..\\share\\hovetra\\";
#else
        const char *share = "../share/hovetra/";
#endif
        if (try_path(folder, "", name)) return Found;
        if (try_path(folder, share, name)) return Found;
    }
    // The name comes back unchanged, so the caller's open fails as it would have.
    return name;
}

const char *find_music_file(const char *name) {
    if (ChosenFile) return ChosenFile;
    return find_music_file_from(name, program_folder());
}

} // namespace platform
