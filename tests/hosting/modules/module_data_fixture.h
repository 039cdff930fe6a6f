// Shared helpers of the module-data tests: the synthetic set applied as the
// loader applies a proved blob, and lookups in the generated tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build-tables/modules/module_symbols.h"
#include "hosting/romdata/romdata_build.h"
#include "tests/hosting/modules/synthetic_modules.h"

extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

inline bool in_qvstate(const void* p, std::size_t size = 1) {
    auto* b = static_cast<const u8*>(p);
    return b >= vornax_qvstate_begin && b + size <= vornax_qvstate_end;
}

// Every part of the set put in place, as start-up does it.
inline void apply_module_set() { romdata_apply(module_set().blob.data()); }

inline const ModuleData& module_of(int number) {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].module == number) return set.modules[i];
    ADD_FAILURE() << "no module " << number;
    return set.modules[0];
}

inline const ModuleDataRow& row_of(int module, const std::string& name) {
    const ModuleData& m = module_of(module);
    for (u32 i = 0; i < m.row_count; ++i)
        if (name == m.rows[i].name) return m.rows[i];
    ADD_FAILURE() << "no row " << name;
    return m.rows[0];
}

inline const LevelOverlayImage& overlay_of(int number) {
    LevelOverlayImages set = level_overlay_images();
    for (u32 i = 0; i < set.count; ++i)
        if (set.rows[i].module == number) return set.rows[i];
    ADD_FAILURE() << "no overlay " << number;
    return set.rows[0];
}

inline u32 word_at(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline u32 host(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }

inline std::vector<u8> bytes_at(const u8* p, std::size_t n) { return std::vector<u8>(p, p + n); }
