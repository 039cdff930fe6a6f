// The endless-stairs zone: its set-up, the fog table and the frame that fades
// the jingle in and thickens the fog behind it.
#include "src/actors/common/mugen_bgm.h"

#include <cstring>

#include "hosting/image_band.h"
#include "src/camera/camera_services.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/player/player.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_services.h"

namespace {

VX_IMAGE_BAND_OBJECT(MugenBgmZone, vornax_band_mugen_bgm_zone, 16);

constexpr u32 kMarker = 1;
constexpr u16 kFogStart = 1792, kFogEnd = 3328, kFogNone = 0xFFFF;
constexpr u32 kFogWord = 0x601;  // fog on, depth shift 6, offset 0
constexpr u8 kStarsForTheTop = 80;
constexpr s32 kJingle = 46;
constexpr fx32 kFadeRate = 0x1451;

// Both bounds are exclusive.
bool inside(fx32 v, fx32 low, fx32 high) { return v > low && v < high; }
fx32 abs_fx(fx32 v) { return v < 0 ? -v : v; }

}  // namespace

MugenBgmZone& mugen_bgm_zone() { return vornax_band_mugen_bgm_zone; }

// The stage's fog step in level 5 takes the zone's record while the zone's
// area is shown.
const FogRecord* level_special_fog_record(s8 current_area) {
    const MugenBgmZone& zone = mugen_bgm_zone();
    return zone.fog && zone.area == current_area ? zone.fog.get() : nullptr;
}

// A larger a or b means thinner fog. With a = 1792 and b = 3328, d starts at 0x21000 and grows by
// 0x6900, so the table runs 33, 39 and so on to 124 at entry 14, then stays at 127. With both at
// 0xFFFF, d never rises above 0 and the whole table is 0.
void MugenBgm::BuildFogTable(ZoneFogRecord* r, u16 colour, u16 a, u16 b) {
    r->colour = colour;
    const u32 word = kFogWord;
    std::memcpy(&r->enabled, &word, sizeof word);
    s32 d = 0x28000 - 16 * s32(a);
    if (d >= 0x80000) d = 0x7FFFF;
    const s32 step = (0x100000 - 16 * s32(b) - d) >> 5;
    for (u8& entry : r->table) {
        entry = d <= 0 ? 0 : d <= 0x80000 ? u8(d >> 12) : 127;
        d += step;
    }
}

s32 MugenBgm::InitResources() {
    param &= 0xF;
    MugenBgmZone& zone = mugen_bgm_zone();
    // A marker leaves the shared yaw, area and fog alone; it writes only the direction, in
    // Behavior.
    if (param != kMarker) {
        zone.yaw = rotation[1];
        auto* record = static_cast<ZoneFogRecord*>(Memory::operator_new(sizeof(ZoneFogRecord)));
        zone.fog = record;
        if (record) BuildFogTable(record, 0, kFogStart, kFogEnd);
        zone.area = area;
    }
    // Must follow the copy into zone.area, which the fog step compares with the area shown.
    area = -1;
    // Negated so that Behavior can turn the player's offset into the zone's own axes; zone.yaw
    // keeps the angle as placed.
    rotation[1] = u16(-rotation[1]);
    return 1;
}

s32 MugenBgm::Behavior() {
    const auto* p = static_cast<const Player*>(game_player_actor(GetLocalPlayerIndex()));
    if (!p) return 1;
    const Vec3 d{p->position.x - position.x, p->position.y - position.y, p->position.z - position.z};
    const Vec3 origin{0, 0, 0};
    Vec3 at;
    Vec3::RotateYAdd(&at, &origin, rotation[1], &d);
    MugenBgmZone& zone = mugen_bgm_zone();

    if (param == kMarker) {
        // Within 50.0 of the marker's plane, or outside the box, the last direction stands, so it
        // does not flicker while the player crosses.
        if (abs_fx(at.x) < 0x320000 && inside(at.y, -0x12C000, 0x5DC000) && inside(abs_fx(at.z), 0x32000, 0xC8000))
            zone.direction = at.z < 0 ? 2 : -1;
        return 1;
    }

    u16 a = kFogNone, b = kFogNone;
    s32 music = 127, jingle = 0;
    // With 80 stars and character 0 the zone has no effect: both fog levels stay at 0xFFFF and the
    // music at full.
    if (NumStars() < kStarsForTheTop || p->CurrentCharacter() != 0) {
        b = kFogEnd;
        if (abs_fx(at.x) < 0x200000 && inside(at.y, -0x32000, 0x1000000) && at.z < 0) {
            // Behind the zone: the jingle alone, and the fog the denser the
            // deeper the player stands while the camera looks along it.
            music = 0;
            jingle = 127;
            // Up to 45 degrees off the zone's yaw counts as looking straight along it; from 135
            // degrees on, r is at its limit and v is 0.
            s32 r = AngleDiffAbs(zone.yaw, game_camera_angle()) - 0x2000;
            if (r < 0) r = 0;
            if (r > 0x4000) r = 0x4000;
            const s32 v = 64 - (r >> 8);
            // Since z is negative here, t lowers the fog level. With v = 64 and the player 200.0
            // deep, t is -12800 and a becomes 52735; the product needs 64 bits at such depths.
            const s32 t = s32((s64(v) * at.z + 0x800) >> 12);
            s32 fog = 0xFFFF + t;
            if (fog < kFogStart) fog = kFogStart;
            a = u16(fog);
        }
    }
    if (ZoneFogRecord* record = zone.fog) BuildFogTable(record, 0, a, b);

    if (!started) {
        // The zone waits for the music to be idle before its first fade, though the fog above is
        // already updated.
        if (!Sound::IsMusicIdle()) return 1;
        started = 1;
    }
    // Once the fade reports true with the jingle at 0, the zone lets go and must find the music
    // idle again before it drives it.
    if (Sound::FadeMusicTo(kJingle, music, jingle, kFadeRate, 0) && jingle == 0) started = 0;
    return 1;
}
