// Where the Stage's level-data harness places its input: at a fixed address of
// main memory, ending at a guard page, so that a seed's pointers (absolute
// addresses, as in the game's own level data) stay valid for an input of the
// seed's size. The input's last bytes are the level's fog list. Shared by the
// harness and the seed writer.
#pragma once

#include <cstdint>

namespace stage_level_layout {
inline constexpr std::uint32_t kSpan = 0x4000;
inline constexpr std::uint32_t kEnd = 0x02320000 + kSpan;  // the guard page starts here
inline constexpr std::uint32_t kFogListBytes = 20;
// The address the data of `size` bytes starts at.
constexpr std::uint32_t base_for(std::uint32_t size) { return kEnd - size; }
}  // namespace stage_level_layout
