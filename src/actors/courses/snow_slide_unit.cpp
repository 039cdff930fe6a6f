// The snow slide module's once block (ov019), its file references and the
// racing penguin's state seat. The row (snow_slide.h) gives the factory and
// the seat builder.
#include "hosting/image_band.h"
#include "hosting/units/unit_state_writes.h"
#include "src/actors/courses/module_file_refs.h"
#include "src/actors/courses/snow_slide.h"

namespace {

struct SnowSlideModule {
    u32 once;
    ModuleFileRefs<kOv019FileCount> files;
};
VX_IMAGE_BAND_OBJECT(SnowSlideModule, vornax_band_snow_slide_module, 240);

// The hosted copies of the penguin's state routines: enter, then tick, of
// each row (the penguin is not built yet: each runs its idle routine).
template <u32 I> inline constexpr StateEntry* idle = &idle_cell<RacingPenguin_row, I>;
StateEntry* const kRacingPenguinEntries[2 * kRacingPenguinStates] = {
    idle<0>, idle<1>, idle<2>, idle<3>, idle<4>, idle<5>, idle<6>, idle<7>, idle<8>, idle<9>, idle<10>, idle<11>};

}  // namespace

u32& ov019_once_flag() { return vornax_band_snow_slide_module.once; }

void ov019_unit_init() {
    SnowSlideModule& m = vornax_band_snow_slide_module;
    if (m.once) return;
    m.once = 1;
    module_file_refs_make(m.files, kOv019Files, 0, kOv019FileCount);
}

SharedFilePtr* ov019_file(u16 file) {
    SnowSlideModule& m = vornax_band_snow_slide_module;
    return m.once ? module_file_ref(m.files, kOv019Files, file) : nullptr;
}

void racing_penguin_state_seat(StateTable<ActorState>& table) {
    state_write_image_or_host<"racing_penguin.states">(table, kRacingPenguinEntries);
}
