#include "src/actors/common/shared_routines.h"

#include "hosting/image_band.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/collision/bgw.h"
#include "src/framework/actor.h"
#include "src/particle/particle_manager.h"
#include "src/player/player.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/stage_words.h"

namespace {
// Whether the music is ducked, kept in the image so that a savestate carries it.
struct BgmDuckWords {
    bool ducked;
};
VX_IMAGE_BAND_OBJECT(BgmDuckWords, vornax_band_bgm_duck, 16);

// The game's words beside the tracked-object table and the level's kill
// height, in the image so that a savestate carries them.
struct SharedActorWords {
    TrackedStarWords tracked;
    fx32 killHeight;
};
VX_IMAGE_BAND_OBJECT(SharedActorWords, vornax_band_shared_actor_words, 16);
// No level has set its kill height yet: nothing is below it.
VX_IMAGE_BAND_START(shared_actor_words_start) { vornax_band_shared_actor_words.killHeight = -0x7FFFFFFF - 1; }
}  // namespace

TrackedStarWords& tracked_star_words() { return vornax_band_shared_actor_words.tracked; }
fx32& level_kill_height() { return vornax_band_shared_actor_words.killHeight; }
void world_y_bounds(s32* min_y, s32* max_y) {
    *min_y = level_kill_height();
    *max_y = kWorldTop;
}

namespace SlotTable12 {

void TakeForStar(dActor_c* star) {
    StarTrackFields f{};
    if (!star || !power_star_track_fields(star, &f) || !f.trackSlot || !f.lookMode) return;
    if (*f.trackSlot < 0x80) return;
    const StarSlot* slots = game_star_slots();
    int free_entry = -1;
    for (int i = 0; i < kStarSlotCount; ++i) {
        if (!slots[i].owner.get()) {
            free_entry = i;
            break;
        }
    }
    if (free_entry < 0) return;
    const bool collected_before = f.starFlags & 4;
    u8 icon;
    if (*f.lookMode == 0) {
        icon = collected_before ? 3 : 2;
    } else {
        if (*f.lookMode == 2 &&
            (collected_before || ((f.kind == 5 || f.kind == 7) && SaveData::IsStarCollectedHere(f.starId))))
            *f.lookMode = 3;
        icon = *f.lookMode;
    }
    Set(free_entry, star, icon);
    *f.trackSlot = u8(free_entry);
    TrackedStarWords& w = tracked_star_words();
    if (f.row == 9 && w.row9Collected == 0) return;
    // The versus countdown's count: not 0 while it runs.
    if (stage_words().vsCountdownStep != 0) return;
    w.timer = 180;
    w.paired = 0;
}

}  // namespace SlotTable12


namespace Sound {

void DuckBgm() {
    SetMusicFadeTarget(64, 0xC999);
    vornax_band_bgm_duck.ducked = true;
}

u32 RestoreBgmVolume() {
    vornax_band_bgm_duck.ducked = false;
    return SetMusicFadeTarget(127, 0x64CC);
}

bool BgmDucked() { return vornax_band_bgm_duck.ducked; }

}  // namespace Sound

void SpawnDustBurst(const Vec3* at) {
    dPa_c::Spawn(295, at->x, at->y, at->z);
    dPa_c::Spawn(296, at->x, at->y, at->z);
}

bool Player_IsPlayingAnimPairA(const Player* p) { return p->IsPlayingAnim(67) || p->IsPlayingAnim(64); }
bool Player_IsPlayingAnimPairB(const Player* p) { return p->IsPlayingAnim(24) || p->IsPlayingAnim(139); }
bool CLPS_TestFlag20(const CLPS* attributes) { return attributes->GetFlag20() != 0; }
