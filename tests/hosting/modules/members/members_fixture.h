// Shared helpers of the members set's tests: the set applied as the loader
// applies a proved blob, homes by name, and words.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build-tables/members/module_symbols.h"
#include "hosting/modules/level_overlay.h"
#include "hosting/modules/module_data.h"
#include "hosting/romdata/romdata_build.h"
#include "tests/hosting/modules/members/synthetic_members.h"

// Every part of the set put in place, as start-up does it.
inline void apply_members_set() { romdata_apply(members_set().set.blob.data()); }

inline const ModuleData* find_module(int number) {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        if (set.modules[i].module == number) return &set.modules[i];
    return nullptr;
}

inline const ModuleData& module_of(int number) {
    const ModuleData* m = find_module(number);
    if (!m) {
        ADD_FAILURE() << "no module " << number;
        return module_data().modules[0];
    }
    return *m;
}

// The home of a symbol of the set's modules, or of a level overlay's image buffer.
inline u8* home_of(const std::string& name) {
    ModuleDataSet set = module_data();
    for (u32 i = 0; i < set.count; ++i)
        for (u32 r = 0; r < set.modules[i].row_count; ++r)
            if (name == set.modules[i].rows[r].name) return set.modules[i].rows[r].home;
    LevelOverlayImages images = level_overlay_images();
    for (u32 i = 0; i < images.count; ++i)
        if (name == "port_" + std::string(images.rows[i].name) + "_image") return images.rows[i].image;
    ADD_FAILURE() << "no home " << name;
    return nullptr;
}

inline u32 word_at(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline u32 host(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }

// The blob bytes of one symbol of the set.
inline std::vector<u8> blob_bytes(const std::string& name) {
    const ModuleSet& s = members_set().set;
    for (const ModRow& r : s.layout)
        if (r.name == name) {
            const u64 at = s.sym_offset.at(name);
            return std::vector<u8>(s.blob.begin() + at, s.blob.begin() + at + r.size);
        }
    ADD_FAILURE() << "no symbol " << name;
    return {};
}

// The modules of the set that are members of the module rule.
inline constexpr int kMemberModules[] = {0,  4,  5,  6,  7,  17, 23, 24, 26, 27, 29, 30, 32, 33,
                                         34, 36, 39, 43, 47, 55, 58, 66, 74, 75, 77, 90, 92, 96};
