// The sign post (SignPost, actor 184 "SIGN_POST"): the wooden post with a
// message. A player who faces it and presses the action button is walked to
// a reading spot and shown the post's message; ground pounds drive it into
// the ground in two steps of 45.0 (the strong character's pound, or a giant
// player's, at once); the strong character can pull it out, carry it and
// throw it; an explosion, a giant character or a hit that sets it smoking
// breaks it, and a broken or sunk post grows back at its start once it is
// out of sight and every player is away.
//
// Parameter word: the message number shown when the post is read (0xFFFF
// reads as 0).
//
// Start: the factory (the hosting row's, 1444 bytes) and InitResources. Stop:
// CleanupResources takes the mesh out and gives back its two files. State:
// the actor's own fields; its five states. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/states/state_mount.h"
#include "hosting/types.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/bg_actor.h"
#include "src/models/model.h"
#include "src/framework/hosting_row.h"

struct fBase_c;
struct Player;

inline constexpr u16 kProfileSignPost = 184;
inline constexpr u32 kSignPostFactorySize = 1444;
inline constexpr fx32 kSignPostStep = 0x2D000;  // 45.0 a height step
inline constexpr u8 kSignPostSteps = 2, kSignPostPoundCooldown = 15, kSignPostRegrow = 30, kSignPostSmoke = 60;

enum SignPostState : u32 { kSignStanding = 0, kSignRead, kSignCarried, kSignThrown, kSignDropped };

struct SignPost : dBgActor_c {
    dCcAc_c cylinder;
    ShadowModel shadow;
    dBgCh_Actr checker;
    Vec3 startPosition;
    u16 startRotation[3];
    u32 state;            // SignPostState
    P32<Player> reader;
    P32<Player> holder;
    P32<Player> previousHolder;
    u8 readStep;          // the walk to the reading spot, 0 to 2; 3 the message is open
    u8 breakTimer;        // frames until a smoking post breaks
    u8 steps;             // height steps left above the ground
    u8 poundCooldown;     // frames during which pounds are ignored
    u8 hidden;            // the broken post waits to regrow
    u8 regrowTimer;       // frames before a hidden or sunk post may come back
    u8 lastAnswer;        // the answer last passed on to the box while the question shows
    u8 filesHeld;         // host bookkeeping: bit 0 the model, bit 1 the collision file
    u32 emitters[2];

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    s32 OnGroundPounded(Player* player);
    s32 OnAttacked1(Player* attacker);
    s32 OnHitByMegaChar(Player* player);
    s32 Break();
    // Back at its start, hidden until it may regrow.
    void Reset();
    // The message number of the parameter word.
    static u16 MessageOf(u32 param) { return u16(param) == 0xFFFF ? 0 : u16(param); }
};
static_assert(sizeof(SignPost) <= kSignPostFactorySize);

// The post's model and collision files (the game data's row under
// sign_post.files; null without it: the post is not built).
const BgActorFiles* sign_post_files();
// Where a carried post sits in its holder's hand (the game data's row under
// sign_post.hold; null without it: the hand's own place): the pitch the post leans to while the holder stands
// and while it walks, and the offset of each pose.
struct SignPostHoldTable {
    u16 pitch[2];
    Vec3 offset[2];
};
static_assert(sizeof(SignPostHoldTable) == 28);
const SignPostHoldTable* sign_post_hold_table();

// The host routine of cell n of the post's state table (row n / 2, its enter
// pair for an even n, its tick pair for an odd one); null past the ten cells.
StateHostEntry signpost_state_entry(u32 cell);
// The seat of the row's state table: the mount of the image's five rows, then
// the table bound to them (to host rows of the same entries in a build whose
// tables give none).
inline constexpr u32 kSignPostStates = 5;
void sign_post_state_seat(StateTable<ActorState>& table);
inline constexpr char kSignPostStateTable[] = "SignPost";


struct SignPost_row : UnitRow {
    using cls = SignPost;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{kProfileSignPost, "SIGN_POST", true}};
    static constexpr u32 size = 1444;
    using base = BgActorRoot;
    using members = Members<&SignPost::cylinder, &SignPost::shadow, &SignPost::checker>;
    static constexpr int words = 32;
    using prelude = Calls<&seat_shared_actor_base_tables>;
    using states = States<ByIndex<&SignPost::state>, ActorState, kSignPostStates, kSignPostStateTable,
                          SeatWith<&sign_post_state_seat>>;
    static constexpr char probe_name[] = "SIGN_POST";
    using own =
        OwnSlots<OwnSlots<MainSlots<SignPost>, ProbedRender<&SignPost::Render>>,
                 Empty<slot::OnPendingDestroy>, Own<slot::OnGroundPounded, &SignPost::OnGroundPounded>,
                 Own<slot::OnAttacked1, &SignPost::OnAttacked1>, Own<slot::OnHitByMegaChar, &SignPost::OnHitByMegaChar>,
                 Own<slot::BgActorSlot31, &SignPost::Break>>;
};
