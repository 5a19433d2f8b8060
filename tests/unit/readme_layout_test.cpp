// The README's layout block names only folders that exist: each top-level entry, and every folder
// named on its lines (found anywhere below that entry); and it names every top-level folder of the
// repository and every folder of the engine, so the map of the code cannot go stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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

// The README's layout block, read from the source tree.
std::vector<std::string> readmeLayoutLines(const fs::path& source) {
    std::ifstream in(source / "README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return layoutLines(text.str());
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

// Whether `name` ("core", "backend/sdl") stands in `text` as a word of its own, with or without a
// trailing '/'.
bool namesFolder(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        const bool startsWord = at == 0 || std::string(" \t\n(,").find(text[at - 1]) != std::string::npos;
        const bool endsWord =
            after == text.size() || std::string(" \t\n/),;").find(text[after]) != std::string::npos;
        if (startsWord && endsWord) return true;
    }
    return false;
}

// The top-level folders that .gitignore keeps out of the repository ("/build/").
std::set<std::string> ignoredFolders(const fs::path& source) {
    std::set<std::string> ignored = {".git"};
    std::ifstream in(source / ".gitignore");
    for (std::string line; std::getline(in, line);)
        if (line.size() > 2 && line.front() == '/' && line.back() == '/')
            ignored.insert(line.substr(1, line.size() - 2));
    return ignored;
}

TEST(ReadmeLayout, DescribesEveryTopLevelAndEngineFolder) {
    const fs::path source = PIANO_SOURCE_DIR;
    const std::vector<std::string> lines = readmeLayoutLines(source);
    ASSERT_GT(lines.size(), 5u) << "README.md has no layout block under \"## Layout\"";

    std::set<std::string> entries;  // the first folder of each entry: "host" for "host/desktop/"
    std::string engineText;         // the engine entry's lines
    bool inEngine = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != ' ') {
            const std::string entry = line.substr(0, line.find(' '));
            entries.insert(entry.substr(0, entry.find('/')));
            inEngine = entry == "engine/" || entry == "engine";
            if (inEngine) engineText += line.substr(entry.size()) + "\n";
        } else if (inEngine) {
            engineText += line + "\n";
        }
    }

    const std::set<std::string> ignored = ignoredFolders(source);
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && !ignored.count(name)) {
            EXPECT_TRUE(entries.count(name)) << "README layout: the folder " << name << "/ is not described";
        }
    }
    const fs::path engine = source / "engine";
    for (const auto& entry : fs::recursive_directory_iterator(engine)) {
        if (!entry.is_directory()) continue;
        const bool holdsFiles = std::any_of(fs::directory_iterator(entry.path()), fs::directory_iterator(),
                                            [](const fs::directory_entry& e) { return e.is_regular_file(); });
        const std::string name = fs::relative(entry.path(), engine).generic_string();
        if (holdsFiles) {
            EXPECT_TRUE(namesFolder(engineText, name))
                << "README layout: the folder engine/" << name << "/ is not described";
        }
    }
}

TEST(ReadmeLayout, NamesOnlyFoldersThatExist) {
    const fs::path source = PIANO_SOURCE_DIR;
    const std::vector<std::string> lines = readmeLayoutLines(source);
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
