#include "hosting/seats/common_actor_seats.h"

#include "hosting/seats/actor_tables.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/render_entries.h"
#include "hosting/seats/seat_services.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/bird.h"
#include "src/actors/castle/butterfly.h"
#include "src/actors/castle/castle_scenery.h"
#include "src/actors/castle/fish.h"
#include "src/actors/castle/moat_water.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/rabbit.h"
#include "src/actors/castle/rabbit_key.h"
#include "src/actors/castle/star_door.h"
#include "src/actors/common/blue_coin_switch.h"
#include "src/actors/common/level_exit.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/climb_and_trigger_tags.h"
#include "src/actors/common/light_beam.h"
#include "src/actors/common/sound_object.h"
#include "src/actors/common/tree.h"
#include "src/actors/common/crate.h"
#include "src/actors/common/small_objects.h"
#include "src/actors/common/one_up_mushroom.h"
#include "src/actors/common/power_star.h"
#include "src/actors/common/question_block.h"
#include "src/actors/common/sign_post.h"
#include "src/actors/common/star_marker.h"
#include "src/actors/enemy/unchained_gnarl.h"
#include "src/actors/common/walking_bomb.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_parts.h"

// The rows name their members by offset in classes with bases.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// QUESTION_BLOCK (id 20) draws the model member that lies later in the object.
constexpr char kQuestionBlock[] = "QUESTION_BLOCK";
s32 question_block_render(void* self) {
    auto* block = static_cast<QuestionBlock*>(self);
    actor_probe_report(kQuestionBlock, process_profile_id(block) == 20 ? later_model_member(block) : model_member(block));
    return QuestionBlock::Render(block);
}

void light_beam_destroy(LightBeam* beam) {
    if (process_profile_id(beam) == 37) {
        HostingUnit<LightBeam_row>::destruct(beam);
    } else {
        cshim_dActor_c_DestructThunk(static_cast<dActor_c*>(static_cast<void*>(beam)));
    }
}

namespace {

using namespace slot;

// The four main slots of a class whose own methods fill them, Render after the
// probe with the row's probe name and the class's model member.
#define MAIN(Class)                                                                                   \
    OwnSlots<Own<InitResources, &cshim_##Class##_InitResources>,                                     \
             Own<CleanupResources, &cshim_##Class##_CleanupResources>, Own<Behavior, &cshim_##Class##_Behavior>, \
             ProbedRender<&cshim_##Class##_Render>>
// Init and Behavior only: slots 3 and 9 keep the body that returns 1.
#define INIT_BEHAVIOR(Class) \
    OwnSlots<Own<InitResources, &cshim_##Class##_InitResources>, Own<Behavior, &cshim_##Class##_Behavior>>

struct BlackBrickBlock_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr char probe_name[] = "BLACK_BRICK_BLOCK";
    static constexpr auto census_target = &cshim_dBgActor_c_Dtor;
    using own = OwnSlots<MAIN(BlackBrickBlock), Empty<OnPendingDestroy>,
                         Own<OnGroundPounded, &cshim_BlackBrickBlock_OnGroundPounded>,
                         Own<OnAttacked1, &cshim_BlackBrickBlock_OnAttacked1>,
                         Own<OnAttacked2, &cshim_BlackBrickBlock_OnAttacked2>,
                         Own<OnKicked, &cshim_BlackBrickBlock_OnKicked>,
                         Own<OnHitByMegaChar, &cshim_BlackBrickBlock_OnHitByMegaChar>,
                         Own<BgActorSlot31, &cshim_BlackBrickBlock_Virtual31>>;
};
// The crate: a solid actor on the shared base tables, its own slots over them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#pragma GCC diagnostic pop
// The one-up logo, the change room and the pushable block's factory (its
// table is the image's, seated by base_tables_init).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#pragma GCC diagnostic pop

#undef MAIN
#undef INIT_BEHAVIOR

}  // namespace

// Each class's seat builder and seat, by its row.
#define HOSTED(Class)                                                   \
    void seat_##Class() { HostingUnit<Class##_row>::seat(); }          \
    HostingUnit<Class##_row>::seat_type& Class##_seat() { return HostingUnit<Class##_row>::hosted_table(); }
HOSTED(BlackBrickBlock)
#undef HOSTED


// The castle grounds' classes, the level exit and the unchained biting ball:
// their factories, and the destruction that runs their members last to first,
// then their base.
#define FACTORY_AND_DESTRUCTOR(Class)                                                   \
    fBase_c* Class##_Create() { return HostingUnit<Class##_row>::create(); }            \
    void cshim_##Class##_Dtor(Class* self) { HostingUnit<Class##_row>::destruct(self); }
#undef FACTORY_AND_DESTRUCTOR
