// The debug log: printf-style lines with a priority and a tag. Thread-safe.
// Lines go to the log file chosen by the host (--log) and, at Warn and above, to standard error.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace engine {

enum class LogPriority { Verbose, Debug, Info, Warn, Error };

class Log {
public:
    // Opens `file` for appending; an empty name keeps the log in memory only (see lines()).
    explicit Log(const std::string& file = "");
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void write(LogPriority priority, const char* tag, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void writev(LogPriority priority, const char* tag, const char* format, va_list args);

    // Every line written so far, one per entry, as "P/tag: text" (for tests).
    std::string lines() const;

private:
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::string fileName_;
    std::string memory_;
};

// The process-wide log used by the free functions below. Set by the engine; when none is set
// the lines go to standard error.
void setDefaultLog(Log* log);
Log* defaultLog();

}  // namespace engine

// Debug line under the tag "game" (or the given tag), printf-style.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logTagged(engine::LogPriority priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
