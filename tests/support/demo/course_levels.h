// A level of the demo made on the course's pattern (demo/course.cpp): its
// ground of textured quads, which is both its model and its collision mesh,
// and its spawns, each naming a row of the course's cast by its name, written
// into the level's overlay image with its header where the mount rows look.
#pragma once

#include <vector>

#include "hosting/types.h"
#include "tests/support/demo_set.h"

struct DemoQuad {
    double p[4][3];  // whole units, counter-clockwise seen from the side it faces
};

struct DemoCastSpawn {
    const char* name;  // the cast row's name (its profile record is g_profile_NAME)
    s16 x, y, z;
    u16 yaw;
    u32 param;
};

struct DemoCourseLevel {
    u32 overlay;
    u32 header;
    const char* model;      // the level model's cartridge path
    const char* collision;  // the collision mesh's
    std::vector<DemoQuad> ground;
    std::vector<DemoCastSpawn> spawns;
};

// Adds the level's model, its collision mesh and its data; a spawn whose name
// no cast row has stops the demo's making.
void demo_course_level(DemoSet& set, const DemoCourseLevel& level);
