/*
 * Three rows, each built from a shared level-common base plus the slots its class answers for
 * itself. The two solid rows inherit their table filling and census target from
 * LevelCommonSolidRow, while the camera tag starts from the plain base.
 */
#pragma once
#include "src/actors/castle/bird.h"
#include "src/framework/hosting_row.h"

// The camera tag has no members of its own: it is destroyed as a plain actor.
struct daCamTag_c_row : LevelCommonRow {
    static u32* image_table() { return data_binding<u32>("camera_tag.class_table"); }
    using base = ActorRoot;
    using own = OwnSlots<OwnWord<slot::Behavior, &camera_tag_probed_behavior>>;
};

struct Seesaw_row : LevelCommonSolidRow {
    // Seven ids share this one row; 28 alone has its third field true.
    static constexpr UnitId ids[] = {{28, nullptr, true},   {39, nullptr, false},  {128, nullptr, false},
                                     {133, nullptr, false}, {143, nullptr, false}, {149, nullptr, false},
                                     {150, nullptr, false}};
    static constexpr u32 size = 808;
    using base = BgActorRoot;
    static constexpr Unbuilt unbuilt{"Seesaw"};
    static constexpr char probe_name[] = "SEESAW_GRN";
    using own = OwnSlots<ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>, Idle<slot::OnGroundPounded>>;
};

// Unlike Seesaw_row, this leaves OnGroundPounded to the inherited set.
struct Shutter_row : LevelCommonSolidRow {
    static constexpr Unbuilt unbuilt{"Shutter"};
    static constexpr char probe_name[] = "SHUTTER_GRN";
    using own = OwnSlots<ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
