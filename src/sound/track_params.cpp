// The track and player parameters the game sets on a handle's player: track
// volumes in decibels, muting, the two byte parameters at 25 and 26 and the
// player's own parameters.
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "src/sound/sound_entries.h"

namespace {
SndPlayerObject* player_of(SndHandle* handle) { return handle ? handle->player.get() : nullptr; }
}  // namespace

namespace Sound {

void SetTrackVolumeDb(SndHandle* handle, u32 track_mask, s32 volume) {
    if (SndPlayerObject* p = player_of(handle))
        SendTrackParam(p->player_number | 2u << 24, track_mask, 10, static_cast<u32>(snd_volume_db(volume)) & 0xFFFF);
}

void MuteTracks(SndHandle* handle, u32 track_mask, u32 flag) {
    if (SndPlayerObject* p = player_of(handle)) SndCmd::Issue(5, p->player_number, track_mask, flag, 0);
}

void SetTrackParam25(SndHandle* handle, u32 track_mask, u32 value) {
    if (SndPlayerObject* p = player_of(handle)) SendTrackParam(p->player_number | 1u << 24, track_mask, 25, value & 0xFF);
}

void SetTrackParam26(SndHandle* handle, u32 track_mask, u32 value) {
    if (SndPlayerObject* p = player_of(handle)) SendTrackParam(p->player_number | 1u << 24, track_mask, 26, value & 0xFF);
}

void SetPlayerParam26(SndHandle* handle, u32 value) {
    if (SndPlayerObject* p = player_of(handle)) SendPlayerParam(p->player_number, 26, value & 0xFFFF, 2);
}

void SetPlayerVolumeDb(SndPlayerObject* player, s32 value) {
    if (player) SendPlayerParam(player->player_number, 6, static_cast<u32>(value) & 0xFFFF, 2);
}

}  // namespace Sound
