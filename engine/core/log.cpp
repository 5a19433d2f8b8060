// Debug log implementation: one mutex, one optional file, an in-memory copy for tests.
#include "engine/core/log.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
// An atomic pointer, so that threads may log while the main code sets or clears the default. It
// does not own the log it points to.
std::atomic<Log*> g_defaultLog{nullptr};

char priorityLetter(LogPriority p) {
    switch (p) {
        case LogPriority::Verbose:
            return 'V';
        case LogPriority::Debug:
            return 'D';
        case LogPriority::Info:
            return 'I';
        case LogPriority::Warn:
            return 'W';
        case LogPriority::Error:
            return 'E';
    }
    // Reached only by a value outside the enum, which still gives a readable line.
    return '?';
}
}  // namespace

// A file that cannot be opened is reported once and leaves file_ null; the log then works from
// memory and standard error.
Log::Log(const std::string& file) {
    if (!file.empty()) {
        fileName_ = file;
        file_ = std::fopen(file.c_str(), "a");
        if (!file_) std::fprintf(stderr, "cannot open log file %s\n", file.c_str());
    }
}

Log::~Log() {
    // Only the log that is the default clears the pointer, so destroying a second log leaves the
    // default in place.
    if (defaultLog() == this) setDefaultLog(nullptr);
    if (file_) std::fclose(file_);
}

void Log::write(LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writev(priority, tag, format, args);
    va_end(args);
}

void Log::writev(LogPriority priority, const char* tag, const char* format, va_list args) {
    // Text beyond 2047 bytes is cut here. The formatting needs no lock, since it touches only
    // locals.
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string line;
    line += priorityLetter(priority);
    line += '/';
    line += tag ? tag : "";
    line += ": ";
    line += buffer;
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    memory_ += line;
    if (memory_.size() > (8u << 20)) memory_.erase(0, memory_.size() / 2);  // bound memory on long runs
    // Flushing after each line hands it to the system at once, so the lines before a crash are in
    // the file.
    if (file_ && (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0)) {
        // A full disk or a device that takes nothing: said once, and the file is given up.
        std::fprintf(stderr, "cannot write log file %s: %s\n", fileName_.c_str(), std::strerror(errno));
        std::fclose(file_);
        // With file_ null, later calls skip this branch, and the destructor does not close the
        // file a second time.
        file_ = nullptr;
    }
    if (priority >= LogPriority::Warn) std::fputs(line.c_str(), stderr);
}

std::string Log::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memory_;
}

void setDefaultLog(Log* log) {
    g_defaultLog.store(log);
}
Log* defaultLog() {
    return g_defaultLog.load();
}

}  // namespace engine

namespace {
// Without a default log, lines below Warn are dropped, so logDebug() prints nothing then; the
// others go out without letter or tag.
void logTo(engine::LogPriority priority, const char* tag, const char* format, va_list args) {
    if (engine::Log* log = engine::defaultLog()) {
        log->writev(priority, tag, format, args);
    } else if (priority >= engine::LogPriority::Warn) {
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
}
}  // namespace

void logDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logTo(engine::LogPriority::Debug, "game", format, args);
    va_end(args);
}

void logTagged(engine::LogPriority priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logTo(priority, tag, format, args);
    va_end(args);
}
