// The music start with its bank and wave archives, and the music layers it
// resets and applies on the music handle.
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_entries_services.h"

namespace {

constexpr s32 kLayerFull = 0x7F000;

// A sequence's bank, then each wave archive its four slots name (0xFFFF none),
// loaded or found resident and linked; the bank data, or null on a failure.
u8* load_bank(u16 bank_number, SndHeap* heap) {
    const u8* bank_info = SndArc_GetBankInfo(bank_number);
    if (!bank_info) return nullptr;
    const u32 bank_file = sdat_rd32(bank_info, 0);
    u8* bank = static_cast<u8*>(SndArc::LoadBankFile(bank_file, heap));
    // The file's size goes into the check along with its data, so a bad bank is refused before
    // anything is linked into it.
    if (!bank || !snd_arc_is_bank(bank, SndArc_GetFileSize(bank_file))) return nullptr;
    for (u32 slot = 0; slot < 4; ++slot) {
        const u16 number = sdat_rd16(bank_info, 4 + 2 * slot);
        if (number == 0xFFFF) continue;
        const u8* arc_info = SndArc_GetWaveArcInfo(number);
        if (!arc_info) return nullptr;
        const u32 swar_file = sdat_rd32(arc_info, 0);
        u8* swar = static_cast<u8*>(SndArc::LoadWaveArcFile(swar_file, heap));
        if (!swar || !snd_arc_is_wave_archive(swar, SndArc_GetFileSize(swar_file))) return nullptr;
        // The archive is linked into the bank under its slot number, so an empty slot is skipped
        // above without shifting the later ones.
        SndArc::LinkWaveArc(bank, slot, swar);
    }
    return bank;
}

// The sequence's data, past its header; null when it is not loaded or its data
// offset lies outside the file.
const u8* load_sequence(u32 file, SndHeap* heap) {
    const u8* data = static_cast<const u8*>(SndArc::LoadSeqFile(file, heap));
    if (!data) return nullptr;
    const u32 size = SndArc_GetFileSize(file);
    // The data offset is the word at byte 24, so a file under 28 bytes could not hold it and the
    // read would run past the end.
    if (size < 28) {
        sdat_report_damage("sequence (shorter than its header)", file);
        return nullptr;
    }
    const u32 offset = sdat_rd32(data, 24);
    if (offset >= size) {
        sdat_report_damage("sequence (its data starts past its end)", file);
        return nullptr;
    }
    return data + offset;
}

// Returns 1 once the player is prepared, 0 on a failure. The info entry gives the file at byte 0,
// the bank number at 4, then four single bytes from 6 to 9.
s32 start_sequence(SndHandle* handle, s32 id) {
    const u8* seq = SndArc_GetSeqInfo(id);
    if (!seq) return 0;
    const u32 file = sdat_rd32(seq, 0);
    const u16 bank_number = sdat_rd16(seq, 4);
    const u8 volume = seq[6], channel_priority = seq[7], player_priority = seq[8], group = seq[9];
    // The player is taken before the bank and sequence are loaded, so a load that fails afterwards
    // has to release it again.
    SndPlayerObject* player = SndPlayer::AllocForHandle(handle, group, player_priority);
    if (!player) return 0;
    SndHeap* heap = snd_sound_heap();
    u8* bank = load_bank(bank_number, heap);
    const u8* data = bank ? load_sequence(file, heap) : nullptr;
    if (!data) {
        SndPlayer::Release(player);
        return 0;
    }
    SndPlayer::PrepareSeq(player, data, 0, bank);
    SndPlayer::SetArcVolume(player, volume);
    SndPlayer::SetChannelPriority(player, channel_priority);
    // Recording the id under its own number lets ApplyMusicLayer compare the player's sequence
    // with the one a variant is meant for.
    SndPlayer::RecordArcEntry(player, 1, static_cast<u32>(id), 0);
    return 1;
}

// One row per variant: the sequence it belongs to, and two track groups with a volume for each.
struct LayerVariant {
    u16 sequence;
    u16 mask[2];
    s16 volume[2];  // 0..127, -1 leaves the layer's volume as it is
};
// The row index is the variant number that ChooseMusicLayer returns (0 to 6), so rows must not be
// reordered. Variants 0 to 2 share sequence 59 and differ just in the two volumes.
constexpr LayerVariant kVariants[7] = {
    {59, {0x0003, 0x3FFC}, {127, 0}},  {59, {0x0003, 0x3FFC}, {0, 0}},    {59, {0x0003, 0x3FFC}, {127, 127}},
    {61, {0x0070, 0}, {127, -1}},      {61, {0x0070, 0}, {0, -1}},        {62, {0x0008, 0x0100}, {0, 127}},
    {62, {0x0008, 0x0100}, {127, 0}},
};

}  // namespace

namespace Sound {

// Puts both layers at full level with no fade pending, so that levels left by the previous track
// do not carry over into a new one.
void ResetMusicLayers() {
    SndTrackFade& layers = snd_players().track_fade;
    layers.mask[0] = 2;
    layers.mask[1] = 3;
    for (int i = 0; i < 2; ++i) {
        layers.step[i] = 0;
        layers.target[i] = kLayerFull;
        layers.level[i] = kLayerFull;
    }
}

void ApplyMusicLayer(SndHandle* handle, s32 variant) {
    if (variant < 0 || variant > 6) return;
    SndPlayerObject* player = handle ? handle->player.get() : nullptr;
    const LayerVariant& v = kVariants[variant];
    // The stored variant may date from another track. Its masks fit one sequence alone, so a
    // handle playing anything else is left untouched.
    if (!player || player->seq_number != v.sequence) return;
    SndTrackFade& layers = snd_players().track_fade;
    for (int i = 0; i < 2; ++i) {
        layers.mask[i] = v.mask[i];
        layers.step[i] = 0;
        // Levels carry 12 fraction bits: 127 becomes 127 << 12 = 0x7F000. A volume of -1 keeps the
        // level already there, which the next loop still clamps and sends.
        if (v.volume[i] >= 0) layers.level[i] = s32{v.volume[i]} << 12;
    }
    for (int i = 0; i < 2; ++i) {
        s32& level = layers.level[i];
        if (level < 0) level = 0;
        if (level > kLayerFull) level = kLayerFull;
        // Target equal to level, with step 0, means the layer is at rest and nothing is left to
        // fade.
        layers.target[i] = level;
        SetTrackVolumeDb(handle, layers.mask[i], level >> 12);
        if (level == 0) MuteTracks(handle, layers.mask[i], 1);
    }
}

s32 StartMusic(SndHandle* handle, s32 id) {
    if (!start_sequence(handle, id)) return 0;
    // Layers belong to the music handle; an event track started on its own handle must not reset
    // them.
    if (handle == sound_music_handle()) {
        ResetMusicLayers();
        ChooseMusicLayer();
        // The stored variant is read instead of the call's result, because ChooseMusicLayer
        // returns -1 for an unchanged variant and a restarted track would then play without its
        // layers.
        const s32 variant = sound_entry_state().music_.musicLayerVariant;
        if (variant >= 0) ApplyMusicLayer(handle, variant);
    }
    return 1;
}

}  // namespace Sound
