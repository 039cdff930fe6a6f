// Three small scenery actors: the waving flag of the castle grounds
// (daMcFlag_c, actor 342 "FLAG"), the point that keeps a mist emitter running
// (daObjWaterfall_c, actor 197 "WATERFALL_MIST"; the moat water places seven)
// and the point that keeps a looping ambient sound playing (daSetSE_c, actor
// 350 "AMBIENT_SOUND"; parameter bits 0-3 the sound slot).
//
// The ambient sounds play only while the game-wide mute word is 0: an
// ambient-sound point sets it at its creation (1 in a single-player game with
// no script running), a cutscene record clears it.
//
// Start: the factories (the hosting rows', 312, 220 and 216 bytes) and
// InitResources. Stop: the flag gives back its model and animation files.
// State: the actors' own fields; the mute and sequence words in an image band.
// The sound of each slot is the game data's (key grounds.ambient_sounds): a
// build without it plays none. Game thread only.
#pragma once

#include "hosting/types.h"
#include "src/framework/actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;

inline constexpr u16 kProfileCastleFlag = 342, kProfileWaterfallMist = 197, kProfileAmbientSound = 350;
inline constexpr u32 kCastleFlagFactorySize = 312, kWaterfallMistFactorySize = 220, kAmbientSoundFactorySize = 216;
inline constexpr u16 kCastleFlagModelFile = 1677, kCastleFlagAnimFile = 1678;

struct daMcFlag_c : dActor_c {
    ModelAnim model;
    u8 filesHeld;  // host bookkeeping: bit 0 the model, bit 1 the animation

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
};
static_assert(sizeof(daMcFlag_c) <= kCastleFlagFactorySize);

struct daObjWaterfall_c : dActor_c {
    u16 effect;
    u16 pad;
    u32 emitter;

    s32 InitResources();
    s32 Behavior();
};
static_assert(sizeof(daObjWaterfall_c) <= kWaterfallMistFactorySize);

struct daSetSE_c : dActor_c {
    u32 loop;  // the looping sound's handle, kept from frame to frame

    s32 InitResources();
    s32 Behavior();
    // The id the point keeps playing this frame; 0 while it keeps quiet (the
    // mute word, the scripted sequences and the camera under water for slots
    // 1-4, a slot the sound table does not give).
    u32 SoundNow() const;
};
static_assert(sizeof(daSetSE_c) <= kAmbientSoundFactorySize);

// The game-wide ambient-sound mute word, which the ambient sound points (the
// game's sound-effect setters) read: they play while it is 0; a cutscene's
// record 17 clears it.
u32& sound_setter_word();
// The game's current sequence word: the ambient sounds of slots 1-4 keep
// quiet while it names sequence 50, 51 or 52. A word of the image that no
// built code writes yet (it stays 0).
u32& game_sequence_word();


// The rows: every table is the host's own (hub), generic traps; slot 12
// returns false unless the row says otherwise; the census and the deleting
// entry run the class's destruction routine.
struct daSetSE_c_row : UnitRow {
    using cls = daSetSE_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileAmbientSound, "AMBIENT_SOUND", true}};
    static constexpr u32 size = 216;
    using base = ActorRoot;
    using own =
        OwnSlots<Own<slot::InitResources, &daSetSE_c::InitResources>, Own<slot::Behavior, &daSetSE_c::Behavior>>;
};

struct daMcFlag_c_row : UnitRow {
    using cls = daMcFlag_c;
    static constexpr auto probe_model = &daMcFlag_c::model;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileCastleFlag, "FLAG", true}};
    static constexpr u32 size = 312;
    using base = ActorRoot;
    using members = Members<&daMcFlag_c::model>;
    static constexpr char probe_name[] = "FLAG";
    using own = OwnSlots<OwnSlots<MainSlots<daMcFlag_c>, ProbedRender<&daMcFlag_c::Render>>,
                         Empty<slot::OnPendingDestroy>>;
};

struct daObjWaterfall_c_row : UnitRow {
    using cls = daObjWaterfall_c;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileWaterfallMist, "WATERFALL_MIST", true}};
    static constexpr u32 size = 220;
    using base = ActorRoot;
    using own = OwnSlots<OwnSlots<Own<slot::InitResources, &daObjWaterfall_c::InitResources>,
                                  Own<slot::Behavior, &daObjWaterfall_c::Behavior>>,
                         Empty<slot::OnPendingDestroy>>;
};
