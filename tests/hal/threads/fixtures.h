// Shared pieces of the thread and interrupt cases: a created thread with its own
// stack in static storage (below 4 GiB in the non-PIE test program), an event
// log, and the record a child hands back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "hal/threads/boot2_thread.h"
#include "hal/threads/os_thread.h"

struct EventLog {
    int events[96];
    int count;
    void add(int event) {
        if (count < 96) events[count++] = event;
    }
    std::vector<int> list() const { return std::vector<int>(events, events + count); }
};

struct Outcome {
    ThreadCounters counters;
    EventLog log;
    u32 values[32];
    bool ok[16];
};

struct alignas(16) TestThread {
    OsThreadRecord record;
    alignas(16) u8 stack[1024];
};

// The outcome of the running child (entries and handlers write into it).
inline Outcome* g_outcome = nullptr;

inline TestThread g_threads[20];

inline void create_thread(int index, OsThreadEntry* entry, int argument, u32 priority) {
    TestThread& t = g_threads[index];
    std::memset(&t, 0, sizeof t);
    func_02058200(&t.record, entry, reinterpret_cast<void*>(static_cast<std::uintptr_t>(argument)),
                  t.stack + sizeof t.stack, sizeof t.stack, priority);
}

// An entry that logs its argument and returns.
inline void entry_log(void* argument) {
    g_outcome->log.add(static_cast<int>(reinterpret_cast<std::uintptr_t>(argument)));
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
