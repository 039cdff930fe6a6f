// The mountain course's monkey (daMky_c): actor 267 "CHITTERBO_THIEF", which
// takes the cap of a player who picks it up and gives it back when picked up
// again, and actor 268 "CHITTERBO_STAR", which leads a player who carries it
// and asks to its cage. Here: the part of its record the six talk, carry and
// return states read and write, and those states' ticks. The rest of the
// class (its state rows, the contact step that reacts to grabs, pick-ups and
// hits, its animation steps) is its course module's, reached through
// chitterbo_services.h: its row is marked unbuilt, and those four are its
// idle members (chitterbo.cpp).
//
// Start: none. Stop: none. State: the monkey's own fields. Game thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "hosting/units/hosting_unit.h"
#include "src/collision/bg_check.h"
#include "src/collision/hit_cylinder.h"
#include "src/framework/actor.h"

struct Player;

inline constexpr u16 kChitterboThief = 267, kChitterboStar = 268;

struct daMky_c : dActor_c {
    dCcAc_c cylinder;
    dBgCh_Actr checker;
    Vec3 home;            // the home point; its y is the home height
    P32<Player> talker;   // the player the monkey deals with (null: none)
    u32 keptCap;          // the unique id of the CAP it keeps (0: none)
    s32 keptCharacter;    // the character of that cap
    s32 returnState;      // the state it goes back to
    u8 waitTimer;         // counted down once a frame
    u8 step;              // the sub-step of the state (0 on a change)
    u8 capFlag;           // 1 while it is to take, or holds, the talker's cap
    u8 talkerOwnCharacter;  // the talker played its own character
    u8 stateNumber;       // the state it is in

    // The ticks of states 3 to 7 and 9 (state 8, the lead to the cage, and
    // the others are the class's).
    void TickGrabbedThief();   // 3
    void TickGrabbedStar();    // 4
    void TickHeldThief();      // 5
    void TickHeldStar();       // 6
    void TickFlying();         // 7
    void TickWalkingBack();    // 9

    // Within 1300.0 of the home point and higher than 300.0 below it.
    bool AtHome() const;
    // 100.0 from the talker toward the camera's eye, at the monkey's height
    // raised by 100.0.
    Vec3 TalkPoint(const Player* talker) const;
};

inline constexpr u32 kMonkeyKeepLinked = 0x200, kMonkeyCarried = 0x100, kMonkeyNoGroundCheck = 0x4000;
inline constexpr u32 kMonkeyTalkSound = 209, kMonkeyCapBackSound = 10;
inline constexpr u32 kMonkeyCapProfile = 269;

// The monkey's row. Its actors are not hosted yet (the row lists no id): only
// the methods its built states call by name stand, idle.
struct daMky_c_row : UnitRow {
    using cls = daMky_c;
    static constexpr Unbuilt unbuilt{"daMky_c"};
};
