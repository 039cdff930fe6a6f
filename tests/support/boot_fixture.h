// Shared pieces of the boot cases. The second processor's model, the touch
// controller, the tick and the boot pieces are process-wide and read their
// switches once, so every case that touches them runs in a forked child (the
// parent never does); the child hands back a record and its standard error.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <functional>

#include "hosting/types.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "tests/support/thread_child.h"

struct Record {
    u64 values[64];
    bool ok;
    char text[256];
};

inline u32 reg(u32 address, unsigned size = 4) { return static_cast<u32>(io_read(address, size)); }
inline void set_reg(u32 address, u32 value, unsigned size = 4) { io_write(address, value, size); }

// Runs the body on a stack below 4 GiB, as the game's code runs: it stores
// addresses of locals in 32-bit fields.
inline void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

// Runs body(record) in a child with the register layer up, on a low stack; a
// child whose register layer is not there leaves ok false.
template <class F> ChildRun run_boot_child(const ChildEnv& env, Record& record, F&& body, unsigned timeout = 20) {
    record = Record{};
    return run_in_child(
        env, record,
        [&](Record& r) {
            if (!child_registers_ready()) return;
            r.ok = true;
            run_low([&] { body(r); });
        },
        timeout);
}

#define EXPECT_CHILD_RAN(run, record)                       \
    do {                                                    \
        ASSERT_TRUE((record).ok) << "no register layer\n" << (run).err; \
    } while (0)
