/*
 * Stops the program on a fatal error after printing a stack trace, and separately keeps a bounded,
 * always terminated text of notes that crash_note_append extends and crash_notes returns.
 */
#include "hal/boot/crash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/call_stack.h"

namespace {
constexpr std::size_t kNotesBytes = 512;
char g_notes[kNotesBytes] = {};
std::size_t g_notes_length = 0;
}  // namespace

void Crash() {
    std::fprintf(stderr, "FATAL: game Crash() reached\n");
    void* frames[12];
    const std::size_t count = call_stack_capture(frames, 12, 0);
    const std::uintptr_t base = program_image_base();
    // Offsets from the image base stay comparable between runs that load the program at different
    // addresses.
    for (std::size_t i = 0; i < count; ++i)
        std::fprintf(stderr, "  frame %u: +0x%08x\n", static_cast<unsigned>(i),
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(frames[i]) - base));
    std::fflush(stderr);
    std::abort();
}

int crash_note_append(const char* text) {
    constexpr std::size_t kMost = kNotesBytes - 1;
    // The separator goes in whole or not at all, and a null text still adds it.
    if (g_notes_length > 0 && g_notes_length + 2 <= kMost) {
        g_notes[g_notes_length++] = '\r';
        g_notes[g_notes_length++] = '\n';
    }
    const std::size_t room = kMost - g_notes_length;
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > room) n = room;
    if (n) std::memcpy(g_notes + g_notes_length, text, n);
    g_notes_length += n;
    g_notes[g_notes_length] = '\0';
    return static_cast<int>(g_notes_length);
}

const char* crash_notes() { return g_notes; }
