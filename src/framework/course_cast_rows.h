// The hosting rows of the course casts (the clock-tower "CLK_" objects and
// the cave cast), the painting and the shockwaves. Every cast table is the
// game's own, reached by its profile id, over the level-common set with slot
// 12 empty; the casts' traps in 13 and 14 name the cav cast, the shockwaves'
// name the run-time spawns; the census and the deleting entry run the class's
// destruction routine (a dBgActor_c's for the solid classes destroyed as one).
// The solid tables keep the dBgActor_c entry in 31. The casts' classes are
// not built yet: their rows are marked unbuilt and have no registry ids; their seat builders are reached by their rows (the masked
// shooter and the bat are built: their rows are in their own headers,
// src/actors/enemy/masklet.h and duskflap.h). The bodies the rows name (the
// module preparation, the traps' report and the painting's bodies) are in
// src/framework/course_cast_seats.cpp.
#pragma once

#include "hosting/seats/course_cast_entries.h"
#include "hosting/seats/course_cast_seats.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/painting.h"
#include "src/actors/common/shared_bodies.h"
#include "src/framework/hosting_row.h"
#include "src/framework/runtime_spawn_row.h"
#include "src/models/animation.h"
#include "src/models/model.h"

// ---- What the rows name ----

// The casts' one-time module preparation (course_cast_seats.h counts it).
void course_cast_prepare_cav();
void course_cast_prepare_clk();
// PLESKO_CAP's two words past slot 30: cleared, then the address of the
// cartridge's type-information record _ZTI9daPuwak_c (0 when the game data
// has none). Without the image's table there are no such words.
void course_cast_puwak_cap_extra_words();
// The cast's trap: "UNHOSTED: cav-cast vtable slot %d is not hosted (actor id
// %u %s)", then the actor to the quarantine.
[[noreturn]] void course_cast_trap_report(void* object, int slot);
template <class S>
inline constexpr typename S::entry_type* course_cast_trap = &trap_detail::Trap<S, &course_cast_trap_report>::run;
using CourseCastTraps = OwnSlots<OwnWord<slot::Virtual34, course_cast_trap<slot::Virtual34>>,
                                 OwnWord<slot::Virtual38, course_cast_trap<slot::Virtual38>>>;
// The painting's guarded bodies: its init report, its Behavior refused before
// its set-up, its probed and counted render, and its egg aim that answers 0.
s32 painting_init(void* self);
s32 painting_behavior(void* self);
s32 painting_render(void* self);
s32 painting_turn_aim(void* self);

// ---- The families ----

template <int Id> struct CastActorRow : UnitRow {
    static constexpr TableHome home = TableHome::LevelCommon;
    static u32* image_table() {
        ActorSeat* t = image_actor_table(Id);
        return t ? t->word : nullptr;
    }
};
template <int Id> struct CastSolidRow : UnitRow {
    static constexpr TableHome home = TableHome::LevelCommon;
    static constexpr int words = 32;
    static u32* image_table() {
        BgActorSeat* t = image_course_cast_table(Id);
        return t ? t->word : nullptr;
    }
};
template <int Id> struct ClkRow : CastSolidRow<Id> {
    using prelude = Calls<&course_cast_prepare_clk>;
};
template <int Id> struct CavActorRow : CastActorRow<Id> {
    using prelude = Calls<&course_cast_prepare_cav>;
};
template <int Id> struct CavSolidRow : CastSolidRow<Id> {
    using prelude = Calls<&course_cast_prepare_cav>;
};

// ---- The clock-tower cast ----

struct ClkRotatingCube_row : ClkRow<kClkRotatingCube> {
    static constexpr Unbuilt unbuilt{"ClkRotatingCube"};
    static constexpr char probe_name[] = "CLK_ROTATING_CUBE";
    using own = OwnSlots<CourseCastTraps, ProbedIdle<&model_member_of<dBgActor_c>>>;
};
struct daObjCtMecha03_c_row : ClkRow<kClkPendulum> {
    static constexpr Unbuilt unbuilt{"daObjCtMecha03_c"};
    static constexpr char probe_name[] = "CLK_PENDULUM";
    using own = OwnSlots<CourseCastTraps, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
struct daObjCtMecha04_c_row : ClkRow<kClkConveyor> {
    static constexpr Unbuilt unbuilt{"daObjCtMecha04_c"};
    static constexpr char probe_name[] = "CLK_CONVEYOR_BELT";
    using own = OwnSlots<CourseCastTraps, ProbedIdle<&model_member_of<dBgActor_c>>>;
};
struct daObjCtMecha05_c_row : ClkRow<kClkMovingBar> {
    static constexpr Unbuilt unbuilt{"daObjCtMecha05_c"};
    static constexpr char probe_name[] = "CLK_MOVING_BAR";
    using own = OwnSlots<CourseCastTraps, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
struct CLK_MovingBar_row : ClkRow<kClkRotatingGear> {
    static constexpr Unbuilt unbuilt{"CLK_MovingBar"};
    static constexpr char probe_name[] = "CLK_ROTATING_GEAR";
    using own = OwnSlots<CourseCastTraps, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
struct ClkMovingCube_row : ClkRow<kClkMovingCube> {
    static constexpr Unbuilt unbuilt{"ClkMovingCube"};
    static constexpr char probe_name[] = "CLK_MOVING_CUBE";
    static constexpr auto census_target = &dbgactor_destroy;
    using own = OwnSlots<CourseCastTraps, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
struct CLK_MovingBeam_row : ClkRow<kClkMovingBeam> {
    static constexpr Unbuilt unbuilt{"CLK_MovingBeam"};
    static constexpr char probe_name[] = "CLK_MOVING_BEAM";
    using own = OwnSlots<CourseCastTraps, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};

// ---- The cave cast ----

// PLESKO and PLESKO_CAP: src/actors/enemy/lake_creature.h.
struct RollingRock_row : CavActorRow<kRollingRock> {
    static constexpr char probe_name[] = "ROLLING_ROCK";
    static constexpr Unbuilt unbuilt{"RollingRock"};
    using own = OwnSlots<CourseCastTraps, ProbedIdle<&unbuilt_no_model>, Returns<slot::OnAimedAtWithEgg, 0>>;
};
struct daObjCvShutter_c_row : CavSolidRow<kShutterCav> {
    static constexpr Unbuilt unbuilt{"daObjCvShutter_c"};
    static constexpr char probe_name[] = "SHUTTER_CAV";
    static constexpr auto census_target = &dbgactor_destroy;
    using own = OwnSlots<CourseCastTraps, ProbedRender<&Bird::Render, &model_member_of<dBgActor_c>>>;
};
struct WorkElevator_row : CavSolidRow<kWorkElevator> {
    static constexpr Unbuilt unbuilt{"WorkElevator"};
    static constexpr char probe_name[] = "WORK_ELEVATOR";
    using own = OwnSlots<CourseCastTraps, ProbedIdle<&model_member_of<dBgActor_c>>>;
};

// ---- The painting and the shockwaves ----

// The painting: the level-common set and its generic traps.
struct Painting_row : CastActorRow<kPaintingId> {
    using cls = Painting;
    static constexpr UnitId ids[] = {{kPaintingId, "PAINTING", true}};
    static constexpr u32 size = kPaintingFactorySize;
    using base = ActorRoot;
    using states = PaintingStates;
    using own = OwnSlots<OwnWord<slot::InitResources, &painting_init>,
                         Own<slot::CleanupResources, &Painting::CleanupResources>,
                         OwnWord<slot::Behavior, &painting_behavior>, OwnWord<slot::Render, &painting_render>,
                         OwnWord<slot::OnAimedAtWithEgg, &painting_turn_aim>>;
};
// The shockwaves' table is the host's own: the level-common set, the run-time
// spawns' traps; two halves of an animated model, a texture sequence, a
// material changer and a texture transformer.
namespace shockwaves_layout {
inline constexpr u32 kWave = sizeof(dActor_c), kWaveHalf = sizeof(ModelAnim) + 3 * sizeof(TextureSequence);
// What the probes read: the first wave's model.
inline Model* first_wave_model(GorrakShockwaves* self) {
    return reinterpret_cast<ModelAnim*>(reinterpret_cast<u8*>(self) + kWave);
}
}  // namespace shockwaves_layout
struct GorrakShockwaves_row : UnitRow {
    static constexpr UnitId ids[] = {{281, "GORRAK_SHOCKWAVES", true}};
    static constexpr u32 size = 536;
    using base = ActorRoot;
    using members = MembersAt<
        Member<ModelAnim, shockwaves_layout::kWave>, Member<TextureSequence, shockwaves_layout::kWave + 100>,
        Member<MaterialChanger, shockwaves_layout::kWave + 120>,
        Member<TextureTransformer, shockwaves_layout::kWave + 140>,
        Member<ModelAnim, shockwaves_layout::kWave + shockwaves_layout::kWaveHalf>,
        Member<TextureSequence, shockwaves_layout::kWave + shockwaves_layout::kWaveHalf + 100>,
        Member<MaterialChanger, shockwaves_layout::kWave + shockwaves_layout::kWaveHalf + 120>,
        Member<TextureTransformer, shockwaves_layout::kWave + shockwaves_layout::kWaveHalf + 140>>;
    static constexpr TableHome home = TableHome::LevelCommon;
    static constexpr Unbuilt unbuilt{"GorrakShockwaves"};
    static constexpr char probe_name[] = "GORRAK_SHOCKWAVES";
    using own = OwnSlots<RuntimeSpawnTraps, ProbedIdle<&shockwaves_layout::first_wave_model>>;
};
