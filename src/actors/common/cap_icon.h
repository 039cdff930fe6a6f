// The cap icon (dCapIcon_c): the small record that registers a cap, or an
// enemy wearing one, in its character's list, from which the Stage's cap-icon
// step (src/stage/cap_icons.cpp) picks the icons of the per-player icon table.
// Every change that matters to the table (a fixed icon or one of kind 3 coming
// in, an icon with a table entry going) requests a redraw by clearing the
// list's bits 0-1.
//
// The record is the step's view (src/stage/cap_icons.h: owner, owner id, next,
// table index, character as its kind, icon kind as its priority, blink, flags)
// behind the one-slot table word, with the link to the previous icon after it.
//
// Start: none. Stop: none. State: the three lists in the stage globals. Game
// thread only.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/stage/cap_icons.h"

struct dActor_c;

inline constexpr u8 kCapIconCharacters = 3;
inline constexpr u8 kCapIconUnregistered = kCapIconKeepLinked;  // flag 4

struct dCapIcon_c {
    u32 seat;  // the one slot: its deleting destructor
    CapIcon view;
    P32<CapIcon> prev;

    // Construction marks the icon unregistered; destruction unlinks it.
    void Construct();
    void Destroy();
    // Links the icon at the head of its character's list (characters 0-2; any
    // other is refused). `flag` bit 0 is the creator's flag.
    void Register(dActor_c* owner, u8 character, u8 icon_kind, u8 flag);
    // Out of its list and its table entry (skipped while unregistered).
    void Unlink();
    static dCapIcon_c* of(CapIcon* view);
};
static_assert(sizeof(dCapIcon_c) == 28);
