// The synthetic level the course objects' tests roll, slide and fly on, and
// the frame they step: a floor at y = 0 over x, z in [-2000, 2000] and a wall facing -x at x = 1000
// (y 0 to 500), as one collision file in low memory.
#pragma once

#include <cstring>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bgw.h"
#include "src/collision/hit_cylinder.h"
#include "src/collision/kcl.h"
#include "src/framework/process_list.h"
#include "src/models/model.h"
#include "tests/support/kcl_builder.h"

namespace course_scene {

// One frame as the level runs it: the process lists, then what the stage runs
// after them: the hit-cylinder pass, which takes every cylinder registered this
// frame off its list, and the shadow list emptied.
inline void step_frame() {
    ProcessManager::StepFrame();
    dCc_c::CheckAll();
    List_UnlinkAll();
}
// No cylinder or shadow of an earlier test's heap left on the lists (the
// lists are dropped, not walked: their objects may be gone).
inline void clear_colliders() {
    collider_list_head() = nullptr;
    shadow_list_reset_for_tests();
}
// This test's shadows and cylinders off the lists while its objects still live.
inline void leave_lists() {
    dCc_c::CheckAll();
    List_UnlinkAll();
    clear_colliders();
}

inline const KclFile* floor_and_wall() {
    static const KclFile* f = [] {
        std::vector<kcl_fixture::Tri> t;
        const double f0[3] = {-2000, 0, -2000}, f1[3] = {-2000, 0, 2000}, f2[3] = {2000, 0, 2000},
                     f3[3] = {2000, 0, -2000};
        kcl_fixture::quad(&t, f0, f1, f2, f3, 0);
        const double w0[3] = {1000, 0, 2000}, w1[3] = {1000, 500, 2000}, w2[3] = {1000, 500, -2000},
                     w3[3] = {1000, 0, -2000};
        kcl_fixture::quad(&t, w0, w1, w2, w3, 0);
        kcl_fixture::Options o;
        o.origin[0] = o.origin[1] = o.origin[2] = -4096;
        o.size_log2 = 13;
        o.top_shift = 10;
        const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}

// A floor at y = 0 over x, z in [-1000, 1000] of attribute 1, and a table
// that makes attribute 1 a floor of the given kind (bits 19-23).
inline const KclFile* soft_floor() {
    static const KclFile* f = [] {
        std::vector<kcl_fixture::Tri> t;
        const double a[3] = {-1000, 0, -1000}, b[3] = {-1000, 0, 1000}, c[3] = {1000, 0, 1000},
                     d[3] = {1000, 0, -1000};
        kcl_fixture::quad(&t, a, b, c, d, 1);
        kcl_fixture::Options o;
        o.origin[0] = o.origin[1] = o.origin[2] = -2048;
        o.size_log2 = 12;
        o.top_shift = 9;
        const std::vector<uint8_t> bytes = kcl_fixture::build(t, o);
        void* block = low_map(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        kcl_relocate(block);
        return static_cast<const KclFile*>(block);
    }();
    return f;
}
inline const ClpsTable* floor_kind_table(u32 kind) {
    auto* table = static_cast<ClpsTable*>(low_map(8 + 8 * 2));
    std::memcpy(table->magic, "CLPS", 4);
    table->entrySize = 8;
    table->entryCount = 2;
    table->entries[0] = {0, 0xFF};
    table->entries[1] = {kind << 19, 0xFF};
    return table;
}

}  // namespace course_scene
