// The demo's command line: --help and --version on standard output with exit 0, one line on standard
// error and exit 2 for what it does not take, and an answer that cannot be written is an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef HOVETRA_DEMO_BIN
// Without a path from the build, execv is handed an empty name, it fails, and the child exits 127,
// so every test sees status 127 rather than the one it expects.
#define HOVETRA_DEMO_BIN ""
#endif
#ifndef HOVETRA_PROJECT_VERSION
#define HOVETRA_PROJECT_VERSION ""
#endif

namespace {

struct Result {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Reads until end of file or a read error, however many reads that takes, then closes the
// descriptor, so each pipe end is closed exactly once here.
std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Runs the demo with the arguments, standard output to stdout_path when given, else to a pipe.
Result run_demo(const std::vector<std::string> &args, const char *stdout_path = nullptr) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // With a path, that file takes the pipe's place as standard output, and the parent's read
        // of out[0] then only waits for the child to end.
        int target = stdout_path ? open(stdout_path, O_WRONLY) : out[1];
        dup2(target, 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // argv[0] is the binary's own path, as a shell would pass it.
        std::vector<char *> argv{const_cast<char *>(HOVETRA_DEMO_BIN)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(HOVETRA_DEMO_BIN, argv.data());
        // Reached only when execv fails; _exit skips the atexit handlers and the stdio buffers
        // copied from the test process, and 127 marks the failed start.
        _exit(127);
    }
    // The parent drops its write ends so that read_all sees end of file once the child's copies
    // close.
    close(out[1]);
    close(err[1]);
    Result run;
    run.out = read_all(out[0]);
    run.err = read_all(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal leaves status at -1, which matches no expected exit code.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

size_t count_lines(const std::string &text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(CommandLine, HelpListsEveryOptionOnStandardOutput) {
    Result run = run_demo({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // rfind with position 0 only compares at the start, so this checks for a prefix.
    EXPECT_EQ(run.out.rfind("usage: hovetra ", 0), 0u) << run.out;
    for (const char *option :
         {"--window", "--terminal", "--music FILE", "--help", "--version", "HOVETRA_FPS"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " missing from:\n" << run.out;
}

TEST(CommandLine, VersionIsTheProjectsVersion) {
    Result run = run_demo({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string expected = std::string("hovetra ") + HOVETRA_PROJECT_VERSION;
    EXPECT_EQ(run.out.rfind(expected, 0), 0u) << run.out;
    // Either the line is exactly the expected text plus its newline, or the text goes on with "
    // (git ".
    EXPECT_TRUE(run.out.size() == expected.size() + 1 || run.out.compare(expected.size(), 6, " (git ") == 0)
        << run.out;
    EXPECT_EQ(count_lines(run.out), 1u);
}

TEST(CommandLine, WhatItDoesNotTakeIsOneLineAndExitTwo) {
    // An unknown option, --music with no FILE, an unknown option ahead of --help so that --help
    // does not win, and a stray argument after --window.
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"}, {"--music"}, {"-x", "--help"}, {"--window", "extra"}};
    for (const auto &args : cases) {
        Result run = run_demo(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(count_lines(run.err), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("hovetra: ", 0), 0u) << run.err;
    }
}

TEST(CommandLine, AnswerThatCannotBeWrittenFails) {
    // Every write to /dev/full fails for want of space, so the answer cannot be written.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    for (const char *option : {"--help", "--version"}) {
        Result run = run_demo({option}, "/dev/full");
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(count_lines(run.err), 1u) << run.err;
    }
}

} // namespace
