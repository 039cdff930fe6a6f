// Where the level object tables harness places a level's data: at a fixed
// address of main memory, ending at a guard page, so that a seed's pointers
// (absolute addresses, as in the game's own level data) stay valid for an
// input of the seed's size. Shared by the harness and the seed writer.
#pragma once

#include <cstdint>

namespace level_objects_layout {
inline constexpr std::uint32_t kSpan = 0x10000;
inline constexpr std::uint32_t kEnd = 0x02300000 + kSpan;  // the guard page starts here
// The address the data of `size` bytes starts at.
constexpr std::uint32_t base_for(std::uint32_t size) { return kEnd - size; }
}  // namespace level_objects_layout
