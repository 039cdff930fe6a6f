// Every test gets a save file of its own (VORNAX_SAVE_PATH in a temporary
// folder) and a save memory in the state of a fresh process. Game-side calls
// that pass the addresses of their locals to the card driver run on a low stack,
// and their buffers come from the low arena, as game code's do.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "hosting/types.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/low_arena.h"
#include "platform/low_stack.h"
#include "platform/paths.h"
#include "qvo/backup/backup.h"
#include "qvo/io/io.h"
#include "tests/support/run_vornax.h"

// Runs f() on a stack below 4 GiB and returns its result.
template <class F> int on_low_stack(F&& f) {
    using Fn = std::remove_reference_t<F>;
    return run_on_low_stack(
        64 * 1024, [](void* p) -> int { return static_cast<int>((*static_cast<Fn*>(p))()); }, &f);
}

// A zeroed buffer from the low arena.
class LowBuffer {
public:
    explicit LowBuffer(std::size_t size) : size_(size), data_(static_cast<u8*>(low_alloc(size ? size : 1))) {}
    ~LowBuffer() { low_free(data_); }
    LowBuffer(const LowBuffer&) = delete;
    LowBuffer& operator=(const LowBuffer&) = delete;
    u8* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::vector<u8> bytes() const { return std::vector<u8>(data_, data_ + size_); }
    void fill(const std::vector<u8>& from) {
        std::size_t n = from.size() < size_ ? from.size() : size_;
        if (n) std::memcpy(data_, from.data(), n);
    }

private:
    std::size_t size_;
    u8* data_;
};

// The console's shared block, where the card lock ids live: mapped with the
// console's other ranges, as the program maps it, since a page reserved on its
// own would keep a later test of the process from bringing those ranges up.
inline void map_shared_block() {
    if (!range_is_mapped(0x027FF000, 0x1000)) ASSERT_TRUE(io_init());
    ASSERT_TRUE(range_is_mapped(0x027FF000, 0x1000));
}

// `n` bytes of a recognisable pattern.
inline std::vector<u8> pattern(std::size_t n, u8 seed) {
    std::vector<u8> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(seed + i * 7);
    return v;
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        map_shared_block();
        path_ = dir_.file("save/vornax.sav");
        env_set("VORNAX_SAVE_PATH", path_.c_str());
        env_unset("VORNAX_SAVE_TRACE");
        backup_reset_for_tests();
    }
    void TearDown() override {
        backup_reset_for_tests();
        env_unset("VORNAX_SAVE_PATH");
        env_unset("VORNAX_SAVE_TRACE");
    }

    // As a new process would start: the image is loaded again on first use.
    void restart() {
        backup_reset_for_tests();
    }
    void trace_on() {
        env_set("VORNAX_SAVE_TRACE", "1");
        backup_reset_for_tests();
    }

    std::string save_file() const { return dir_.read("save/vornax.sav"); }
    std::vector<u8> save_bytes() const {
        std::string s = save_file();
        return std::vector<u8>(s.begin(), s.end());
    }
    void put_save(const std::vector<u8>& bytes) const {
        dir_.write("save/vornax.sav", std::string(bytes.begin(), bytes.end()));
    }
    // The files in the save folder, sorted.
    std::vector<std::string> save_folder() const { return list_files(dir_.file("save")); }

    TempDir dir_;
    std::string path_;
};
