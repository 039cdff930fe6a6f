// The hosting rows of the later courses' objects: the cloud (ov039) and the
// orange-ball billboard (ov044). Both hosted tables are the cartridge's own
// tables in the game's image (their modules' data, by key; without them the
// unit's own), over the default base bodies; each builder runs its module's
// set-up on its first call.
#include "hosting/romdata/game_data.h"
#include "hosting/units/hosting_unit.h"
#include "src/actors/castle/bird.h"
#include "src/actors/courses/cloud.h"
#include "src/actors/courses/course_modules.h"
#include "src/actors/courses/orange_ball_billboard.h"
#include "src/framework/hosting_parts.h"

namespace {

using namespace slot;

// An object of one model right after the actor, whose hosted table is the
// cartridge's own in the game's image.
template <class Object, u16 Profile> struct OneModelRow : UnitRow {
    using cls = Object;
    using base = ActorRoot;
    using members = Members<&Object::model>;
    static constexpr auto probe_model = &Object::model;
    static constexpr TableHome home = TableHome::Image;
    static u32* image_table() {
        // Each key's least size is the class's whole table (31 words).
        if constexpr (Profile == kProfileCloud) return data_binding<u32>("courses.cloud.class_table");
        else return data_binding<u32>("courses.orange_ball_billboard.class_table");
    }
};

// The objects dispatch through the seat: its census counts their
// destruction. Slot 9 is the shared model render (the model right after the
// actor, drawn through its own table); 13 and 14 the generic traps.
struct daObjKumo_c_row : OneModelRow<daObjKumo_c, kProfileCloud> {
    static constexpr char class_name[] = "daObjKumo_c";
    static constexpr UnitId ids[] = {{kProfileCloud, "CLOUD", true}};
    static constexpr u32 size = kCloudFactorySize;
    using prelude = Calls<&ov039_module_setup>;
    using own = OwnSlots<Own<InitResources, &daObjKumo_c::InitResources>,
                         Own<CleanupResources, &daObjKumo_c::CleanupResources>,
                         Own<Behavior, &daObjKumo_c::Behavior>, Own<Render, &Bird::Render>>;
};

// The objects hold the class's own table; slot 6 keeps the body that returns
// 1 (the billboard has no behaviour).
struct daObjKb1Billboard_c_row : OneModelRow<daObjKb1Billboard_c, kProfileOrangeBallBillboard> {
    static constexpr char class_name[] = "daObjKb1Billboard_c";
    static constexpr UnitId ids[] = {{kProfileOrangeBallBillboard, "ORANGE_BALL_BILLBOARD", true}};
    static constexpr u32 size = kOrangeBallBillboardFactorySize;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr TrapForm trap_form = TrapForm::Named;
    static constexpr char trap_word[] = "ov044";
    static constexpr char probe_name[] = "ORANGE_BALL_BILLBOARD";
    using prelude = Calls<&ov044_module_setup>;
    using own = OwnSlots<Own<InitResources, &daObjKb1Billboard_c::InitResources>,
                         Own<CleanupResources, &daObjKb1Billboard_c::CleanupResources>,
                         ProbedRender<&daObjKb1Billboard_c::Render>>;
};

}  // namespace

fBase_c* daObjKumo_c::Create() { return HostingUnit<daObjKumo_c_row>::create(); }
void seat_daObjKumo_c() { HostingUnit<daObjKumo_c_row>::seat(); }
fBase_c* daObjKb1Billboard_c_Create() { return HostingUnit<daObjKb1Billboard_c_row>::create(); }
void seat_daObjKb1Billboard_c() { HostingUnit<daObjKb1Billboard_c_row>::seat(); }
