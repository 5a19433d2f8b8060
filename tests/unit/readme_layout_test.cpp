// The README's layout block names only folders that exist: each top-level entry, and every folder
// named on its lines (found anywhere below that entry), so the map of the code cannot go stale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lines of the first ``` block after "## Layout".
std::vector<std::string> layoutLines(const std::string& readme) {
    std::vector<std::string> lines;
    std::size_t heading = readme.find("\n## Layout");
    if (heading == std::string::npos) return lines;
    std::size_t open = readme.find("```", heading);
    std::size_t start = readme.find('\n', open);
    std::size_t close = readme.find("\n```", start);
    if (open == std::string::npos || start == std::string::npos || close == std::string::npos) return lines;
    std::istringstream block(readme.substr(start + 1, close - start - 1));
    for (std::string line; std::getline(block, line);) lines.push_back(line);
    return lines;
}

// Whether a folder whose path ends in `name` ("core", "backend/sdl") lies at or below `top`.
bool folderBelow(const fs::path& top, const std::string& name) {
    if (fs::is_directory(top / name)) return true;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory() && fs::is_directory(it->path() / name)) return true;
    }
    return false;
}

TEST(ReadmeLayout, NamesOnlyFoldersThatExist) {
    const fs::path source = PIANO_SOURCE_DIR;
    std::ifstream in(source / "README.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::string> lines = layoutLines(text.str());
    ASSERT_GT(lines.size(), 5u) << "README.md has no layout block under \"## Layout\"";

    // A folder is a word with a '/' in it or at its end: "core/", "backend/sdl".
    const std::regex word(R"((?:^|[\s(,])([A-Za-z0-9_.-]+(?:/[A-Za-z0-9_.-]+)*/?))");
    fs::path top;
    for (const std::string& line : lines) {
        std::string rest = line;
        if (!line.empty() && line[0] != ' ') {
            const std::string entry = line.substr(0, line.find(' '));
            top = source / entry;
            EXPECT_TRUE(fs::is_directory(top)) << "README layout: no folder " << entry;
            rest = line.substr(entry.size());
        }
        for (std::sregex_iterator it(rest.begin(), rest.end(), word), end; it != end; ++it) {
            std::string name = (*it)[1];
            if (name.find('/') == std::string::npos) continue;
            if (name.back() == '/') name.pop_back();
            EXPECT_TRUE(folderBelow(top, name)) << "README layout: no folder " << name << " in " << top;
        }
    }
}

}  // namespace
