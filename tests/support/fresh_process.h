// Helpers for tests of process-wide state: a body run in a freshly started copy
// of the test program, checks that collect what failed, and capture of stderr.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

// What failed inside a fresh process, one line each.
class Checks {
public:
    void expect(bool ok, const std::string& what) {
        if (!ok) failures_ += what + "\n";
    }
    template <class A, class B> void eq(const A& actual, const B& expected, const std::string& what) {
        if (actual == expected) return;
        std::ostringstream s;
        s << what << ": got [" << actual << "], want [" << expected << "]";
        failures_ += s.str() + "\n";
    }
    template <class A, class B> void eq_hex(const A& actual, const B& expected, const std::string& what) {
        if (static_cast<unsigned long long>(actual) == static_cast<unsigned long long>(expected)) return;
        std::ostringstream s;
        s << what << std::hex << ": got 0x" << static_cast<unsigned long long>(actual) << ", want 0x"
          << static_cast<unsigned long long>(expected);
        failures_ += s.str() + "\n";
    }
    void contains(const std::string& text, const std::string& part, const std::string& what) {
        if (text.find(part) == std::string::npos) failures_ += what + ": [" + part + "] not in:\n" + text + "\n";
    }
    const std::string& failures() const { return failures_; }

private:
    std::string failures_;
};

// Runs the body (a callable taking Checks&) in a freshly started copy of this test
// program, so that nothing of this process's state carries over, and expects
// every check in it to hold. The child's stderr is shown when one fails.
#define EXPECT_IN_FRESH_PROCESS(...)                                                   \
    do {                                                                               \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                \
        EXPECT_EXIT(                                                                   \
            {                                                                          \
                Checks checks_;                                                        \
                (__VA_ARGS__)(checks_);                                                \
                std::fputs(checks_.failures().c_str(), stderr);                        \
                std::fflush(stderr);                                                   \
                std::_Exit(checks_.failures().empty() ? 0 : 1);                        \
            },                                                                         \
            ::testing::ExitedWithCode(0), "");                                         \
    } while (0)

// Sends a standard stream (stderr unless told otherwise) to a temporary file
// until text() or the end of the object.
class StreamCapture {
public:
    explicit StreamCapture(std::FILE* stream = stderr);
    ~StreamCapture();
    // Everything written since the capture began; the capture goes on.
    std::string text();

private:
    std::FILE* stream_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};
using StderrCapture = StreamCapture;
// The same for standard output.
struct StdoutCapture : StreamCapture {
    StdoutCapture() : StreamCapture(stdout) {}
};
