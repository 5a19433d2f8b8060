// Song-list lines: splitting a list text and cutting each line into path, name and level.
#include <gtest/gtest.h>

#include "game/challenge/song_list.h"

namespace {

TEST(SongList, LinesAndFields) {
    const std::string text =
        "<lv 1>-xiaoxingxing.xml=\xE5\xB0\x8F\xE6\x98\x9F\xE6\x98\x9F-\n"
        "\n"
        "<lv 2>-a_b.xml=Ode to Joy-\n";
    const std::vector<SongLine> songs = parseSongList(text);
    ASSERT_EQ(songs.size(), 3u) << "a final line feed adds no line; an empty line is a row";
    EXPECT_EQ(songs[0].path, "xiaoxingxing.xml");
    EXPECT_EQ(songs[0].name, "\xE5\xB0\x8F\xE6\x98\x9F\xE6\x98\x9F");
    EXPECT_EQ(songs[0].level, "lv 1");
    EXPECT_EQ(songs[1].path, "");
    EXPECT_EQ(songs[1].name, "");
    EXPECT_EQ(songs[1].level, "");
    EXPECT_EQ(songs[2].name, "Ode to Joy");
    EXPECT_EQ(formatSongLine(songs[2]), "<lv 2>-a_b.xml=Ode to Joy-\n");
    EXPECT_TRUE(parseSongList("").empty());
}

TEST(SongList, MalformedLinesStillGiveFields) {
    struct Case {
        std::string line, path, name, level;
    };
    const Case cases[] = {
        {"plain", "plain", "plain", "plain"},               // no marker at all: the whole line each time
        {"<lv>-p.xml", "p.xml", "<lv>-p.xml", "lv"},        // no "=": path runs to the end
        {"-p.xml=Name", "p.xml", "Name", "-p.xml=Name"},    // no level, no final "-"
        {"<lv 1>-p.xml=Name-\r", "p.xml", "Name", "lv 1"},  // a carriage return stays after the final "-"
    };
    for (const Case& c : cases) {
        const SongLine song = parseSongLine(c.line);
        EXPECT_EQ(song.path, c.path) << c.line;
        EXPECT_EQ(song.name, c.name) << c.line;
        EXPECT_EQ(song.level, c.level) << c.line;
    }
}

TEST(SongList, FiveListFilesInButtonOrder) {
    EXPECT_EQ(songListFiles(), (std::vector<std::string>{"liuxingyinyue.txt", "ershihuiyi.txt", "gudian.txt",
                                                         "dongman.txt", "minyue.txt"}));
}

}  // namespace
