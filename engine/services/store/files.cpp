// Package and writable-folder file access on top of the C++ standard library.
#include "engine/services/store/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {
// (The folder is read, never assigned a literal: GCC 12 reports a false overlap and uninitialised
// read for that in optimised builds.)
std::string withSlash(const std::string& dir) {
    // An empty name has to be caught first, since back() on an empty string is undefined.
    if (dir.empty()) return "./";
    return dir.back() == '/' ? dir : dir + '/';
}

// Writable-folder paths are handed around as absolute paths (a relative one would be taken for a
// package name when read back), so a folder given relative to the working folder is made absolute.
std::string absoluteFolder(const std::string& dir) {
    // An absolute folder keeps its spelling, with no "." or ".." folded away; writeWritable()
    // later compares paths with exactly this text.
    if (!dir.empty() && dir.front() == '/') return withSlash(dir);
    const fs::path relative = dir.empty() ? fs::path(".") : fs::path(dir);
    std::error_code ec;
    fs::path absolute = fs::absolute(relative, ec);
    // With the working folder /home/u, "data/../save" becomes "/home/u/save/". If the working
    // folder cannot be told, the relative spelling is kept.
    return withSlash(ec ? relative.string() : absolute.lexically_normal().string());
}

// Looks at whole segments between slashes, so "a/../b" is caught while "a..b" and "..." pass. For
// "a/.." the first segment ends at 1, the next runs from 2 to 4 and matches.
bool hasDotDotSegment(const std::string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}
}  // namespace

Files::Files(const std::string& packageDir, const std::string& writableDir)
    : package_(withSlash(packageDir)), writable_(absoluteFolder(writableDir)) {
    std::error_code ec;
    fs::create_directories(writable_, ec);
    if (ec) {
        writableProblem_ = "cannot create it: " + ec.message();
    } else if (!fs::is_directory(writable_, ec)) {
        writableProblem_ = "it is not a folder";
    } else {
        // Permissions alone do not tell (root ignores them, a read-only mount does not): try it.
        const std::string probe = writable_ + ".write-test";
        bool written = false;
        {
            // The inner block closes the stream before the probe is removed. The flush hands the
            // two bytes to the system, so a refused write shows in `written` and not at the
            // unchecked close.
            std::ofstream out(probe, std::ios::binary | std::ios::trunc);
            written = out && out.write("ok", 2) && out.flush();
        }
        if (!written) writableProblem_ = "cannot write in it";
        fs::remove(probe, ec);
    }
}

std::string Files::resolve(const std::string& name) const {
    // Tested ahead of the absolute-path return, so it covers both kinds of name: the system would
    // end the path at a null byte and open another file than the one named.
    if (name.empty() || name.find('\0') != std::string::npos) return {};
    if (name.front() == '/') return name;
    if (hasDotDotSegment(name)) return {};
    return package_ + name;
}

std::string Files::read(const std::string& name) const {
    std::string path = resolve(name);
    if (path.empty()) return {};
    std::error_code ec;
    // Folders and devices are turned away here too. The caller gets the same empty text for an
    // empty file as for one that is missing.
    if (!fs::is_regular_file(path, ec)) return {};
    std::string content;
    readWholeFile(path, content);
    return content;
}

bool readWholeFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    // An empty file inserts nothing and sets the fail state of `bytes`, not of `in`, so it still
    // counts as read, with empty content.
    bytes << in.rdbuf();
    if (in.bad()) return false;
    content = bytes.str();
    return true;
}

bool Files::exists(const std::string& name) const {
    std::string path = resolve(name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool Files::writeWritable(const std::string& path, const std::string& bytes) const {
    // Because writable_ ends in '/', a sibling such as "/data/game2/x" does not pass for
    // "/data/game/".
    if (path.compare(0, writable_.size(), writable_) != 0) return false;
    std::string rest = path.substr(writable_.size());
    // The prefix match is on text alone, so a ".." in the rest could still climb out; an empty
    // rest is the folder itself.
    if (rest.empty() || hasDotDotSegment(rest) || path.find('\0') != std::string::npos) return false;
    std::string error;
    return replaceFile(
        path,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) return false;
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            // The state is taken after the flush, so a failed write makes replaceFile() drop the
            // temporary file. The stream closes on return, before the rename.
            return static_cast<bool>(out);
        },
        error);
}

bool replaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
                 std::string& error) {
    // Being in the same folder keeps both names on one file system, as a rename needs.
    const std::string temporary = path + ".part";
    std::error_code ec;
    if (!write(temporary)) {
        fs::remove(temporary, ec);  // no half-written file is left behind
        return false;
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        // Taken before the removal below, which overwrites `ec`.
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string Files::defaultWritableDir() {
    // A variable that is set but empty counts as unset, otherwise the result would be
    // "/pianogame/" at the root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/pianogame/";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/pianogame/";
    return "./pianogame-data/";
}

std::string Files::defaultConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/pianogame/";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/pianogame/";
    return "./pianogame-config/";
}

std::string Files::programFolder() {
    std::error_code ec;
    // This link is Linux's own; where it cannot be read the result is empty and installedFolder()
    // uses its fallback.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return "";
    return withSlash(program.parent_path().string());
}

std::string Files::installedFolder(const std::string& fromProgram, const std::string& fallback) {
    std::string program = programFolder();
    if (program.empty()) return fallback;
    std::error_code ec;
    // From "/opt/g/bin/", "../share/pianogame/assets" folds to "/opt/g/share/pianogame/assets".
    fs::path installed = (fs::path(program) / fromProgram).lexically_normal();
    return fs::is_directory(installed, ec) ? installed.string() : fallback;
}

}  // namespace engine
