// The sound data-set start with its bank, the load with the tick alarm paused,
// the output option, and the game's names for the sound library's handle
// lists and volume step.
#include <cstdint>
#include <cstring>

#include "hal/boot/boot_os.h"
#include "hal/ipc/backup_state.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "hal/sdat/sound_game_services.h"
#include "hal/threads/boot2_thread.h"
#include "qvo/io/io.h"
#include "src/sound/sound_entries.h"
#include "src/sound/sound_alarm.h"
#include "src/sound/sound_entries_services.h"


namespace {

constexpr s32 kSharedDataSet = 47;
constexpr u32 kBootSharedWord = 0x027FFC40;

// The output each option selects: 0 -> 1, 1 -> 2, 2 -> 0.
constexpr u8 kOutputOfMode[3] = {1, 2, 0};
constexpr u32 kOutputCommandArg = 0x3000;

}  // namespace

u32 SndHeap_LoadWithTimerPaused(s32 set, SndHeap* heap) {
    void* alarm = sound_tick_alarm_record();
    const u32 paused = alarm ? func_0201a9ec(alarm) : 0;
    const u32 result = SndArc::LoadGroup(set, heap);
    if (alarm) {
        if (TickRecord* start = sound_tick_alarm_start()) Tick::Stamp(start);
        func_0201a96c(alarm, paused);
    }
    return result;
}

s32 SndHeap_SaveState(SndHeap* heap) { return SndHeap_SaveLevel(heap); }

void SndHeap_RestoreLevel(SndHeap* heap, s32 level) { SndHeap_LoadLevel(heap, level); }

namespace Sound {

bool NoteLoadFailure() {
    sound_entry_state().loadState |= 0x80;
    if (!io_span_is_backed(kBootSharedWord, 4)) return false;
    u32 word;
    std::memcpy(&word, reinterpret_cast<const void*>(std::uintptr_t{kBootSharedWord}), sizeof word);
    return word == 2;
}

void StartSequence(s32 id) { StartSequenceWithBank(id, 32); }

void StartSequenceWithBank(s32 id, u32 bank) {
    if (id != kSharedDataSet) return;
    SoundEntryState& s = sound_entry_state();
    if (SndHeap_LoadWithTimerPaused(id, snd_sound_heap()) == 0) NoteLoadFailure();
    s.loadedGroup = id;
    s.music_.soundBank = static_cast<u8>(bank);
    s.bankRecorded = 1;
}

u32 GetOutputMode() { return sound_entry_state().outputMode; }

void SetOutputMode(u32 mode) {
    SoundEntryState& s = sound_entry_state();
    if (mode > 2) return;
    s.outputMode = static_cast<u8>(mode);
    if (!snd_players().enabled) return;
    const u8 output = kOutputOfMode[mode];
    s.type9Count = 4;
    if (output == s.output) return;
    if (s.output == 1) SndCmd::Issue(kSndStopUnused, 0, 0, 0, 0);
    const u32 saved = irq_flag_disable();
    s.output = output;
    irq_flag_restore(saved);
    if (output == 1) SndCmd::Issue(kSndStopUnused, kOutputCommandArg, 0, 0, 0);
}

void UpdateHandleVolumes() { SndPlayer_UpdateAll(); }

void InitHandleLists() { SndPlayer_InitLists(); }

}  // namespace Sound

// The backup setter passes on the output its stored byte selects (1, 2 or 0):
// the sound option whose output that is becomes the game's option.
void backup_setting_pass_on(u32 output) {
    for (u32 mode = 0; mode < 3; ++mode)
        if (kOutputOfMode[mode] == output) {
            Sound::SetOutputMode(mode);
            return;
        }
}

// The bank the kind-3 sounds start with: the one the data set recorded, else
// each entry's own.
s8 sound_effect_bank() {
    const SoundEntryState& s = sound_entry_state();
    return s.bankRecorded ? static_cast<s8>(s.music_.soundBank) : -1;
}

s32 sound_loaded_group() { return sound_entry_state().loadedGroup; }
