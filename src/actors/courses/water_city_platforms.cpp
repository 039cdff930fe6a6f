// The water city's set-ups of the shared platforms: the square and the
// rectangular floating platform (rafts with the module's file sets, which
// start at the rest height the entry setting gives, or on the ground above
// it) and the rotating platform (from the module's record and spin word);
// and the module's entry setting and attribute tables, which its classes read.
#include "hosting/romdata/game_data.h"
#include "src/actors/castle/clock.h"
#include "src/actors/common/rotating_platform.h"
#include "src/actors/courses/floating_raft.h"
#include "src/actors/courses/water_city.h"
#include "src/collision/bg_check.h"
#include "src/game_services.h"

namespace {

constexpr fx32 kProbeAbove = 0x14000;  // 20.0

// The raft's set-up with the profile's file set, then the rest height: a
// platform placed above it comes down onto the ground between, or onto the
// rest height when there is none; the base position follows.
s32 floating_platform_init(daObjKi_Ita_c* p, const BgActorFiles* files) {
    if (!p->InitFromFiles(files)) return 0;
    const fx32 rest = water_city_rest_height(p);
    if (rest < p->position.y) {
        dBgCh_Lin line;
        const Vec3 from = {p->position.x, p->position.y + kProbeAbove, p->position.z};
        const Vec3 to = {p->position.x, rest, p->position.z};
        dBgCh_Lin::SetLine(&line, &from, &to, p);
        if (dBgCh_Lin::Check(&line)) {
            Vec3 hit;
            dBgCh_Lin::GetHitPos(&line, &hit);
            p->position.y = hit.y;
        } else {
            p->position.y = rest;
        }
    }
    p->basePosition = p->position;
    return 1;
}

// The rotating platform's file record.
const BgActorFiles* rotating_platform_files() {
    return data_binding<const BgActorFiles>("water_city.rotating_platform.files");
}

}  // namespace

u32 water_city_entry_setting() {
    const u8 mode = clock_course_entry_mode();
    return mode > 2 ? 2 : mode;
}

const ClpsTable* water_city_attributes(DataKeyFor<const u8> key) {
    const DataTable<const u8> t = data_table<const u8>(key);
    return clps_table_in(t.rows, t.count);
}

fx32 water_city_rest_height(const dActor_c* platform) {
    if (game_level_words().current_level != kWaterCityLevel || platform->area != 0) return platform->position.y;
    const DataTable<const s32> rest = data_table<const s32>("water_city.rest_heights");
    const u32 setting = water_city_entry_setting();
    return setting < rest.count ? rest[setting] : platform->position.y;
}

s32 ov029_FloatRectangle_InitResources(daObjKi_Ita_c* p) {
    return floating_platform_init(p, data_binding<const BgActorFiles>("water_city.float_rectangle.files"));
}
s32 ov029_FloatSquare_InitResources(daObjKi_Ita_c* p) {
    return floating_platform_init(p, data_binding<const BgActorFiles>("water_city.float_square.files"));
}

s32 ov029_RotatingPlatform_InitResources(RotatingPlatform* p) {
    const u16* spin = data_binding<const u16>("water_city.rotating_platform.spin");
    return dBgActor_c::InitCollisionFromFile(p, rotating_platform_files(), spin ? *spin : 0);
}

s32 ov029_RotatingPlatform_CleanupResources(RotatingPlatform* p) {
    return dBgActor_c::ReleaseCollision(p, rotating_platform_files());
}
