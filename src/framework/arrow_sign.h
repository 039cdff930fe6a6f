// The arrow signs (actors 299 "ARROW_SIGN_LEFT" and 300 "ARROW_SIGN_RIGHT"): a
// dBgActor_c with a shadow model whose variant byte (0 left, 1 right) picks one
// row of model file, collision file and CLPS table from the game's two-row
// file table. The seat (the preset ArrowSignRight table, hosting/seats) calls
// these methods through their C entries.
//
// Start: InitResources loads the variant's files and sets the model, the
// shadow and the moving mesh up. Stop: CleanupResources unregisters the mesh
// and releases both files. State: the actor's own fields; the file table is
// game data. Game thread only.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bgw.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "hosting/seats/level_common_entries.h"
#include "hosting/seats/preset_tables.h"
#include "src/actors/castle/bird.h"
#include "src/framework/hosting_row.h"

// The frames a sign knocked over by the giant tumbles before it breaks.
inline constexpr u8 kArrowSignTumbleFrames = 30;

struct ArrowSignRight : dBgActor_c {
    ShadowModel shadow;
    Matrix4x3 shadowMatrix;
    u8 variant;
    // Which of the variant's files the sign holds (bit 0 the model, bit 1 the
    // collision file): the clean-up gives back only these.
    u8 filesHeld;
    u8 pad2[2];

    static s32 InitResources(ArrowSignRight* sign);
    static s32 Behavior(ArrowSignRight* sign);
    // Draws the model with the model matrix (which carries the tumble); the
    // shadow is drawn from the frame's shadow list.
    static s32 Render(ArrowSignRight* sign);
    static s32 CleanupResources(ArrowSignRight* sign);
    // Only the exploding FizZot breaks a sign (0).
    static s32 OnAttacked1(ArrowSignRight* sign, Player* attacker);
    // The giant knocks the sign over: it tumbles, then breaks (0).
    static s32 OnHitByMegaChar(ArrowSignRight* sign, Player* giant);
    // Slot 31, the sign's own break: it goes with its effects (0).
    static s32 Break(ArrowSignRight* sign);
    // The complete destructor: the shadow model, then the dBgActor_c part.
    static void Destroy(ArrowSignRight* sign);
};

// One row of the arrow signs' file table.
using ArrowSignFiles = BgActorFiles;

// ---- Game data ----

// The two rows (left, right) of the arrow signs' file table (the game data's
// under arrow_sign.files), or null without them.
const ArrowSignFiles* arrow_sign_file_table();

struct ArrowSignRight_row : LevelCommonRow {
    using cls = ArrowSignRight;
    static constexpr int words = 32;
    static u32* image_table() { return arrow_sign_right_table().word; }
    using prelude = Calls<&seat_shared_actor_base_tables>;
    static constexpr auto census_target = &ArrowSignRight::Destroy;
    static constexpr char probe_name[] = "ARROW_SIGN";
    using own = OwnSlots<MainSlots<ArrowSignRight>, ProbedRender<&Bird::Render>,
                         OwnThenZero<slot::OnAttacked1, &ArrowSignRight::OnAttacked1>,
                         OwnThenZero<slot::OnHitByMegaChar, &ArrowSignRight::OnHitByMegaChar>,
                         Own<slot::BgActorSlot31, &ArrowSignRight::Break>>;
};
