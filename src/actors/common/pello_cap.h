// The cap in the world (daObjPelloCap_c, actor 269 "CAP"): a character's cap
// lying in a course, falling from a block, blown off a player's head or left
// by a defeated enemy. A player who touches it either puts it on (becoming
// the cap's character) or gains a timed power, by the cap's kind; a lying cap
// blinks before it goes. The cap runs one of nine state records (enter and
// tick) chosen by its kind; its icon marks it in its character's list.
//
// Parameter word: byte 0 the kind (255 read as 0, 0-22), bits 8-11 the
// character (0-2: that character's cap model; 3 or more refuse creation),
// bits 12-15 the icon kind (255 none).
//
// The presence bits of the save record's word 1 (bit 24 + c, with c the
// current-character byte) are written here too: a cap that falls out of the
// world sets its character's bit, the put-on clears it.
//
// Start: none. Stop: none. State: the actor's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "hosting/states/state_member_fn.h"
#include "src/actors/common/cap_icon.h"
#include "src/actors/enemy/cap_enemy.h"
#include "src/actors/enemy/enemy_base.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/models/model.h"
#include "hosting/seats/level_common_seats.h"
#include "src/framework/hosting_row.h"

struct Player;

inline constexpr u32 kCapFactorySize = 1040;
inline constexpr u8 kCapRecords = 9;
inline constexpr u8 kCapNoIcon = 0xFF;

// The record numbers by what they do.
enum CapRecord : u8 {
    kCapWaitPickup = 0,  // kind 2: the pickup test unless riding
    kCapDrop = 1,        // kind 12
    kCapVanish = 2,      // kind 3 (and 8 for kind 1): gone on landing or after 200 frames
    kCapLying = 3,       // the lying, sliding, blinking cap
    kCapStill = 4,       // kind 13
    kCapPutOn = 5,       // taken by a player
    kCapWaiting = 6,     // kind 0
    kCapFollow = 7,      // kinds 10, 15, 20-22
    kCapVanishKind1 = 8,
};

// The cap's own flag bits.
inline constexpr u8 kCapGrowing = 0x01, kCapShown = 0x02, kCapModelHeld = 0x04, kCapSecondAnim = 0x08,
                    kCapCreatorFlag = 0x10;

struct daObjPelloCap_c : dEnemyBase_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    ModelAnim model;
    ShadowModel shadow;
    dCapIcon_c icon;
    Matrix4x3 shadowMatrix;
    s32 kind;
    s32 character;
    P32<Player> player;
    P32<const Matrix4x3> riding;  // the matrix of the moving object the cap stands on
    P32<ActorState> stateRecord;  // one of the nine records
    Vec3 savedPosition;
    fx32 growTarget;
    u32 blink;       // bit 0: this frame is skipped
    u16 timer;
    u16 lifetime;
    u16 animsHeld;   // bit i: animation file i was taken at InitResources
    u8 iconKind;     // kCapNoIcon: none
    u8 record;       // CapRecord: the number of stateRecord
    u8 collectedStep;
    u8 capFlags;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnPendingDestroy();
    s32 OnDinnetTryEat(Player* eater);
    s32 OnTurnIntoEgg(Player* eater);

    // Enters a record (its enter step runs).
    void ChangeRecord(u8 next);
    // The touch of a player: a timed power, the put-on, or nothing.
    void TryPickup();
    // The model's and the shadow's matrices of this frame.
    void UpdateMatrices();
    // Whether the blink leaves this frame undrawn: every 4 frames in the
    // second half of the lifetime, every 2 in the last quarter.
    static bool BlinkSkips(u16 timer, u16 lifetime);
    // The slide speed of a floor type.
    static fx32 SlideSpeed(u32 floor_type);

    // The records (pello_cap_states.cpp): Enter makes record n current and
    // runs its enter step, Tick runs the current record's tick.
    void Enter(u8 record);
    void Tick();
};
static_assert(sizeof(daObjPelloCap_c) <= kCapFactorySize);

// The presence bits of the current character in the save record's word 1:
// set bit 24 + c; clear bit 24 + c, then 27 + c. Nothing while the
// current-character byte is 3 or in versus mode.
void Player_SetPresenceBit();
void Player_ClearPresenceBits();

// The nine records, copied at start-up from the cartridge's constants: with
// the image's records and the cartridge's 18 words (enter, then tick, of each
// record) every cell must hold its word with adjustment 0 ("FATAL: Cap state
// pair ..." and abort otherwise) and gets the host routine; without them the
// host's own records are used. cap_state_check runs it over the game data's
// (cap.states, cap.state_words).
void cap_state_seat(ActorState* image, const u32* rom_words);

// The animation files of a cap kind (kind 15: three; kinds 20-22: eight; the
// others two: the pick-up, then the put-on animation); empty when the game
// data has none.
struct SharedFilePtr;
DataTable<SharedFilePtr> cap_animation_files(s32 kind);


// The nine records' table: its rows and the cap's operations on them (record
// n by its number; a number past the nine quarantines the cap). The seat
// (cap_state_seat, run by the row's prelude) binds it.
inline constexpr char kCapStateTable[] = "daObjPelloCap_c";

struct daObjPelloCap_c_row : LevelCommonRow {
    using cls = daObjPelloCap_c;
    static constexpr auto probe_model = &daObjPelloCap_c::model;
    static constexpr UnitId ids[] = {{kCapProfile, "CAP", true}};
    static constexpr u32 size = 1040;
    using base = EnemyRoot;
    using members = Members<&daObjPelloCap_c::cylinder, &daObjPelloCap_c::checker, &daObjPelloCap_c::model,
                            &daObjPelloCap_c::shadow, &daObjPelloCap_c::icon>;
    using prelude = Calls<&cap_state_check_once>;
    using states = States<ByRowNumber<&daObjPelloCap_c::stateRecord>, ActorState, kCapRecords, kCapStateTable>;
    using own = OwnSlots<Own<slot::InitResources, &daObjPelloCap_c::InitResources>,
                         Own<slot::CleanupResources, &daObjPelloCap_c::CleanupResources>,
                         OwnWord<slot::Behavior, &cap_probed_behavior>, OwnWord<slot::Render, &cap_probed_render>,
                         Own<slot::OnPendingDestroy, &daObjPelloCap_c::OnPendingDestroy>,
                         Own<slot::OnDinnetTryEat, &daObjPelloCap_c::OnDinnetTryEat>,
                         OwnThenZero<slot::OnTurnIntoEgg, &daObjPelloCap_c::OnTurnIntoEgg>>;
};
