// Diagnostic log at two levels. Lines go to stderr unless a capture sink takes them (tests).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf::log {

enum class Level { Info, Error };

void info(std::string_view message);
void error(std::string_view message);
void write(Level level, std::string_view message);

// Set to false to silence information lines on stderr (errors always print).
void setVerbose(bool verbose);

// Collects every line written while it lives; nested captures each see every line.
class Capture {
public:
    struct Line {
        Level level;
        std::string text;
    };
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view text, Level level) const;
    bool containsInfo(std::string_view text) const { return contains(text, Level::Info); }
    bool containsError(std::string_view text) const { return contains(text, Level::Error); }
    int count(std::string_view text) const;
    void clear() { lines_.clear(); }
    // Echo captured lines to stderr too (off by default to keep test output quiet).
    void setEcho(bool echo) { echo_ = echo; }

private:
    friend void write(Level, std::string_view);
    std::vector<Line> lines_;
    bool echo_ = false;
};

}  // namespace wf::log
