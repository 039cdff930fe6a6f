// What the probes read and call of the game's classes and data, by the names
// those services go by. The views of the built classes read the classes' own
// fields (diag/probes/castle_views.cpp, star_views.cpp, sign_view.cpp,
// talk_probes.cpp); for a class or data not built yet, a stand-in in seams/
// answers that it is not there, and a probe that needs it prints nothing and
// changes nothing.
#pragma once

#include "hosting/types.h"

struct fBase_c;
struct Player;

// ---- Game data ----

// The words of the game's named array of sprite-template pointers and how
// many the game's data holds (`words`), or null when it holds none.
const u32* sprite_template_array(const char* name, u32* words);
// The language byte; the current level.
u8 GetLanguage();
s8 game_current_level();

// ---- Cannons (the save data of the current level) ----

void OpenCannonInCurLevel();
bool IsCannonOpenInCurLevel();

// ---- The door class (the hinged door) ----

// One door's words as the door probe prints them; false when the actor is no
// door of the built class. `player` may be null (open condition -1).
struct DoorView {
    u32 param;
    s32 pos[3];
    u16 yaw;
    s32 local[3];
    s32 condition;
    const void* state;
};
bool door_view(const fBase_c* actor, const Player* player, DoorView* out);
// The door class's nine state records, in the order of their names (null
// without the image).
const void* door_state_record(int index);

// ---- Versus mode ----

// The versus state as the probes print it: the mode byte, the four star
// counts, the star-order table (five bytes; null outside the modes that use
// it) and its current index, the result word (0 or more once a winner is
// set), the HUD clock and sub-second counter, the time-up byte, the wireless
// state word, the countdown byte, and the game's two object-mask bytes of
// engine A (d45c, d454).
struct VsProbeState {
    u8 mode;
    u8 stars[4];
    const u8* order;
    u8 orderIndex;
    s32 result;
    s32 hudClock;
    u32 subSecond;
    u8 timeUp;
    s32 wirelessState;
    u8 countdown;
    u8 objMask;
    u8 objMask2;
};
VsProbeState vs_probe_state();

// ---- Power stars and star markers ----

struct StarView {
    u32 uid;
    u32 markerUid;
    u32 index;
    s32 kind;
    s32 state;
    s32 state444;
    u16 a2;
};
// False when the actor is no star of a built class.
bool star_view(const fBase_c* actor, StarView* out);
// Arms the star's touch: touched flag 0x400000, the toucher's unique id.
void star_arm_touch(fBase_c* star, u32 toucher);

struct MarkerView {
    u32 uid;
    u32 parent;
    u32 spawnedId;
    u32 ec;
    u8 state;
    u8 starId;
    u8 flags;
    u32 timer;
    u32 countdown;
};
bool marker_view(const fBase_c* actor, MarkerView* out);

// Arms a wing feather's collect: its collector word takes the player's unique
// id. False when the actor is no feather of a built class.
bool feather_arm_collect(fBase_c* feather, u32 collector);
// The game's words the traces print by their short names (0 without the
// game's data): two words of the star's collect path (b454, b464), the three
// pause bytes (f20c, f294, f2c4), the words d654 to d6bc of the level's
// message and event state, the course word cd100 and the word e430.
struct ProbeGameWords {
    u32 b454, b464;
    u8 pause[3];
    u32 d654, d660, d664, d67c, d684, d6bc;
    s32 cd100;
    u32 e430;
};
ProbeGameWords probe_game_words();

// The words of a power star the star trace prints (false: no star of a
// built class): the sub-state byte 49b, the a2 word, the words 43c and 440,
// the byte 490 and the byte 49d.
struct StarTraceView {
    s32 sub49b;
    u16 a2;
    s32 x43c, x440;
    u32 x490, x49d;
};
bool star_trace_view(const fBase_c* star, StarTraceView* out);

// The words of the rabbit's key the key trace prints (false: no key of a
// built class): its step, its two message words (198, 19c), its word f800,
// whether it ticked this frame, its words 490 and 49c.
struct RabbitKeyView {
    s32 step;
    s32 w198;
    u32 w19c;
    s32 f800;
    s32 ticked;
    u32 b490, b49c;
};
bool rabbit_key_view(const fBase_c* key, RabbitKeyView* out);

// ---- The talk partners: the buddy and the sign post ----

// The talk-partner states the probes print; false when the actor is no
// buddy (or sign) of a built class.
struct TalkPartnerView {
    s32 state;
    s32 sub;
    u32 param;
};
bool buddy_view(const fBase_c* buddy, TalkPartnerView* out);
// Marks the partner as touched (hit flag 0x8000000) by `toucher`.
void buddy_arm_talk(fBase_c* buddy, u32 toucher);
// The buddy's state-0 main step; its switch to a state (2: open the cannon).
void buddy_state0_main(fBase_c* buddy);
void buddy_set_state(fBase_c* buddy, s32 state);
bool sign_view(const fBase_c* sign, TalkPartnerView* out);
// Touched by the player with the read bit (0x8000000): the touch by which a
// player asks to read the sign.
void sign_arm_talk(fBase_c* sign, Player* player);
// The sign's state tick (a standing sign takes the touch as a read); the
// sign's state after it.
s32 sign_talk_step(fBase_c* sign);
// The game camera's flag word (0 without a camera).
u32 camera_flag_word();

// ---- The chain gnarl and its post ----

struct GnarlView {
    s32 state;
    s32 sub;
    s32 landed;
    s32 floor;
    s32 freed;
    u32 postId;
};
bool gnarl_view(const fBase_c* gnarl, GnarlView* out);
// The post's "pounded" byte (-1 when the actor is no post of a built class)
// and its clearing.
s32 gnarl_post_pounded(const fBase_c* post);
void gnarl_post_pounded_clear(fBase_c* post);

// ---- The rabbit ----

// The rabbit's words the swallow probe reads (false: no rabbit of a built
// class): its holder word, its spit byte (107), its timer (104) and its
// launch speed (98).
struct RabbitView {
    const void* holder;
    s32 spit;
    s32 timer;
    s32 launchSpeed;
};
bool rabbit_view(const fBase_c* rabbit, RabbitView* out);
// Marks the rabbit as eaten (flag bit 0x80000) by the player.
void rabbit_mark_eaten(fBase_c* rabbit, Player* eater);
// The rabbit's held step (the enemy base's); its result.
s32 rabbit_held_step(fBase_c* rabbit);

// What the rabbit trigger prints of the rabbit (false: no rabbit of a built
// class): its holder word, its state record with the record's main entry
// (function word and adjustment) and init function word, the state's row,
// its step, its mode, catch-talk step, waiting and gold bytes, its kind and
// character words, its actor flags and its body animation (current frame and
// length in whole frames, speed).
struct RabbitTriggerView {
    const void* holder;
    const void* state;
    u32 stateRow;
    u32 mainFn;
    s32 mainDelta;
    u32 initFn;
    s32 step;
    u8 mode, catchTalkStep, waiting, gold;
    s32 kind;
    s32 character;
    u32 flags;
    s32 animFrame, animSpeed, animLength;
};
bool rabbit_trigger_view(const fBase_c* rabbit, RabbitTriggerView* out);
// The rabbit's kind word; its gold byte set (the rabbit glows).
void rabbit_set_kind(fBase_c* rabbit, s32 kind);
void rabbit_set_gold(fBase_c* rabbit);
// The rabbit at the player's position, touched by the player (its touched
// bit 0x1000, the player's unique id as toucher).
void rabbit_arm_grab(fBase_c* rabbit, const Player* player);
// The rabbit's per-frame step (its behaviour); its result.
s32 rabbit_step(fBase_c* rabbit);
// The rabbit class's state record of a row (null past the last row).
const void* rabbit_state_record(u32 row);

// ---- Records and words known only by their cartridge address ----

// A Player state record by the low half of its cartridge address (null when
// no record of this image is known by it).
const void* player_state_record(u16 low);
// The words the rabbit trigger prints by cartridge address that no field of
// the built classes answers: the level word f2f8, the player's bytes 6d9 and
// 6e2, and the player's will-be-hit answer for kind 6 (0 without them).
struct RabbitTriggerWords {
    s32 lvlf2f8;
    u32 pl6d9, p6e2;
    s32 willhit6;
};
RabbitTriggerWords rabbit_trigger_words(const Player* player);
