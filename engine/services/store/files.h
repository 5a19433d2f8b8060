// File access: the read-only package folder (assets) and the game's writable folder.
// Package paths are relative ("1111/c4.mp3"); writable-folder paths are absolute, formed from
// writablePath(). Thread-safe (no shared state after construction).
#pragma once

#include <functional>
#include <string>

namespace engine {

class Files {
public:
    // `packageDir` holds the assets; `writableDir` is created if missing, and tried with a small
    // file that is removed again (see writableProblem()).
    Files(const std::string& packageDir, const std::string& writableDir);

    // The writable folder, always ending in '/'.
    const std::string& writablePath() const { return writable_; }
    const std::string& packagePath() const { return package_; }
    // Why the writable folder cannot be created or written (as found at construction), or empty
    // when it can. The game still runs without it; nothing it saves is kept.
    const std::string& writableProblem() const { return writableProblem_; }

    // Resolves a name to a file on disk: an absolute path stays as it is; a relative one is looked
    // up in the package folder. A relative name with a ".." segment resolves to nothing (empty),
    // so package content can never reach outside the package.
    std::string resolve(const std::string& name) const;

    // The whole file as bytes; a missing or unreadable file gives an empty text.
    std::string read(const std::string& name) const;

    bool exists(const std::string& name) const;

    // Replaces the file at the absolute `path` (inside the writable folder) with `bytes`: written
    // to a temporary file and renamed over it. Returns false when the path is outside the writable
    // folder or the write fails.
    bool writeWritable(const std::string& path, const std::string& bytes) const;

    // The per-user default writable folder ($XDG_DATA_HOME or ~/.local/share, then "pianogame/").
    static std::string defaultWritableDir();
    // The per-user folder of settings ($XDG_CONFIG_HOME or ~/.config, then "pianogame/"); not created.
    static std::string defaultConfigDir();
    // The folder of the running program's file, ending in '/' (empty when the system does not say),
    // so an installed or moved program finds its data beside it.
    static std::string programFolder();
    // The folder at `fromProgram`, relative to the program's folder, when it is one (an installed
    // tree: "../share/pianogame/assets"), else `fallback` (the source tree's, for a build run where
    // it was built).
    static std::string installedFolder(const std::string& fromProgram, const std::string& fallback);

private:
    std::string package_;
    std::string writable_;
    std::string writableProblem_;
};

// Reads the whole file at `path` into `content`; false (and `content` untouched) when it cannot be
// opened or a read fails. Any thread.
bool readWholeFile(const std::string& path, std::string& content);

// Replaces the file at `path` all at once: `write` fills the temporary file it is handed (`path`
// with ".part" added, beside it), which is then renamed over `path`, so a reader never sees half a
// file. When `write` or the rename fails, the temporary file is removed, an old file at `path`
// stays as it was, and the result is false; `error` then says why when the rename failed (`write`
// may set it too). Any thread.
bool replaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
                 std::string& error);

}  // namespace engine
