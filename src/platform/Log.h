#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvane {

// The one place fixed log texts go through. Tests install a sink to read them.
class Log {
public:
    using Sink = std::function<void(const std::string&)>;

    static void message(const std::string& text);
    // printf-style convenience: Log::format("Kunde inte spara %s", name.c_str()).
    static void format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

    // Replaces the sink (standard error by default); returns the previous one.
    static Sink setSink(Sink sink);
};

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    Log::Sink previous_;
};

} // namespace halvane
