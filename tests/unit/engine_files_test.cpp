// The writable folder: made when missing, and a folder that cannot be made or written is named as
// such (the game runs on without it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/store/files.h"

namespace {

namespace fs = std::filesystem;

TEST(FilesTest, WritableFolderIsMadeAndTriedAtStart) {
    char pattern[] = "/tmp/files-test-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/plain-file") << "x";
    struct Case {
        const char* what;
        std::string folder;
        bool usable;
    } cases[] = {
        {"a missing folder is made", dir + "/new/inner", true},
        {"an existing folder", dir, true},
        {"a folder under a plain file cannot be made", dir + "/plain-file/sub", false},
        {"a plain file is no folder", dir + "/plain-file", false},
    };
    for (const Case& c : cases) {
        engine::Files files(dir, c.folder);
        EXPECT_EQ(files.writableProblem().empty(), c.usable) << c.what << ": " << files.writableProblem();
        if (c.usable) {
            EXPECT_TRUE(fs::is_directory(c.folder)) << c.what;
            EXPECT_TRUE(files.writeWritable(files.writablePath() + "saved.txt", "data")) << c.what;
            // The trial leaves nothing behind.
            EXPECT_FALSE(fs::exists(files.writablePath() + ".write-test")) << c.what;
        }
    }
    fs::remove_all(dir);
}

// A folder named relative to the working folder is used as an absolute one, so what the game saves
// there reads back through the same path (a relative path would be looked up in the package).
TEST(FilesTest, ARelativeWritableFolderBecomesAbsolute) {
    char pattern[] = "/tmp/files-test-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    {
        engine::Files files(dir + "/pkg", "saves");
        EXPECT_EQ(files.writablePath(), dir + "/saves/");
        ASSERT_TRUE(files.writeWritable(files.writablePath() + "jianpu.json", "{}"));
        EXPECT_EQ(files.read(files.writablePath() + "jianpu.json"), "{}");
    }
    fs::current_path(before);
    fs::remove_all(dir);
}

}  // namespace

// The per-user folders follow the XDG variables, else the home folder's usual places.
TEST(FilesTest, PerUserFoldersFollowTheXdgVariables) {
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? value : "", value != nullptr});
    }
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/x/data", 1);
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(engine::Files::defaultWritableDir(), "/x/data/pianogame/");
    EXPECT_EQ(engine::Files::defaultConfigDir(), "/x/config/pianogame/");
    setenv("XDG_DATA_HOME", "", 1);  // empty counts as unset
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(engine::Files::defaultWritableDir(), "/home/player/.local/share/pianogame/");
    EXPECT_EQ(engine::Files::defaultConfigDir(), "/home/player/.config/pianogame/");
    for (const Saved& s : saved) s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
}

TEST(FilesTest, ProgramFolderIsTheFolderOfTheRunningTest) {
    std::string folder = engine::Files::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "unit_tests")) << folder;

    // A folder found from the program's, as an installed tree's data is; else the fallback.
    EXPECT_TRUE(fs::equivalent(engine::Files::installedFolder("..", "/fallback"),
                               fs::path(folder).parent_path() / ".."));
    EXPECT_EQ(engine::Files::installedFolder("../no/such/folder", "/fallback"), "/fallback");
    EXPECT_EQ(engine::Files::installedFolder("unit_tests", "/fallback"),
              "/fallback");  // a file, not a folder
}
