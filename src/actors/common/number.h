// The NUMBER (actor 330): the digit that pops up over a collected red coin, a
// found secret, a combo or a star's count. It hops twice and vanishes, riding
// on the actor it counts while it is linked to one.
//
// Start: InitResources (a reference on the style's model file and its digit
// list). Stop: CleanupResources gives both back. State: the actor's own
// fields. Game thread only.
#pragma once

#include "src/framework/actor.h"
#include "src/models/animation.h"
#include "src/framework/hosting_row.h"
#include "src/models/model.h"

inline constexpr u32 kNumberFactorySize = 336;
inline constexpr u32 kNumberSecondStyle = 0x10;  // parameter bit: the second digit style

struct Number : dActor_c {
    Model model;
    TextureSequence digits;
    Vec3 startPos;
    u32 linkId;       // unique id of the actor it rides on; 0: none
    fx32 linkOffset;  // height above that actor
    u16 delay;
    u8 phase;

    s32 InitResources();
    s32 CleanupResources();
    s32 Behavior();
    s32 Render();
    // The frame of the digit sequence a parameter shows: its digit (bits 0-3)
    // modulo 10, in whole frames.
    static u32 DigitFrame(u32 param);
    void UpdateMatrix();
};
static_assert(sizeof(Number) <= kNumberFactorySize);

// The model file record of the common digits (false) or the second style
// (true), from the game data's table under number.style_files; null without
// it. The common one is the number file the red coins and the secrets hold
// while they may let out a number.
SharedFilePtr* number_style_file(bool second_style);
// The style's texture list, the digit sequence whose frame k shows digit k,
// from the table under number.digit_files; null without it.
SharedFilePtr* number_digit_file(bool second_style);
inline SharedFilePtr* number_display_file() { return number_style_file(false); }

// A hub table of 31 slots with the generic traps: its four main slots.
struct Number_row : UnitRow {
    using cls = Number;
    static constexpr TableHome home = TableHome::Hub;
    static constexpr UnitId ids[] = {{330, "NUMBER", true}};
    static constexpr u32 size = kNumberFactorySize;
    using base = ActorRoot;
    using members = Members<&Number::model, &Number::digits>;
    using own = OwnSlots<MainSlots<Number>,
                         Own<slot::Render, &Number::Render>>;
};
