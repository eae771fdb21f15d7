// Where the music is found: the working folder first, then beside the program, then ../share/hovetra/
// from the program's folder; a --music file alone when one is given.
#include "platform/music_path.h"

// POSIX folders and working directory; the Windows program's search is run under Wine by the release
// tests (hovetra.exe from another folder, its music beside it).
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *NAME = "Morv-Quintaleb.ogg";

class MusicPath : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "music-path-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern + "/";
        for (const char *dir : {"work", "bin", "share", "share/hovetra"})
            ASSERT_EQ(mkdir((root_ + dir).c_str(), 0755), 0);
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir((root_ + "work").c_str()), 0);
    }
    void TearDown() override {
        if (chdir(old_cwd_) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
        std::string command = "rm -rf '" + root_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
        platform::set_music_file(nullptr);
    }
    void put(const std::string &dir) {
        std::FILE *f = std::fopen((root_ + dir + "/" + NAME).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::string root_;
    char old_cwd_[4096];
};

TEST_F(MusicPath, FirstPlaceHoldingTheFileWins) {
    struct Case {
        std::vector<std::string> holding;
        std::string expected; // relative to the root; NAME alone for the working folder or none
    };
    const Case cases[] = {
        {{"work", "bin", "share/hovetra"}, NAME},
        {{"bin", "share/hovetra"}, std::string("bin/") + NAME},
        {{"share/hovetra"}, std::string("bin/../share/hovetra/") + NAME},
        {{}, NAME},
    };
    for (const Case &c : cases) {
        for (const char *dir : {"work", "bin", "share/hovetra"})
            std::remove((root_ + dir + "/" + NAME).c_str());
        for (const std::string &dir : c.holding) put(dir);
        std::string expected = c.expected == NAME ? c.expected : root_ + c.expected;
        EXPECT_EQ(platform::find_music_file_from(NAME, (root_ + "bin/").c_str()), expected)
            << c.holding.size() << " places hold the file";
    }
}

TEST_F(MusicPath, NoProgramFolderMeansTheWorkingFolderOnly) {
    put("bin");
    EXPECT_STREQ(platform::find_music_file_from(NAME, ""), NAME);
}

TEST_F(MusicPath, MusicOptionIsTheOnlyPlaceTried) {
    put("work");
    platform::set_music_file("/nonexistent/song.ogg");
    EXPECT_STREQ(platform::find_music_file(NAME), "/nonexistent/song.ogg");
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
    std::string folder = platform::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    struct stat info;
    EXPECT_EQ(stat((folder + "test_platform").c_str(), &info), 0) << folder;
}

} // namespace

#endif
