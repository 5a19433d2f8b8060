// CONVENTIONS.md names the engine's layers as the build makes them: every engine folder is built as
// a library of the build, the libraries it names are the build's, and each one links the layer it
// is said to stand on, so the layer diagram cannot drift away from the CMake targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A library of the build made by piano_layer(NAME SOURCES GLOB LINKS ...).
struct Layer {
    std::vector<std::string> sources;  // "engine/core/*.cpp", ...
    std::vector<std::string> links;    // the engine libraries it links
};

std::map<std::string, Layer> buildLayers(const std::string& cmake) {
    std::map<std::string, Layer> layers;
    const std::regex call(R"(piano_layer\((\w+)\s+SOURCES\s+([^)]*?)\s+LINKS\s+([^)]*)\))");
    for (std::sregex_iterator it(cmake.begin(), cmake.end(), call), end; it != end; ++it) {
        Layer layer;
        std::istringstream sources((*it)[2].str());
        for (std::string glob; sources >> glob;) layer.sources.push_back(glob);
        std::istringstream links((*it)[3].str());
        for (std::string link; links >> link;)
            if (link.rfind("engine_", 0) == 0) layer.links.push_back(link);
        layers[(*it)[1]] = layer;
    }
    return layers;
}

// The engine's folders that hold files, relative to engine/ ("" for engine/ itself, "backend/sdl").
std::vector<std::string> engineFolders(const fs::path& engine) {
    std::vector<std::string> folders;
    auto holdsFiles = [](const fs::path& dir) {
        return std::any_of(fs::directory_iterator(dir), fs::directory_iterator(),
                           [](const fs::directory_entry& e) { return e.is_regular_file(); });
    };
    if (holdsFiles(engine)) folders.push_back("");
    for (const auto& entry : fs::recursive_directory_iterator(engine))
        if (entry.is_directory() && holdsFiles(entry.path()))
            folders.push_back(fs::relative(entry.path(), engine).generic_string());
    return folders;
}

TEST(ConventionsLayers, NameTheBuildsLayerLibraries) {
    const fs::path source = PIANO_SOURCE_DIR;
    const std::map<std::string, Layer> layers = buildLayers(readFile(source / "CMakeLists.txt"));
    const std::string conventions = readFile(source / "CONVENTIONS.md");
    ASSERT_GE(layers.size(), 4u) << "no piano_layer(...) calls found in CMakeLists.txt";

    // Every engine folder is built by one layer library (the services' folders by concern by one),
    // and a backend folder's library carries its name.
    for (const std::string& folder : engineFolders(source / "engine")) {
        const bool service = folder.rfind("services/", 0) == 0;
        const std::string glob = folder.empty() ? "engine/*.cpp"
                                 : service      ? "engine/services/*/*.cpp"
                                                : "engine/" + folder + "/*.cpp";
        auto layer = std::find_if(layers.begin(), layers.end(), [&](const auto& entry) {
            const std::vector<std::string>& globs = entry.second.sources;
            return std::find(globs.begin(), globs.end(), glob) != globs.end();
        });
        ASSERT_NE(layer, layers.end()) << "engine/" << folder << " is not built as a layer";
        if (folder.rfind("backend/", 0) == 0) {
            EXPECT_EQ(layer->first, "engine_backend_" + folder.substr(8)) << "engine/" << folder;
        }
    }

    // The libraries CONVENTIONS.md names (`engine_core`, ...) are the build's, in the order of the
    // layers: each one links the one named before it; a backend links services and nothing above.
    std::vector<std::string> named;
    const std::regex quoted(R"(`(engine_\w+)`)");
    for (std::sregex_iterator it(conventions.begin(), conventions.end(), quoted), end; it != end; ++it)
        if (std::find(named.begin(), named.end(), (*it)[1]) == named.end()) named.push_back((*it)[1]);
    std::vector<std::string> stack;
    for (const std::string& name : named) {
        const bool linkProgram = name.size() > 6 && name.compare(name.size() - 6, 6, "_links") == 0;
        if (name == "engine_backend_NAME" || name == "engine_backends" || linkProgram) continue;
        ASSERT_TRUE(layers.count(name)) << "CONVENTIONS.md names `" << name << "`, which the build lacks";
        if (!stack.empty()) {
            const std::vector<std::string>& links = layers.at(name).links;
            EXPECT_NE(std::find(links.begin(), links.end(), stack.back()), links.end())
                << name << " does not link " << stack.back() << ", the layer CONVENTIONS.md puts below it";
        }
        stack.push_back(name);
    }
    for (const auto& [name, layer] : layers) {
        if (name.rfind("engine_backend_", 0) == 0) {
            EXPECT_NE(conventions.find("`engine_backend_NAME`"), std::string::npos);
            EXPECT_EQ(layer.links, std::vector<std::string>{"engine_services"}) << name;
        } else {
            EXPECT_NE(std::find(stack.begin(), stack.end(), name), stack.end())
                << "CONVENTIONS.md does not name the layer `" << name << "`";
        }
    }
}

}  // namespace
