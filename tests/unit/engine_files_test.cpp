// The writable folder: made when missing, and a folder that cannot be made or written is named as
// such (the game runs on without it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
