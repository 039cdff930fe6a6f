// The minigame framework's two words the band reads, set where the framework
// keeps them: its current minigame (the console address of the running scene,
// 0 when none) and the gap between the screens right after it, in overlay
// 4's data. This program links a build's tables that hold that data; a scene
// is a scene header in held memory with its profile id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hosting/modules/module_data.h"
#include "src/framework/fbase.h"

namespace band_framework {

inline constexpr int kFrameworkModule = 4;
inline constexpr u32 kCurrentMinigame = 0x020beb68;
inline constexpr u32 kGapRows = kCurrentMinigame + 4;

// Each answers false when the build's tables hold no such word.
inline bool set_word(u32 address, u32 value) {
    u8* home = module_address_home(kFrameworkModule, address, 4);
    if (home) std::memcpy(home, &value, 4);
    return home != nullptr;
}

// The framework's current minigame: the scene at `address` (0 for none).
inline bool set_current_scene(u32 address) { return set_word(kCurrentMinigame, address); }

// A minigame scene of profile `profile` at `address` (held memory), made the
// framework's current one.
inline bool run_scene(u32 address, u16 profile) {
    std::memcpy(reinterpret_cast<void*>(std::uintptr_t{address + offsetof(fBase_c, profileId)}), &profile, 2);
    return set_current_scene(address);
}

inline bool set_gap(s32 rows) { return set_word(kGapRows, static_cast<u32>(rows)); }

}  // namespace band_framework
