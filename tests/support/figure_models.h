// The demo's models of the Player, the coin and the power star: shapes of
// plain coloured faces (no textures), in the console's model format, each
// with the three bones ("root", "arm", "tip") the demo's bone animations
// move, every shape on the root bone. Sizes are in world units: the level's
// camera at the course's entrance sees the Player about a sixth of the
// screen's height tall.
//
// The Player stands 28 units tall, facing +z: brown shoes, blue legs and
// overalls, a red shirt and arms, white hands, a head of skin with a dark
// moustache, blue eyes and a nose, under a red cap with its peak in front.
// The coin is a gold disc 16 units across, facing +z, with a darker rim; the
// power star a yellow five-pointed star 28 units across with orange sides and
// two eyes; both are centred on their origin.
#pragma once

#include <cstdint>
#include <vector>

namespace figure_models {

using Bytes = std::vector<std::uint8_t>;

inline constexpr double kPlayerHeight = 28, kCoinRadius = 8, kStarRadius = 14;

Bytes player_body();
Bytes coin();
Bytes power_star();

}  // namespace figure_models
