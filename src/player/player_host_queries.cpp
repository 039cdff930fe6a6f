// What the host reads and sets of a Player's record beside its motion: the
// floor path byte (the legacy boot clears it, the path binding guard reads
// and resets it), the current state record (the fader watch's line) and the
// scale shift of the body model's file (the self-test's scene probes).
#include "hal/sdat/sound_game_services.h"
#include "hosting/actors/actor_services.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/models/bmd.h"
#include "src/player/player.h"
#include "src/player/player_host_views.h"

namespace {
Player* as_player(void* player) { return static_cast<Player*>(player); }
}  // namespace

void player_path_byte_set(void* player, u8 value) {
    if (Player* p = as_player(player)) p->mFloorPath = value;
}

// The word's low byte: the console is little-endian, as this host is.
u8* player_floor_path_index(void* player) {
    Player* p = as_player(player);
    return p ? reinterpret_cast<u8*>(&p->mFloorPath) : nullptr;
}

void* player_state_of(void* player) {
    Player* p = as_player(player);
    return p ? static_cast<void*>(p->mCurrentState.get()) : nullptr;
}

int player_scale_shift(void* player) {
    Player* p = as_player(player);
    if (!p) return 0;
    const ModelAnim* body = p->mBodyModels[p->BodyModelIndex(p->CurrentCharacter(), false)].get();
    void* file = body ? static_cast<void*>(body->data.file.get()) : nullptr;
    return file ? static_cast<int>(bmd_header(file)->scale_shift) : 0;
}

// The host's read and write of a Player's position.
void player_position_get(void* player, s32* x, s32* y, s32* z) {
    const Vec3 at = player ? static_cast<const Player*>(player)->position : Vec3{0, 0, 0};
    *x = at.x;
    *y = at.y;
    *z = at.z;
}

void player_position_set(void* player, s32 x, s32 y, s32 z) {
    if (player) static_cast<Player*>(player)->position = Vec3{x, y, z};
}

// The start-up report (position, facing, state, step and sub-step, floor
// path) and the path binding word that the savestate census prints.
PlayerReport player_report(void* player) {
    if (!player) return {};
    auto* p = static_cast<Player*>(player);
    return {p->position.x, p->position.y, p->position.z, p->rotation[1], p->mCurrentState.get(),
            p->mStep,      p->mSubStep,   u8(p->mFloorPath), &p->position};
}

u32 player_binding_word(const void* player) {
    return player ? u32(static_cast<const Player*>(player)->mFloorPath) : 0;
}

// The player actor's character byte as the host and the level screens read it:
// the Player's current character (its parameter word's low byte); 0 for no
// player.
int game_player_character(void* player) {
    return player ? static_cast<const Player*>(player)->CurrentCharacter() : 0;
}

// Where the sound side hears a Player from: its camera-space position, the
// one the Player's own calls give their positional sounds.
fx32* player_sound_position(void* player) { return &static_cast<Player*>(player)->cameraPosition.x; }

// The player number and the versus palette word of a Player, as the level's
// versus starts repair them when a player came up in another slot.
u8* player_number_field(void* player) { return &static_cast<Player*>(player)->mPlayerNo; }

void player_palette_row_move(void* player, int delta) {
    static_cast<Player*>(player)->mVsPaletteWord += static_cast<u32>(delta);
}
