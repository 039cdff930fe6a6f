// What the front end's self-tests share: their log lines, a check that reports
// one verdict per name through its test's reporter, a pad state of some buttons, one menu frame drawn
// and presented, a screenshot of the menu picture and the frame's sleep.
#pragma once

#include "hosting/types.h"
#include "render/input/pad.h"

namespace menu_selftest {

// A line on standard error, flushed at once.
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One check's verdict through the self-test's reporter ("<tag> PASS|FAIL
// <name>", folded into the test's running result); answers `ok`. A self-test
// starts its running result afresh when it makes its checks.
struct Checks {
    void (*report)(const char* label, bool passed);
    bool (*result)();
    Checks(void (*begin)(), void (*report)(const char*, bool), bool (*result)());
    bool operator()(const char* name, bool ok) const;
    // True while every check so far held.
    bool all() const { return result(); }
};

PadState pad_with(u16 buttons);
// The menu page drawn into the menu picture and handed to the window.
void draw_and_present(unsigned frame);
// The menu picture written as a bitmap file; false when it could not be.
bool screenshot(const char* name);
// About one displayed frame (16 ms).
void sleep_frame();

}  // namespace menu_selftest
