// The demo's heavy course, level 22 (tests/support/demo/heavy_course.cpp): a
// level for measuring the whole frame beside the playable course. Its ground
// is a fine grid with rows of pillars along both sides, about two thousand
// triangles in the entrance camera's view, and it places about a hundred and
// fifty actors of the classes the course stands up, most of them in that view.
#pragma once

inline constexpr int kDemoHeavyLevel = 22;
// The actors its records place (the level boot adds the HUD and the minimap
// beside the Player).
inline constexpr int kDemoHeavyPlaced = 146;
