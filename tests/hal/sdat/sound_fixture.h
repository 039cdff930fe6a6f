// Shared pieces of the sound cases. The sound library's records, the consumer
// and the switches they read are process-wide, so every case runs in a forked
// child on a low stack with the register layer up (the inter-processor FIFO
// goes through it); the child hands back a record and its standard error.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "fakes.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_sdat.h"

struct SoundRecord {
    bool ok;
    u64 values[256];
    char text[32768];
};

inline void append(SoundRecord& r, const std::string& line) {
    const std::size_t used = std::strlen(r.text);
    std::strncat(r.text, line.c_str(), sizeof r.text - used - 1);
}

// The game's default heap the sound heap's block comes out of: 2 MB of low
// memory of the child's own.
inline void sound_child_heap() {
    constexpr u32 kBytes = 2u << 20;
    static u8* region = static_cast<u8*>(low_map(kBytes));
    allocator_root_list().Init(offsetof(AllocatorHead, link));
    Memory::defaultHeapPtr() = ExpandingHeap::CreateInPlace(region, kBytes);
}

template <class F> ChildRun run_sound(const ChildEnv& env, SoundRecord& record, F&& body, unsigned timeout = 60) {
    std::memset(&record, 0, sizeof record);
    return run_in_child(
        env, record,
        [&](SoundRecord& r) {
            if (!child_registers_ready()) return;
            r.ok = true;
            sound_child_heap();
            run_low([&] { body(r); });
        },
        timeout);
}

#define EXPECT_SOUND_RAN(run, record)                                       \
    do {                                                                    \
        ASSERT_TRUE((record).ok) << "no register layer\n" << (run).err;     \
        ASSERT_EQ((run).exit_code, 0) << (run).err;                         \
    } while (0)

// An archive written into a folder of the case's own (the lasting one: its
// sounds go on over every case's frames unless a case ends them), with the
// environment that names it to the reader.
struct ArchiveFile {
    TempDir dir;
    std::string path;
    explicit ArchiveFile(const Bytes& bytes = lasting_sdat().bytes) : path(dir.file("sound_data.sdat")) {
        write_bytes(path, bytes);
    }
    ChildEnv env(ChildEnv more = {}) const {
        more["VORNAX_SDAT"] = path;
        return more;
    }
};

// In a child: the inter-processor layer up, the game's archive path set to the
// file, and the sound's start-up run.
void start_sound(const std::string& path);
