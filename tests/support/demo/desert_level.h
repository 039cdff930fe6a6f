// Where the demo cartridge's level 16, the desert course, places the
// pyramid's capstone and its four tags (tests/support/demo/course.cpp writes
// them into the level's object records), in whole units: the capstone ahead
// of the entrance on the line the Player walks along +x, the tags round it,
// two on each side of that line, one after another, each near enough to it
// for a Player walking past to touch it.
#pragma once

#include "hosting/types.h"

inline constexpr int kDemoDesertLevel = 16;

struct DemoPlace {
    s16 x, y, z;
};
inline constexpr DemoPlace kDemoPyramidTop{650, 0, 0};
inline constexpr DemoPlace kDemoPyramidTags[] = {{200, 0, -130}, {500, 0, 130}, {800, 0, -130}, {1100, 0, 130}};
