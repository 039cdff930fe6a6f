// The game's once-a-frame sound step: the music volumes, the music-layer
// requests and their track-group fades, the command step and the looping sounds.
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/snd_stream.h"
#include "hosting/romdata/game_data.h"

namespace {

constexpr s32 kLevelFull = 0x7F000;  // 127.0 in 20.12

// Fade rate n (1..5) of the game's data; 0 (no fade) without it.
s32 music_layer_rate(int n) {
    const DataTable<const s32> rates = data_table<const s32>("sound.music_layer_rates");
    return n >= 1 && static_cast<u32>(n) <= rates.count ? rates[static_cast<u32>(n - 1)] : 0;
}

// One music-layer request: the sequence it needs, and per track group a mask
// with a fade (rate number 1..5, negative to fall; 0 leaves the group as it is).
struct LayerRequest {
    u16 sequence;
    u16 mask[2];
    s8 rate[2];
    u8 target[2];
};
constexpr LayerRequest kRequests[7] = {
    {59, {0x0003, 0x3FFC}, {+1, -1}, {127, 0}},
    {59, {0x0003, 0x3FFC}, {-1, -1}, {0, 0}},
    {59, {0x0003, 0x3FFC}, {+2, +2}, {127, 127}},
    {61, {0x0070, 0}, {+5, 0}, {127, 0}},
    {61, {0x0070, 0}, {-4, 0}, {0, 0}},
    {62, {0x0008, 0x0100}, {-3, +3}, {0, 127}},
    {62, {0x0008, 0x0100}, {+3, -3}, {127, 0}},
};

SndPlayerObject* music_player() {
    SndHandle* handle = sound_music_handle();
    return handle ? handle->player.get() : nullptr;
}

}  // namespace

void Snd_ApplyMusicLayer(s32 request) {
    if (request < 0 || request > 6) return;
    SndPlayerObject* player = music_player();
    const LayerRequest& r = kRequests[request];
    if (!player || player->seq_number != r.sequence) return;
    SndTrackFade& fade = snd_players().track_fade;
    for (int group = 0; group < 2; ++group) {
        if (r.rate[group] == 0) continue;
        const s32 rate = music_layer_rate(r.rate[group] > 0 ? r.rate[group] : -r.rate[group]);
        fade.mask[group] = r.mask[group];
        fade.step[group] = r.rate[group] > 0 ? rate : -rate;
        fade.target[group] = static_cast<s32>(r.target[group]) << 12;
    }
}

void Snd_StepTrackFades() {
    SndTrackFade& fade = snd_players().track_fade;
    SndPlayerObject* player = music_player();
    for (int group = 0; group < 2; ++group) {
        const s32 step = fade.step[group];
        if (step == 0) continue;
        s32& level = fade.level[group];
        if (step > 0 && level == 0 && player) SndCmd_MuteTracks(player->player_number, fade.mask[group], 0);
        s64 next = s64(level) + step;
        if ((step > 0 && next >= fade.target[group]) || (step < 0 && next <= fade.target[group])) {
            next = fade.target[group];
            fade.step[group] = 0;
        }
        if (next < 0) next = 0;
        if (next > kLevelFull) next = kLevelFull;
        level = static_cast<s32>(next);
        if (player)
            SndCmd::TrackParam(player->player_number, 2, fade.mask[group], kSndTrackParamVolume,
                               static_cast<u32>(snd_volume_db(level >> 12)));
    }
}

void Snd_Main() {
    if (!snd_players().enabled) return;
    Sound::StepMusicVolume();
    Sound::StepEventMusicVolume();
    Snd_ApplyMusicLayer(Sound::ChooseMusicLayer());
    Snd_StepTrackFades();

    while (SndCmd::RecvReply(false)) {
    }
    SndPlayer_UpdateAll();
    SndStrm_Main();
    SndStrm_Step();
    SndCmd::Flush(false);

    LoopingSound_Refresh(looping_sound_table());
}
