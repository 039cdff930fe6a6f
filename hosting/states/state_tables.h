// The state-table mounts of the common, castle-hub and course-object classes
// and the two one-shot routines that run them. The mounts run after the romdata
// fill and, for the initialiser forms, after the overlay's static
// initialisers, and before any actor of the class is created; a mounted pair
// keeps its host entry for the life of the process.
//
// Start: `bird_state_mount()` then `actor_overlays_mount()`, run by the level
// bring-up and by the level boot path (each once; a second call returns at
// once). `mushroom_type_mount()` and `signpost_state_mount()` are run once by
// their classes' seat fillers and have no flag of their own. Stop: none; the
// image is not refilled. State: the pairs live in the .qvstate image (module
// data), the mount rows in the build's read-only tables, the once flags here.
#pragma once

#include "hosting/seats/seat_services.h"
#include "hosting/states/state_mount.h"

// The kinds of mount owned here, in the order they run.
enum class StateMountKind : u8 {
    Bird,
    MushroomType,
    SignPost,
    CirropBro,
    Rabbit,
    RabbitKey,
    Sporr,
    PrincessAmarel,
    Cannon,
    KeyModel,
    Butterfly,
    Fish,
    UnchainedGnarl,
    DoorCallback,
    StarDoorCallback,
    RollingIronBall,
    Painting,
    QuestionBlock,
    QuestionBlockContent,
    TarrakTheQuick,
    KingFizZot,
    Count
};
inline constexpr int state_mount_kind_count = static_cast<int>(StateMountKind::Count);

enum class StateMountForm : u8 { initialised, labelled, plain, data_words };

// What the code knows of a kind: its form, the module whose data holds it, and
// the lines its mount prints.
struct StateMountKindInfo {
    StateMountKind kind;
    StateMountForm form;
    int module;  // overlay number; -1 for the main part
    StateMountLines lines;
};
const StateMountKindInfo& state_mount_kind_info(StateMountKind kind);

// What the build tables give for one kind: the rows of its form (only the
// member of that form is set) and, for the initialiser form, the pairs.
struct StateMountTable {
    const StatePlainRow* plain = nullptr;
    const StateLabelledRow* labelled = nullptr;
    const StateInitRow* initialised = nullptr;
    StateMemberFn* pairs = nullptr;
    const StateDataWordRow* data_words = nullptr;
    u32 count = 0;
};
// The build's table of a kind; null when the build has none (a program whose
// tables give no rows for it mounts nothing of it): the rows of the build's
// tables (state_mount_rows.h) with the host entries their classes give.
const StateMountTable* state_mount_table(StateMountKind kind);
// The host entry of row `row` of a kind: the class's own state thunk, constant
// body or trap. Null when the class gives none yet: the row is then seated with
// a refusal that freezes the actor that enters it.
StateHostEntry state_mount_entry(StateMountKind kind, u32 row);

// The 34 actor overlays in the order actor_overlays_mount runs them.
inline constexpr int actor_overlay_order[34] = {85, 98, 89, 100, 10, 15, 20, 79, 80, 102, 84, 14, 62, 78, 91, 95, 71,
                                                64, 19, 16, 18, 81, 72, 94, 12, 13, 77, 30, 26, 36, 90, 66, 27, 74};

// Mounts one kind with its form (no flag: callers keep their own).
void state_kind_mount(StateMountKind kind);

// A program whose build tables carry no mount rows checks and seats none: it
// says so once per process, the first time a mount finds nothing to run over,
// and no check reports a pass it did not make (the cross-word binding says the
// same of its words, hosting/overlays/cross_words.h).
void mount_rows_missing_note();

void cirrop_bro_state_mount();
void cannon_state_mount();
void fish_state_mount();
void unchained_gnarl_state_mount();
void door_callback_mount();
void question_block_state_mount();
void question_block_content_mount();

// Bird state 2's host entry is bird_state2_trap (hosting/seats/traps.h).
