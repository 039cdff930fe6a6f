// The sound object (daSoundObj_c, actor 359 "SOUND_OBJECT"): a music cue. By
// its parameter it fades in an event tune, plays a jingle, or ducks or fades
// the music for a while, then gives the music back and removes itself. Each
// parameter 0-7 has a record of the cartridge (music id, volume target,
// duration, play flag); parameters 0-6 have a cue routine (one cell each).
//
// Start: the factory (the hosting row's, 228 bytes) and InitResources. Stop:
// the object marks itself for destruction when its cue ends. State: the
// actor's own fields. Game thread only.
#pragma once

#include "hosting/states/state_member_fn.h"
#include "src/framework/actor.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileSoundObject = 359;
inline constexpr u32 kSoundObjectFactorySize = 228;
inline constexpr u32 kSoundObjectRecords = 8, kSoundObjectCells = 7;

// One cue's record.
struct SoundObjectRecord {
    s32 music;
    s32 volumeTarget;
    u16 duration;
    u8 playFlag;
    u8 pad;
};
static_assert(sizeof(SoundObjectRecord) == 12);
struct SoundObjectRecords {
    const SoundObjectRecord* rows;
    u32 count;
};
// The cue records, the game data's eight under sound_object.records (null
// without them; as many as are bound).
SoundObjectRecords sound_object_records();

struct daSoundObj_c : dActor_c {
    s32 music;
    s32 volumeTarget;
    u16 duration;
    u8 playFlag;
    u8 pad;
    u16 counter;

    s32 InitResources();
    s32 Behavior();
    // The cue routine of a cell with the counter: non-zero when the cue has
    // ended.
    u32 RunCell(u32 cell);
};
static_assert(sizeof(daSoundObj_c) <= kSoundObjectFactorySize);

// The jingle step the light beam shares (cell 1): jingle 41 for 25 frames of
// `frames`, then 1 once it has faded out.
u32 LightBeam_JingleStep(u16* frames);

// Proves and seats the seven cue cells once (the module's cells under
// sound_object.cells, each against the cartridge's own word under
// sound_object.cell_rom_words: "FATAL: SoundObject cell %d: ..." on a cell
// that is not the cartridge's, and abort); without both the class runs from
// host cells of the same shape.
void sound_object_cell_seat(StateTable<StateMemberFn>& table);
inline constexpr char kSoundObjectCellTable[] = "SoundObject";

// The host's Behavior entry (slot 6): parameters past the cells are refused.
s32 sound_object_behavior(daSoundObj_c* cue);

// SOUND_OBJECT: InitResources and the host's Behavior entry.
struct daSoundObj_c_row : UnitRow {
    using cls = daSoundObj_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileSoundObject, "SOUND_OBJECT", true}};
    static constexpr u32 size = 228;
    using base = ActorRoot;
    using states = States<OneFunction<&daSoundObj_c::param>, StateMemberFn, kSoundObjectCells, kSoundObjectCellTable,
                          SeatWith<&sound_object_cell_seat>>;
    using own =
        OwnSlots<Own<slot::InitResources, &daSoundObj_c::InitResources>, Own<slot::Behavior, &sound_object_behavior>>;
};
