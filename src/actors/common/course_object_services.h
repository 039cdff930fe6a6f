// What the seaweed, the mega-mushroom tags, the ski lift and the rolling logs
// use of data and classes not built here: their files and tables of the
// game's data (build inputs: none in a build without them) and the stump of
// the first course, whose class is not built yet. The owners provide the
// bodies; until then the stand-ins in seams/first_courses.cpp do (no files,
// no tables: nothing is loaded, and a stump takes no tag).
#pragma once

#include "hosting/types.h"

struct dActor_c;
struct SharedFilePtr;
struct BgActorFiles;

// The seaweed's model file and its one animation (null: none carried).
SharedFilePtr* seaweed_model_file();
SharedFilePtr* seaweed_anim_file();

// A stump (actor 27) keeps the trigger tag that it fires when it is pounded.
void stump_link_trigger_tag(dActor_c* stump, dActor_c* tag);

// The ski lift's model, collision file and attribute table (null: none).
const BgActorFiles* ski_lift_files();

// The mountain log's file record and its leash length (null: none carried).
const BgActorFiles* rolling_log_mtn_files();
const s32* rolling_log_mtn_leash();
