/*
 * Gives common actors the entries their tables call and builds one of those tables. The render and
 * destroy entries read the object's profile id first, because it decides which model is reported
 * or which destruction runs. The block table is described once as a row, and the two functions at
 * the end go through that same row, one to build the table and one to hand it out.
 */
#include "hosting/seats/common_actor_seats.h"

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/common/light_beam.h"
#include "src/actors/common/question_block.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_parts.h"

// QUESTION_BLOCK (id 20) draws the model member that lies later in the object.
constexpr char kQuestionBlock[] = "QUESTION_BLOCK";
// The probe gets its model before Render runs. An object with an id other than 20 reports the
// ordinary model member, still under the QUESTION_BLOCK label.
s32 question_block_render(void* self) {
    auto* block = static_cast<QuestionBlock*>(self);
    actor_probe_report(kQuestionBlock, process_profile_id(block) == 20 ? later_model_member(block) : model_member(block));
    return QuestionBlock::Render(block);
}

// Only id 37 gets the light beam's own destruction; any other id is destroyed as a plain dActor_c.
// The cast through void keeps the address as it is.
void light_beam_destroy(LightBeam* beam) {
    if (process_profile_id(beam) == 37) {
        HostingUnit<LightBeam_row>::destruct(beam);
    } else {
        cshim_dActor_c_DestructThunk(static_cast<dActor_c*>(static_cast<void*>(beam)));
    }
}

namespace {

using namespace slot;

// BLACK_BRICK_BLOCK's table: the shared base tables first, then the block's
// own slots; Render after the probe.
struct BlackBrickBlock_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    // Slots count from 0, so 32 words make BgActorSlot31 the last one.
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BLACK_BRICK_BLOCK";
    static constexpr auto census_target = &cshim_dBgActor_c_Dtor;
    using own = OwnSlots<Own<InitResources, &cshim_BlackBrickBlock_InitResources>,
                         Own<CleanupResources, &cshim_BlackBrickBlock_CleanupResources>,
                         Own<Behavior, &cshim_BlackBrickBlock_Behavior>, ProbedRender<&cshim_BlackBrickBlock_Render>,
                         Empty<OnPendingDestroy>, Own<OnGroundPounded, &cshim_BlackBrickBlock_OnGroundPounded>,
                         Own<OnAttacked1, &cshim_BlackBrickBlock_OnAttacked1>,
                         Own<OnAttacked2, &cshim_BlackBrickBlock_OnAttacked2>,
                         Own<OnKicked, &cshim_BlackBrickBlock_OnKicked>,
                         Own<OnHitByMegaChar, &cshim_BlackBrickBlock_OnHitByMegaChar>,
                         Own<BgActorSlot31, &cshim_BlackBrickBlock_Virtual31>>;
};

}  // namespace

void seat_BlackBrickBlock() { HostingUnit<BlackBrickBlock_row>::seat(); }
BgActorSeat& BlackBrickBlock_seat() { return HostingUnit<BlackBrickBlock_row>::hosted_table(); }
