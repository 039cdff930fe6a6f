// The question switch (daObjHatenaSwitch_c, actor 26 "QUESTION_SWITCH"): the
// large switch a player presses by standing on it. After eight frames in a
// row on top (or on the next frame on top after a ground pound) it sinks,
// sets its saved flag, bursts into effects, plays a jingle over lowered music
// and walks the player through a message. Once pressed it stays pressed in
// every later visit: its pressed mesh and its animation's last frame.
//
// Start: the factory (the hosting row's, 1828 bytes, holding the class's
// compiler-built table) and InitResources. Stop: CleanupResources takes both
// meshes out and gives back its four files. State: the actor's own fields and
// bit 31 of the saved flag word. Game thread only. VORNAX_QS_PROBE traces it.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/collision/bgw.h"
#include "src/framework/bg_actor.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

struct fBase_c;
struct Player;
struct SharedFilePtr;

inline constexpr u16 kProfileQuestionSwitch = 26;
inline constexpr u32 kQuestionSwitchFactorySize = 1828;
inline constexpr u8 kQuestionSwitchFrames = 8;
inline constexpr u32 kQuestionSwitchPressedBit = 0x80000000u;

struct daObjHatenaSwitch_c : dBgActor_c {
    dBgW_KcMbg raisedMesh;
    dBgW_KcMbg pressedMesh;
    P32<dBgW_KcMbg> currentMesh;
    ModelAnim switchModel;
    u8 count;       // frames left that a player must stand on top
    u8 landed;      // set by the raised mesh's touch this frame
    u8 talk;        // the press sequence runs
    u8 filesHeld;   // host bookkeeping: bits 0-3 the model, animation and two collision files
    u16 musicTimer; // frames until the jingle's fade is released
    P32<Player> talker;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnGroundPounded(Player* pounder);
    // The raised mesh's touch: a player or a crate higher than 100.0 above the
    // switch's position sets landed.
    static void OnLanded(dBgW* mesh, dActor_c* owner, dActor_c* toucher);
};
static_assert(sizeof(daObjHatenaSwitch_c) <= kQuestionSwitchFactorySize);

// The switch's files (the game data's row under question_switch.files): its
// model, its press animation and the collision files of the raised and the
// pressed switch, with their attribute table. Without it the switch is not
// built.
struct QuestionSwitchFiles {
    P32<SharedFilePtr> model;
    P32<SharedFilePtr> anim;
    P32<SharedFilePtr> raised;
    P32<SharedFilePtr> pressed;
    P32<const ClpsTable> clps;
};
// The saved game flag word whose bit 31 says the switch was pressed: word 1
// of the current save file's record, whose bit 31 also wakes the question
// blocks.
u32* question_switch_flag_word();

Model* model_member(daObjHatenaSwitch_c* self);

// The question switch: a unit of its own; its objects hold the class's
// compiler-built table.
struct daObjHatenaSwitch_c_row : UnitRow {
    using cls = daObjHatenaSwitch_c;
    static constexpr UnitId ids[] = {{kProfileQuestionSwitch, "QUESTION_SWITCH", true}};
    static constexpr u32 size = kQuestionSwitchFactorySize;
    using base = BgActorRoot;
    using members = Members<&daObjHatenaSwitch_c::raisedMesh, &daObjHatenaSwitch_c::pressedMesh,
                            &daObjHatenaSwitch_c::switchModel>;
    static constexpr int words = 32;
    static constexpr ObjectTable object_table = ObjectTable::Compiled;
    static constexpr char probe_name[] = "QUESTION_SWITCH";
    using own = OwnSlots<MainSlots<daObjHatenaSwitch_c>,
                         ProbedRender<&daObjHatenaSwitch_c::Render>,
                         Own<slot::OnGroundPounded, &daObjHatenaSwitch_c::OnGroundPounded>>;
};
