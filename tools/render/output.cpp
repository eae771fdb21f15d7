// hovetra-render's output files: checked writes, temporary names renamed when complete, cleanup on exit.
#include "output.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace render_output {
namespace {

constexpr size_t BUFFER_SIZE = 64 * 1024;
constexpr int MADE_FOLDERS = 4; // --png and --dump, with room to spare

// One output file. The signal handler reads used, fd and temp, so they change only with the cleanup
// signals blocked.
struct Slot {
    volatile sig_atomic_t used;
    int fd;              // -1 when closed or written by a helper
    bool in_place;       // an existing device or FIFO: no temporary, no rename
    bool failed;         // a write failed; the reason is in Error
    char path[PATH_MAX]; // the final name (through a symbolic link, its target)
    char temp[PATH_MAX]; // the temporary name; empty when in place
    size_t buffered;
    char buffer[BUFFER_SIZE];
};

Slot Slots[OUTPUT_SLOTS];
char MadeFolders[MADE_FOLDERS][PATH_MAX]; // folders this run made, removed on cleanup if still empty
volatile sig_atomic_t MadeFolderCount = 0;
volatile sig_atomic_t Helper = 0; // pid of the process writing the video, 0 when none
char Error[PATH_MAX + 256];
sigset_t CleanupSignals;
const int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void block_cleanup(sigset_t *old) {
    sigprocmask(SIG_BLOCK, &CleanupSignals, old);
}

void unblock_cleanup(const sigset_t *old) {
    sigprocmask(SIG_SETMASK, old, nullptr);
}

void set_error(const char *path, int error) {
    std::snprintf(Error, sizeof Error, "cannot write '%s': %s", path, std::strerror(error));
}

void set_option_error(const char *option, const char *path, const char *reason) {
    std::snprintf(Error, sizeof Error, "cannot write '%s' (%s): %s", path, option, reason);
}

// Only async-signal-safe calls: this runs inside the signal handler too.
void remove_everything() {
    pid_t helper = Helper;
    if (helper > 0) {
        kill(helper, SIGKILL); // its output is being thrown away; no need to let it finish
        while (waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
        }
        Helper = 0;
    }
    for (Slot &s : Slots) {
        if (!s.used) continue;
        if (s.fd >= 0) close(s.fd);
        s.fd = -1;
        if (s.temp[0]) unlink(s.temp);
        s.used = 0;
    }
    for (int i = MadeFolderCount - 1; i >= 0; --i) rmdir(MadeFolders[i]); // fails, as it should, unless empty
    MadeFolderCount = 0;
}

void on_cleanup_signal(int sig) {
    remove_everything();
    signal(sig, SIG_DFL); // then die of the same signal, so the caller sees what happened
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

// The folder part of PATH: "." for a bare name, "/" for a name at the root.
void folder_of(const char *path, char *folder) {
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(folder, ".");
    } else if (slash == path) {
        std::strcpy(folder, "/");
    } else {
        size_t n = static_cast<size_t>(slash - path);
        std::memcpy(folder, path, n);
        folder[n] = '\0';
    }
}

enum class Target { NEW_FILE, REGULAR, IN_PLACE, FAILED };

// What writing PATH would do: NEW_FILE or REGULAR through a temporary, IN_PLACE straight into it. REGULAR and
// NEW_FILE give the name to rename onto (a symbolic link's target, so the link stays), IN_PLACE the path
// itself; FAILED leaves errno or a reason.
Target classify(const char *path, char *final_path, const char **reason) {
    *reason = nullptr;
    if (std::strlen(path) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return Target::FAILED;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno != ENOENT) return Target::FAILED;
        struct stat link;
        if (lstat(path, &link) == 0) {
            *reason = "it is a symbolic link to a missing file";
            return Target::FAILED;
        }
        std::strcpy(final_path, path);
        return Target::NEW_FILE;
    }
    if (S_ISDIR(st.st_mode)) {
        *reason = "it is a folder";
        return Target::FAILED;
    }
    if (S_ISSOCK(st.st_mode)) {
        *reason = "it is a socket";
        return Target::FAILED;
    }
    // /dev/stdout, /proc/self/fd/N and the like name an open file, so write into that file itself.
    bool names_open_file = std::strncmp(path, "/dev/", 5) == 0 || std::strncmp(path, "/proc/", 6) == 0;
    if (!S_ISREG(st.st_mode) || names_open_file) {
        std::strcpy(final_path, path);
        return Target::IN_PLACE;
    }
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!realpath(path, final_path)) return Target::FAILED;
    } else {
        std::strcpy(final_path, path);
    }
    return Target::REGULAR;
}

// Opens (or for a helper, only creates) the file a new slot writes; -1 with Error set.
int start_output(const char *path, bool for_helper) {
    int index = -1;
    for (int i = 0; i < OUTPUT_SLOTS && index < 0; ++i)
        if (!Slots[i].used) index = i;
    if (index < 0) {
        std::snprintf(Error, sizeof Error, "cannot write '%s': too many open outputs", path);
        return -1;
    }
    Slot &s = Slots[index];
    const char *reason = nullptr;
    Target target = classify(path, s.path, &reason);
    if (target == Target::FAILED) {
        if (reason)
            std::snprintf(Error, sizeof Error, "cannot write '%s': %s", path, reason);
        else
            set_error(path, errno);
        return -1;
    }
    s.in_place = target == Target::IN_PLACE;
    s.failed = false;
    s.buffered = 0;
    s.temp[0] = '\0';
    int fd = -1;
    if (s.in_place && !for_helper) {
        fd = open(s.path, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC); // a FIFO waits for its reader
        if (fd < 0) {
            set_error(path, errno);
            return -1;
        }
    }
    sigset_t old;
    block_cleanup(&old); // a temporary is registered in the same breath as it is made
    if (!s.in_place) {
        char temp[PATH_MAX];
        int n = std::snprintf(temp, sizeof temp, "%s.partial-%d", s.path, static_cast<int>(getpid()));
        if (n < 0 || static_cast<size_t>(n) >= sizeof temp) {
            unblock_cleanup(&old);
            set_error(path, ENAMETOOLONG);
            return -1;
        }
        std::memcpy(s.temp, temp, static_cast<size_t>(n) + 1);
        fd = open(s.temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        struct stat st;
        if (fd >= 0 && target == Target::REGULAR && stat(s.path, &st) == 0 &&
            fchmod(fd, st.st_mode & 07777) != 0) { // the replacement keeps the old file's permissions
            int error = errno;
            close(fd);
            unlink(s.temp);
            unblock_cleanup(&old);
            set_error(path, error);
            return -1;
        }
    }
    if (fd < 0 && !s.in_place) {
        int error = errno;
        unblock_cleanup(&old);
        set_error(path, error);
        return -1;
    }
    if (for_helper && fd >= 0) {
        close(fd); // the helper opens the temporary itself; it exists now so the name stays ours
        fd = -1;
    }
    s.fd = fd;
    s.used = 1;
    unblock_cleanup(&old);
    return index;
}

bool write_all(Slot &s, const void *data, size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(s.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s.failed = true;
            set_error(s.path, n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool flush(Slot &s) {
    if (s.failed) return false;
    size_t n = s.buffered;
    s.buffered = 0;
    return n == 0 || write_all(s, s.buffer, n);
}

} // namespace

void install_cleanup() {
    sigemptyset(&CleanupSignals);
    for (int sig : CLEANUP_SIGNALS) sigaddset(&CleanupSignals, sig);
    for (Slot &s : Slots) s.fd = -1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_cleanup_signal;
    action.sa_mask = CleanupSignals;
    for (int sig : CLEANUP_SIGNALS) {
        struct sigaction old;
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr); // nohup and friends keep theirs
    }
    signal(SIGPIPE, SIG_IGN); // a closed reader shows as EPIPE on the write
    signal(SIGXFSZ, SIG_IGN); // a file-size limit shows as EFBIG, like a full disk
}

bool check_output_file(const char *option, const char *path) {
    char final_path[PATH_MAX];
    const char *reason = nullptr;
    Target target = classify(path, final_path, &reason);
    if (target == Target::FAILED) {
        set_option_error(option, path, reason ? reason : std::strerror(errno));
        return false;
    }
    if (target == Target::IN_PLACE) {
        if (access(final_path, W_OK) == 0) return true;
        set_option_error(option, path, std::strerror(errno));
        return false;
    }
    char folder[PATH_MAX];
    folder_of(final_path, folder);
    struct stat st;
    if (stat(folder, &st) != 0) {
        set_option_error(option, path, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        set_option_error(option, path, std::strerror(ENOTDIR));
        return false;
    }
    if (access(folder, W_OK | X_OK) != 0) {
        set_option_error(option, path, std::strerror(errno));
        return false;
    }
    return true;
}

bool check_output_directory(const char *option, const char *dir) {
    if (std::strlen(dir) >= PATH_MAX) {
        set_option_error(option, dir, std::strerror(ENAMETOOLONG));
        return false;
    }
    if (mkdir(dir, 0777) == 0) {
        if (MadeFolderCount < MADE_FOLDERS) {
            std::strcpy(MadeFolders[MadeFolderCount], dir);
            MadeFolderCount = MadeFolderCount + 1;
        }
    } else if (errno != EEXIST) {
        set_option_error(option, dir, std::strerror(errno));
        return false;
    }
    struct stat st;
    if (stat(dir, &st) != 0) {
        set_option_error(option, dir, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        set_option_error(option, dir, "it is not a folder");
        return false;
    }
    if (access(dir, W_OK | X_OK) != 0) {
        set_option_error(option, dir, std::strerror(errno));
        return false;
    }
    return true;
}

int open_output(const char *path) {
    return start_output(path, false);
}

int reserve_output(const char *path) {
    return start_output(path, true);
}

const char *output_write_path(int slot) {
    const Slot &s = Slots[slot];
    return s.in_place ? s.path : s.temp;
}

bool output_in_place(int slot) {
    return Slots[slot].in_place;
}

bool write_output(int slot, const void *data, size_t size) {
    Slot &s = Slots[slot];
    if (s.failed) return false;
    if (s.buffered + size > BUFFER_SIZE && !flush(s)) return false;
    if (size >= BUFFER_SIZE) return write_all(s, data, size);
    std::memcpy(s.buffer + s.buffered, data, size);
    s.buffered += size;
    return true;
}

bool print_output(int slot, const char *format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= sizeof line) {
        Slots[slot].failed = true;
        std::snprintf(Error, sizeof Error, "cannot write '%s': line too long", Slots[slot].path);
        return false;
    }
    return write_output(slot, line, static_cast<size_t>(n));
}

bool close_output(int slot) {
    Slot &s = Slots[slot];
    bool ok = s.fd < 0 || flush(s);
    if (!ok) s.failed = true;
    sigset_t old;
    block_cleanup(&old);
    if (s.fd >= 0) {
        int fd = s.fd;
        s.fd = -1;
        if (close(fd) != 0 && errno != EINTR && ok) { // Linux has closed the descriptor even on EINTR
            ok = false;
            set_error(s.path, errno);
        }
    }
    if (ok && s.failed) ok = false;
    if (ok && s.temp[0] && rename(s.temp, s.path) != 0) {
        ok = false;
        set_error(s.path, errno);
    }
    if (!ok && s.temp[0]) unlink(s.temp);
    s.used = 0;
    unblock_cleanup(&old);
    return ok;
}

bool write_output_file(const char *path, const void *data, size_t size) {
    int slot = open_output(path);
    if (slot < 0) return false;
    bool ok = write_output(slot, data, size);
    return close_output(slot) && ok;
}

void watch_helper(pid_t pid) {
    Helper = pid;
}

void forget_helper() {
    Helper = 0;
}

void discard_outputs() {
    sigset_t old;
    block_cleanup(&old);
    remove_everything();
    unblock_cleanup(&old);
}

bool finish_stdout() {
    errno = 0;
    bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        std::snprintf(Error, sizeof Error, "cannot write to standard output: %s",
                      error ? std::strerror(error) : "write error");
    return ok;
}

const char *output_error() {
    return Error;
}

} // namespace render_output
