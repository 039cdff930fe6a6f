// The cutscene object's hosting: its row (actor 352, a plain actor of 260
// bytes), the factory, the seat builder with its prelude (the cast model
// tables and the common module's pointer words), and the InitResources and
// Behavior wrappers with their VORNAX_INTRO_WATCH lines.
#include <cstdio>

#include "host/settings/env_switch.h"
#include "hosting/units/hosting_unit.h"
#include "src/cutscene/cutscene_object.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/tarko_script.h"
#include "src/framework/hosting_parts.h"
#include "src/models/model.h"

namespace {

bool intro_watch() {
    static const bool on = switch_present("VORNAX_INTRO_WATCH");
    return on;
}

const char* arm_of(u32 cast) {
    if (cast == 18 || cast == 19 || (cast >= 26 && cast <= 45)) return "+0xE0 ModelAnim";
    if (cast >= 20 && cast <= 25) return "+0xDC Model";
    return "no arm";
}

s32 init_wrapper(CutsceneObject* o) {
    const u32 cast = o->param;
    const s32 r = CutsceneObject::InitResources(o);
    if (intro_watch()) {
        Model* model = model_member(o);
        // The model's file, its material record and that record's bone table.
        const void* components = model ? static_cast<const void*>(model->data.file.get()) : nullptr;
        const void* info = model ? static_cast<const void*>(model->data.materials.get()) : nullptr;
        const void* entries = model ? static_cast<const void*>(model->data.bones.get()) : nullptr;
        const bool arm = cast == 18 || cast == 19 || (cast >= 20 && cast <= 45);
        std::fprintf(stderr, "  [cast] obj %p unk8 0x%02x -> InitResources %d | %s | model %p | ModelComponents %p | info %p | entries %p%s\n",
                     static_cast<void*>(o), cast & 0xFF, r, arm_of(cast), static_cast<void*>(model), components, info,
                     entries, arm && r && !entries ? "   <- VIEW NOT POPULATED" : "");
    }
    return r;
}

s32 behavior_wrapper(CutsceneObject* o) {
    if (intro_watch()) cutscene_script_watch();
    return CutsceneObject::Behavior(o);
}

struct CutsceneObject_row : UnitRow {
    static constexpr TableHome home = TableHome::Hub;
    static constexpr char class_name[] = "CutsceneObject";
    static constexpr UnitId ids[] = {{kProfileCutsceneObject, "CUTSCENE_OBJECT", true}};
    static constexpr u32 size = kCutsceneObjectFactorySize;
    using base = ActorRoot;
    using prelude = Calls<&cutscene_object_tables_seat>;
    static constexpr char probe_name[] = "CUTSCENE_OBJECT";
    using own = OwnSlots<Own<slot::InitResources, &init_wrapper>, Own<slot::CleanupResources, &CutsceneObject::CleanupResources>,
                         Own<slot::Behavior, &behavior_wrapper>, ProbedRender<&CutsceneObject::Render>>;
};

}  // namespace

fBase_c* CutsceneObject_Create() { return HostingUnit<CutsceneObject_row>::create(); }
void seat_CutsceneObject() { HostingUnit<CutsceneObject_row>::seat(); }
