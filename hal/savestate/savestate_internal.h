// What the savestate units share among themselves: the live arena and image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hosting/types.h"

extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

// The host arena as a restore sees it: null base without one.
struct SavestateArena {
    u8* base = nullptr;
    std::size_t size = 0;
    u32 cursor = 0;
};
SavestateArena savestate_arena();
u8* savestate_image();
std::size_t savestate_image_size();

// The world's player and camera, read through the console globals (null when
// the image holds none).
void* savestate_world_player();
void* savestate_world_camera();
inline void* savestate_pointer(u32 word) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word)); }
