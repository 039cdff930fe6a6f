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
    static constexpr UnitId ids[] = {{28, nullptr, true},   {39, nullptr, false},  {128, nullptr, false},
                                     {133, nullptr, false}, {143, nullptr, false}, {149, nullptr, false},
                                     {150, nullptr, false}};
    static constexpr u32 size = 808;
    using base = BgActorRoot;
    static constexpr char probe_name[] = "SEESAW_GRN";
    using own =
        OwnSlots<Own<slot::InitResources, &cshim_Seesaw_InitResources>,
                 Own<slot::CleanupResources, &cshim_Seesaw_CleanupResources>,
                 Own<slot::Behavior, &cshim_Seesaw_Behavior>, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>,
                 OwnThenZero<slot::OnGroundPounded, &cshim_Seesaw_OnGroundPounded>>;
};

struct Shutter_row : LevelCommonSolidRow {
    static constexpr char probe_name[] = "SHUTTER_GRN";
    using own =
        OwnSlots<Own<slot::InitResources, &cshim_Shutter_InitResources>,
                 Own<slot::CleanupResources, &cshim_Shutter_CleanupResources>,
                 Own<slot::Behavior, &cshim_Shutter_Behavior>, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
