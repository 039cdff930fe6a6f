/*
 * Helpers from which the self-tests build their steps: verdicts go to the reporter each test
 * supplies, and drawing fills the one shared menu picture that a screenshot then saves, so the
 * draw has to come before its screenshot.
 */
#include "frontend/menu/menu_selftest_support.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "frontend/menu/menu_draw.h"
#include "frontend/menu/rozu_menu.h"
#include "host/frame/present/picture_hand_off.h"
#include "render/capture/bitmap_writer.h"

namespace menu_selftest {

void log_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

Checks::Checks(void (*begin)(), void (*report_fn)(const char*, bool), bool (*result_fn)())
    : report(report_fn), result(result_fn) {
    begin();
}

bool Checks::operator()(const char* name, bool ok) const {
    report(name, ok);
    return ok;
}

PadState pad_with(u16 buttons) {
    // Value-initialised first, so no field but the buttons carries a leftover value.
    PadState p{};
    p.buttons = buttons;
    return p;
}

void draw_and_present(unsigned frame) {
    menu_draw_frame(frontend_vars().menu_picture, frame, nullptr);
    picture_hand_off();
}

bool screenshot(const char* name) { return ppu_write_bmp(name, frontend_vars().menu_picture); }

void sleep_frame() { std::this_thread::sleep_for(std::chrono::milliseconds(16)); }

}  // namespace menu_selftest
