// Synthetic actors for the registry and quarantine tests: records laid out as
// the framework's (table word, serial id, parameter, class id at +0x0C), a
// behaviour per actor, and a frame loop that steps every actor through the
// guarded step on a fiber of its own (so that a stack overflow reaches the
// fiber's guard page).
#pragma once

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "hosting/actors/quarantine.h"
#include "platform/fiber.h"

enum class Behaviour { Good, BadPointer, Trap, StackOverflow, Decline, DeclineNamingOther };

struct alignas(16) FakeActor {
    u32 table = 0x10001000;
    u32 serial = 0;
    u32 parameter = 0;
    u16 class_id = 0;
    u16 pad = 0;
    u8 rest[48] = {};
    // Host side, after the record's first 64 bytes.
    Behaviour behaviour = Behaviour::Good;
    int steps = 0;
    FakeActor* other = nullptr;  // the actor a DeclineNamingOther step names
};
static_assert(offsetof(FakeActor, class_id) == 0x0C);

namespace actor_fixture {

// Deeper than any stack of this program.
inline void recurse(volatile int* depth) {
    volatile char block[256];
    block[0] = static_cast<char>(*depth);
    *depth = *depth + 1;
    if (*depth < (1 << 30)) recurse(depth);
    (void)block[0];
}

inline void step(void* record) {
    auto* a = static_cast<FakeActor*>(record);
    ++a->steps;
    switch (a->behaviour) {
    case Behaviour::Good: break;
    case Behaviour::BadPointer: (void)*reinterpret_cast<volatile u32*>(std::uintptr_t{0x48}); break;
    case Behaviour::Trap: __builtin_trap();
    case Behaviour::StackOverflow: {
        volatile int depth = 0;
        recurse(&depth);
        break;
    }
    case Behaviour::Decline: actor_quarantine("unhosted vtable slot 13 on id 7 TEST");
    case Behaviour::DeclineNamingOther: actor_quarantine_msg(a->other, nullptr);
    }
}

struct Loop {
    std::vector<FakeActor*> actors;
    int frames = 0;
    std::vector<std::vector<int>> skipped;  // per frame, the result of each guarded step
    Fiber* back = nullptr;
};

inline void loop_entry(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    for (int f = 0; f < loop->frames; ++f) {
        std::vector<int> results;
        for (FakeActor* a : loop->actors) results.push_back(process_call_guarded(step, a));
        loop->skipped.push_back(results);
    }
    fiber_switch(loop->back);
}

// Runs `frames` frames over the actors on a fiber with a 256 KiB stack.
inline void run_frames(Loop& loop, int frames) {
    loop.frames = frames;
    loop.back = fiber_from_thread();
    Fiber* f = fiber_create(256 * 1024, loop_entry, &loop);
    fiber_switch(f);
    fiber_delete(f);
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string hex_pointer(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

}  // namespace actor_fixture
